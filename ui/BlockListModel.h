#pragma once
#include <QAbstractTableModel>
#include <utility>
#include <vector>

// The rows of one kind's block list: the present blocks of the store, in
// ascending block order. Only the block numbers are held; ID, Size and
// Flags are read from the store when a row is shown, so a list of 148810
// anim blocks costs one int per row.
class BlockListModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    enum Column { KeyColumn, IdColumn, SizeColumn, FlagsColumn, ColumnCount };

    explicit BlockListModel(QObject* parent = nullptr);

    // Relists the kind from the store in one pass, letting the interface
    // breathe every 20000 rows.
    void Relist(quint8 fileId);
    // Takes rows out in place; ranges are (first row, last row), ascending
    // and not overlapping.
    void RemoveRowRanges(const std::vector<std::pair<int, int>>& ranges);

    qint32 BlockAt(int row) const { return m_blocks[size_t(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    QString CellText(qint32 block, int column) const;

    quint8 m_fileId = 0;
    std::vector<qint32> m_blocks;
};
