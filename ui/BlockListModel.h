#pragma once
#include <QAbstractTableModel>
#include <utility>
#include <vector>

class Patch;

// The rows of one kind's block list: the present blocks of the patch, in
// ascending block order. Only the block numbers are held; ID, Size and
// Flags are read from the patch when a row is shown, so a list of 148810
// anim blocks costs one int per row. The list follows the patch: a change
// of its kind relists it (rows that left go out in place, so the view keeps
// its place), and a patch that was emptied or replaced relists it whole.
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

    qint32 BlockAt(int row) const { return m_blocks[size_t(row)]; }
    // The first row whose block is block or above; rowCount() when none is.
    int RowAtOrAfter(qint64 block) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::vector<qint32> PresentBlocks(quint8 fileId) const;
    bool TakeOutRowsThatLeft(const std::vector<qint32>& blocks);
    void KindChanged(int fileId);

    Patch& m_patch;
    quint8 m_fileId = 0;
    bool m_listed = false;
    quint64 m_listedGeneration = 0;
    std::vector<qint32> m_blocks;
};
