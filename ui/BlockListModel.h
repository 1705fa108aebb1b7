#pragma once
#include <QAbstractTableModel>
#include <utility>
#include <vector>

class Patch;

// The rows of one kind's block list: the present blocks of the patch, in
// ascending block order unless the list is sorted by another column or
// leaves out the blocks without data. Only the block numbers are held; ID,
// Size and Flags are read from the patch when a row is shown, so a list of
// 148810 anim blocks costs one int per row (two while it is sorted or
// leaves blocks out). The list follows the patch: a change of its kind
// relists it (rows that left go out in place, so the view keeps its place),
// and a patch that was emptied or replaced relists it whole.
class BlockListModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    enum Column { KeyColumn, IdColumn, SizeColumn, FlagsColumn, ColumnCount };

    BlockListModel(Patch& patch, QObject* parent = nullptr);

    // The kind the list shows, listed at once.
    void SetKind(quint8 fileId);
    quint8 FileId() const { return m_fileId; }

    // Relists the kind from the patch in one pass, letting the interface
    // breathe every 20000 rows; nothing to do when the kind has not changed
    // since it was listed.
    void Relist(quint8 fileId);
    // Takes rows out in place; ranges are (first row, last row), ascending
    // and not overlapping.
    void RemoveRowRanges(const std::vector<std::pair<int, int>>& ranges);

    // Rows of the given column's values, ties in block order; the ID column
    // ascending is the list's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Whether blocks without data (a size of 0) are left out.
    void SetHidingEmpty(bool hide);
    bool HidesEmpty() const { return m_hideEmpty; }

    qint32 BlockAt(int row) const { return Rows()[size_t(row)]; }
    // The row of the lowest listed block that is block or above;
    // rowCount() when none is.
    int RowAtOrAfter(qint64 block) const;
    // The blocks of the rows of the runs as block ranges for the block
    // commands: each range holds only blocks of the rows, as a range covers
    // every present block between its ends (a block left out of the list
    // or sorted elsewhere splits it). Ascending.
    std::vector<std::pair<qint32, qint32>> BlockRangesOfRows(const std::vector<std::pair<int, int>>& runs) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::vector<qint32> PresentBlocks(quint8 fileId) const;
    // The rows of the present blocks, ordered and left out as the view says;
    // empty while the view is the list's own order.
    std::vector<qint32> ArrangedRows(const std::vector<qint32>& present, quint8 fileId) const;
    bool Arranged() const;
    const std::vector<qint32>& Rows() const { return Arranged() ? m_rows : m_present; }
    bool TakeOutRowsThatLeft(const std::vector<qint32>& rows);
    void Rearrange();
    void KindChanged(int fileId);

    Patch& m_patch;
    quint8 m_fileId = 0;
    bool m_listed = false;
    quint64 m_listedGeneration = 0;
    std::vector<qint32> m_present; // every present block, ascending
    std::vector<qint32> m_rows;    // the rows while Arranged()
    int m_sortColumn = IdColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_hideEmpty = false;
};
