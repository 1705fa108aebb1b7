#include "ui/HexDumpModel.h"

namespace
{

// Windows-1252 from 0x80 to 0x9F; the rest of its upper half is Latin-1.
// Zero marks the five codes the page leaves undefined.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,      // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, // 98-9F
};

// Where a byte has no visible character: one every font has.
constexpr char16_t kStandIn = u'.';

QString HexDigits(qint64 value, int width = 0)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

} // namespace

void HexDumpModel::SetBytes(const QByteArray& bytes)
{
    beginResetModel();
    m_bytes = bytes;
    endResetModel();
}

// Control codes, the five codes the page leaves undefined and the soft
// hyphen (drawn as nothing) get the stand-in.
QChar HexDumpModel::ByteCharacter(quint8 byte)
{
    const char16_t code = byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : char16_t(byte);
    const QChar character(code);
    return code != 0 && character.isPrint() ? character : QChar(kStandIn);
}

int HexDumpModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return int((qint64(m_bytes.size()) + kBytesPerRow - 1) / kBytesPerRow);
}

int HexDumpModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant HexDumpModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const qint64 rowStart = qint64(index.row()) * kBytesPerRow;
    const int column = index.column();
    if (column == kOffsetColumn) return HexDigits(rowStart);
    if (column == kTextColumn) return RowText(index.row());
    if (column < kFirstByteColumn) return {};
    const qint64 at = rowStart + column - kFirstByteColumn;
    if (at >= m_bytes.size()) return {};
    return HexDigits(quint8(m_bytes.at(at)), 2);
}

QString HexDumpModel::RowText(int row) const
{
    const qint64 rowStart = qint64(row) * kBytesPerRow;
    const qint64 rowEnd = qMin<qint64>(rowStart + kBytesPerRow, m_bytes.size());
    QString text;
    text.reserve(kBytesPerRow);
    for (qint64 at = rowStart; at < rowEnd; ++at)
        text.append(ByteCharacter(quint8(m_bytes.at(at))));
    return text;
}

QVariant HexDumpModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    if (section >= kFirstByteColumn && section < kTextColumn)
        return QStringLiteral("%1").arg(section - kFirstByteColumn, 2, 10, QLatin1Char('0'));
    if (section == kTextColumn) return QStringLiteral("Text");
    return QString();
}

// "00000010  41 42 ... 50  AB...P": the offset in eight digits, the bytes,
// and the text, a short last row padded so its text lines up.
QString HexDumpModel::RowsAsText(int firstRow, int lastRow) const
{
    constexpr int kBytesWidth = kBytesPerRow * 3 - 1;
    QString text;
    for (int row = firstRow; row <= lastRow && row < rowCount(); ++row) {
        const qint64 rowStart = qint64(row) * kBytesPerRow;
        QStringList bytes;
        for (qint64 at = rowStart; at < qMin<qint64>(rowStart + kBytesPerRow, m_bytes.size()); ++at)
            bytes << HexDigits(quint8(m_bytes.at(at)), 2);
        text += QStringLiteral("%1  %2  %3\n")
                    .arg(HexDigits(rowStart, 8), bytes.join(QLatin1Char(' ')).leftJustified(kBytesWidth),
                         RowText(row));
    }
    return text;
}
