#include "gamefiles/cMUL.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"

#include <cstring>

namespace
{

// The index length / 12 with a half going to the even neighbour.
qint32 RecordsIn(qint64 indexSize)
{
    const qint64 whole = indexSize / cMUL::kIndexRecordSize;
    const qint64 rest = indexSize % cMUL::kIndexRecordSize;
    const qint64 half = cMUL::kIndexRecordSize / 2;
    const bool up = rest > half || (rest == half && whole % 2 == 1);
    return static_cast<qint32>(whole + (up ? 1 : 0));
}

} // namespace

qint32 cMUL::cOpen(const QString& IDXFilename, const QString& MULFilename, qint32 ConstantIndex,
                   qint32 NbrOfBlocks, qint32 Offset)
{
    if (m_indexOpen) return kIndexAlreadyOpen;
    Reset();
    m_constantIndex = ConstantIndex;
    if (ConstantIndex > 0 && NbrOfBlocks < 1) {
        m_notReadyReason =
            QStringLiteral("a file of %1-byte blocks needs at least one block").arg(ConstantIndex);
        return kNoFixedBlocks;
    }
    if (!OpenMul(MULFilename)) return kOpenFailed;
    if (IsIndexed()) {
        if (!LoadIndex(IDXFilename)) return kOpenFailed;
        m_offset = 0;
        m_blockCount = RecordsIn(m_index.size());
    } else {
        m_offset = Offset;
        m_blockCount = NbrOfBlocks;
    }
    m_ready = true;
    return kSuccess;
}

bool cMUL::OpenMul(const QString& MULFilename)
{
    m_mul.setFileName(MULFilename);
    // Unbuffered: the read-ahead window is the only buffer.
    if (!m_mul.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_notReadyReason = QStringLiteral("cannot open %1: %2").arg(MULFilename, m_mul.errorString());
        return false;
    }
    m_mulSize = m_mul.size();
    return true;
}

bool cMUL::LoadIndex(const QString& IDXFilename)
{
    QFile index(IDXFilename);
    if (!index.open(QIODevice::ReadOnly)) {
        m_notReadyReason = QStringLiteral("cannot open %1: %2").arg(IDXFilename, index.errorString());
        return false;
    }
    const qint64 size = index.size();
    if (size > kLargestIndexSize) {
        m_notReadyReason =
            QStringLiteral("%1 is too large for an index file (%2 bytes)").arg(IDXFilename).arg(size);
        return false;
    }
    m_index = index.read(size);
    if (m_index.size() != size) {
        m_notReadyReason = QStringLiteral("cannot read %1: %2").arg(IDXFilename, index.errorString());
        m_index.clear();
        return false;
    }
    m_indexOpen = true;
    return true;
}

qint32 cMUL::cClose()
{
    const bool wasOpen = m_mul.isOpen();
    m_mul.close();
    const bool closed = !wasOpen || m_mul.error() == QFileDevice::NoError;
    Reset();
    m_constantIndex = -1;
    return closed ? kSuccess : kCloseFailed;
}

void cMUL::Reset()
{
    m_mul.close();
    m_mulSize = 0;
    m_indexOpen = false;
    m_index.clear();
    m_blockCount = 0;
    m_offset = 0;
    m_ready = false;
    m_notReadyReason.clear();
    m_window.clear();
    m_windowStart = 0;
    m_lastEnd = 0;
}

qint32 cMUL::cLoad(qint32 IndexNumber, qint32& Extra, QByteArray& ByteArray)
{
    qint32 length = 0;
    const char* bytes = cLoadView(IndexNumber, Extra, length, ByteArray);
    if (bytes && bytes != ByteArray.constData()) {
        if (ByteArray.size() != length) ByteArray.resize(length);
        std::memcpy(ByteArray.data(), bytes, size_t(length));
    }
    return length;
}

const char* cMUL::cLoadView(qint32 IndexNumber, qint32& Extra, qint32& Length, QByteArray& ByteArray)
{
    if (!m_ready)
        Fail(m_notReadyReason.isEmpty() ? QStringLiteral("the MUL file is not open") : m_notReadyReason);
    if (IndexNumber < 0) Fail(QStringLiteral("block number %1 is below 0").arg(IndexNumber));
    const Record record = IsIndexed() ? IndexRecord(IndexNumber) : FixedRecord(IndexNumber);
    Extra = record.extra;
    // The fixed sizes are the program's own; only an index length is hostile.
    Length = IsIndexed() && record.length > 0 ? static_cast<qint32>(qMin<qint64>(record.length, m_mulSize))
                                              : record.length;
    if (Length <= 0) return nullptr;
    const bool wholeInFile = record.offset >= 0 && record.offset + Length <= m_mulSize;
    if (wholeInFile && !InWindow(record.offset, Length) && WindowCanServe(record.offset, Length))
        FillWindow(record.offset);
    if (InWindow(record.offset, Length)) {
        m_lastEnd = record.offset + Length;
        return m_window.constData() + (record.offset - m_windowStart);
    }
    if (ByteArray.size() != Length) ByteArray.resize(Length);
    ReadData(record.offset, ByteArray.data(), Length);
    return ByteArray.constData();
}

// A record wholly or partly past the end of the index reads its missing
// bytes as zero.
cMUL::Record cMUL::IndexRecord(qint32 IndexNumber) const
{
    char bytes[kIndexRecordSize] = {};
    const qint64 start = qint64(IndexNumber) * kIndexRecordSize;
    if (start < m_index.size())
        std::memcpy(bytes, m_index.constData() + start, qMin(kIndexRecordSize, m_index.size() - start));
    return {le::GetI32(bytes), le::GetI32(bytes + 4), le::GetI32(bytes + 8)};
}

cMUL::Record cMUL::FixedRecord(qint32 IndexNumber) const
{
    return {qint64(IndexNumber) * m_constantIndex + m_offset, m_constantIndex, -1};
}

// Fills length bytes from position: what the MUL holds there, zeros for the
// rest and for any negative position.
void cMUL::ReadData(qint64 position, char* out, qint32 length)
{
    qint64 held = 0;
    if (position >= 0 && position < m_mulSize) held = qMin<qint64>(length, m_mulSize - position);
    if (held > 0) ReadMul(position, out, held);
    if (held < length) std::memset(out + held, 0, size_t(length - held));
}

// Blocks read in order come from the read-ahead window, one system call per
// window; a block elsewhere, or one larger than the window, is read on its
// own.
void cMUL::ReadMul(qint64 position, char* out, qint64 count)
{
    if (!InWindow(position, count)) {
        if (!WindowCanServe(position, count)) {
            ReadAt(position, out, count);
            m_lastEnd = position + count;
            return;
        }
        FillWindow(position);
    }
    std::memcpy(out, m_window.constData() + (position - m_windowStart), size_t(count));
    m_lastEnd = position + count;
}

void cMUL::FillWindow(qint64 position)
{
    const qint64 size = qMin(kReadAheadSize, m_mulSize - position);
    m_window.resize(size);
    m_windowStart = position;
    ReadAt(position, m_window.data(), size);
}

void cMUL::ReadAt(qint64 position, char* out, qint64 count)
{
    if (!m_mul.seek(position) || m_mul.read(out, count) != count) {
        m_window.clear();
        Fail(QStringLiteral("cannot read %1 bytes at %2 of %3: %4")
                 .arg(count)
                 .arg(position)
                 .arg(m_mul.fileName(), m_mul.errorString()));
    }
}
