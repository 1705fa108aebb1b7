#pragma once
#include <QAbstractTableModel>
#include <QByteArray>

// The rows of a hex dump, computed from the bytes on demand, so a block of
// megabytes lists at once. Columns: a hidden empty one, the row's offset,
// sixteen byte columns headed "00".."15", and the row's bytes as text.
class HexDumpModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    static constexpr int kBytesPerRow = 16;
    static constexpr int kOffsetColumn = 1;
    static constexpr int kFirstByteColumn = 2;
    static constexpr int kTextColumn = kFirstByteColumn + kBytesPerRow;
    static constexpr int kColumnCount = kTextColumn + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void SetBytes(const QByteArray& bytes);

    // One character per byte: the Windows-1252 character where the byte has a
    // visible one, otherwise a dot that stands in for it.
    static QChar ByteCharacter(quint8 byte);
    qint64 ByteCount() const { return m_bytes.size(); }
    // The rows as a hex dump in plain text, one line each.
    QString RowsAsText(int firstRow, int lastRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    QString RowText(int row) const;

    QByteArray m_bytes;
};
