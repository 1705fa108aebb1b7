/*
 * Lists the present blocks of one kind as table rows and keeps that list in step with the patch.
 * Relist collects the block numbers, arranges them when a sort or the hiding of empty blocks asks
 * for it, and then either takes rows out in place or resets the model. m_present holds the whole
 * kind in ascending order, m_rows only an arranged view, and Rows() picks between them by what
 * Arranged() says. Sizes and flags are never stored here: data() and the sort keys read them from
 * the patch each time.
 */
#include "ui/BlockListModel.h"
#include "core/BlockRow.h"
#include "core/Patch.h"
#include "core/Progress.h"

#include <algorithm>
#include <unordered_map>

namespace
{

// Beyond this many ranges one compacting pass and a reset beat removing
// the ranges one by one, each of which moves the rows after it.
constexpr size_t kRangesRemovedOneByOne = 64;

} // namespace

BlockListModel::BlockListModel(Patch& patch, QObject* parent) : QAbstractTableModel(parent), m_patch(patch)
{
    connect(&m_patch, &Patch::kindChanged, this, &BlockListModel::KindChanged);
    // The kind stays the same across a reset of the patch. Relist still compares generations, so a
    // new listing is made only when the kind's number differs from the one listed.
    connect(&m_patch, &Patch::reset, this, [this] { Relist(m_fileId); });
}

void BlockListModel::SetKind(quint8 fileId)
{
    Relist(fileId);
}

void BlockListModel::KindChanged(int fileId)
{
    if (fileId == m_fileId) Relist(m_fileId);
}

std::vector<qint32> BlockListModel::PresentBlocks(quint8 fileId) const
{
    std::vector<qint32> blocks;
    // Count only sizes the buffer. A negative one would become a huge size_t and make reserve
    // throw, so it is raised to 0.
    blocks.reserve(size_t(std::max<qint32>(m_patch.Patches[fileId].Count, 0)));
    const qint32 maxBlock = FileTypes[fileId].MaxBlock;
    qint64 listed = 0;
    m_patch.ForEachPresent(fileId, 0, maxBlock, [&](qint32 block, const BlockEntry&) {
        blocks.push_back(block);
        // Whether a report is due depends on the rows listed, but the position reported is the
        // block number out of maxBlock, so sparse kinds advance in jumps.
        if (ProgressDue(++listed)) ReportProgress(block, maxBlock);
    });
    return blocks;
}

void BlockListModel::Relist(quint8 fileId)
{
    // Read before the pass: if the kind changes while a progress report lets events run, the older
    // number is stored and the next call lists again instead of returning early.
    const quint64 generation = m_patch.Generation(fileId);
    if (m_listed && fileId == m_fileId && generation == m_listedGeneration) return;
    std::vector<qint32> present = PresentBlocks(fileId);
    std::vector<qint32> rows = ArrangedRows(present, fileId);
    // Must be worked out before m_listed is set: m_fileId starts at 0, so the first listing of
    // kind 0 would otherwise pass for a relisting.
    const bool sameKind = m_listed && fileId == m_fileId;
    m_listed = true;
    m_listedGeneration = generation;
    // ArrangedRows gives an empty vector for a plain view, so there the present blocks themselves
    // are compared with the rows shown.
    if (sameKind && TakeOutRowsThatLeft(Arranged() ? rows : present)) {
        m_present.swap(present);
        // Rows that stayed may have a new size or new flags, so every cell is announced as
        // changed. An empty list has no last row to name.
        if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        return;
    }
    // The kind and both vectors change inside one reset, so a view never reads the rows of one
    // kind against the entries of another.
    beginResetModel();
    m_fileId = fileId;
    m_present.swap(present);
    m_rows.swap(rows);
    endResetModel();
}

bool BlockListModel::Arranged() const
{
    return m_hideEmpty || m_sortColumn != IdColumn || m_sortOrder != Qt::AscendingOrder;
}

std::vector<qint32> BlockListModel::ArrangedRows(const std::vector<qint32>& present, quint8 fileId) const
{
    if (!Arranged()) return {};
    std::vector<qint32> rows;
    rows.reserve(present.size());
    for (qint32 block : present)
        if (!m_hideEmpty || m_patch.Entry(fileId, block).Size > 0) rows.push_back(block);
    // Negative sizes sort as 0. Flags compare as unsigned, so an Extra of -1 counts as 4294967295
    // and comes last when ascending; qint64 holds both kinds of key.
    const auto key = [&](qint32 block) -> qint64 {
        switch (m_sortColumn) {
        case SizeColumn:
            return qMax<qint32>(m_patch.Entry(fileId, block).Size, 0);
        case FlagsColumn:
            return quint32(m_patch.Entry(fileId, block).Extra);
        default:
            return block;
        }
    };
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    std::stable_sort(rows.begin(), rows.end(), [&](qint32 a, qint32 b) {
        const qint64 keyA = key(a), keyB = key(b);
        // Ties go by ascending block even in a descending sort: blocks 1, 2, 3 with sizes 5, 0, 5
        // come out as 1, 3, 2.
        if (keyA == keyB) return a < b;
        return descending ? keyA > keyB : keyA < keyB;
    });
    return rows;
}

void BlockListModel::sort(int column, Qt::SortOrder order)
{
    if (column < IdColumn || column >= ColumnCount) return;
    m_sortColumn = column;
    m_sortOrder = order;
    Rearrange();
}

// Rows come and go: the list starts again.
void BlockListModel::SetHidingEmpty(bool hide)
{
    if (hide == m_hideEmpty) return;
    // m_hideEmpty also decides which vector Rows() returns, so it may change only after the reset
    // has begun. m_present holds the hidden blocks too, so showing them again needs no new
    // listing.
    beginResetModel();
    m_hideEmpty = hide;
    m_rows = ArrangedRows(m_present, m_fileId);
    endResetModel();
}

// The same rows in another order: the selection and the current row stay
// on their blocks.
void BlockListModel::Rearrange()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<qint32> blocks;
    blocks.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        blocks.push_back(BlockAt(index.row()));
    m_rows = ArrangedRows(m_present, m_fileId);
    std::unordered_map<qint32, int> rowOf;
    if (!before.isEmpty())
        for (int row = 0; row < rowCount(); ++row)
            rowOf.emplace(BlockAt(row), row);
    QModelIndexList after;
    for (int at = 0; at < before.size(); ++at)
        after << index(rowOf.at(blocks[size_t(at)]), before[at].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// When every row of the new listing is already a row, in the same order,
// the rows of the blocks that left are taken out in place; false when
// blocks came in or moved.
bool BlockListModel::TakeOutRowsThatLeft(const std::vector<qint32>& rows)
{
    const std::vector<qint32>& shown = Rows();
    if (rows.size() > shown.size()) return false;
    std::vector<std::pair<int, int>> leaving;
    size_t kept = 0;
    // Walks both lists at once and joins neighbouring rows that leave into one range. Shown 1 2 3
    // 4 5 against new rows 1 4 gives the ranges (1,2) and (4,4).
    for (size_t row = 0; row < shown.size(); ++row) {
        if (kept < rows.size() && rows[kept] == shown[row]) {
            ++kept;
            continue;
        }
        if (!leaving.empty() && leaving.back().second + 1 == int(row))
            leaving.back().second = int(row);
        else
            leaving.emplace_back(int(row), int(row));
    }
    // A block that came in or moved stops the matching, so kept falls short: shown 1 2 3 against 1
    // 3 2 matches only two. Nothing has been removed yet, so the caller can still reset.
    if (kept != rows.size()) return false;
    RemoveRowRanges(leaving);
    return true;
}

void BlockListModel::RemoveRowRanges(const std::vector<std::pair<int, int>>& ranges)
{
    std::vector<qint32>& rows = Arranged() ? m_rows : m_present;
    if (ranges.size() <= kRangesRemovedOneByOne) {
        // From the last range to the first, so that the row numbers of the ranges still to come
        // stay valid.
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            beginRemoveRows(QModelIndex(), range->first, range->second);
            rows.erase(rows.begin() + range->first, rows.begin() + range->second + 1);
            endRemoveRows();
        }
        return;
    }
    beginResetModel();
    std::vector<qint32> kept;
    kept.reserve(rows.size());
    int row = 0;
    // Copies the gaps between the ranges: with (1,2) and (4,4) out of five rows, rows 0 and 3 are
    // kept.
    for (const auto& [first, last] : ranges) {
        kept.insert(kept.end(), rows.begin() + row, rows.begin() + first);
        row = last + 1;
    }
    kept.insert(kept.end(), rows.begin() + row, rows.end());
    rows.swap(kept);
    endResetModel();
}

int BlockListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Rows().size());
}

int BlockListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BlockListModel::data(const QModelIndex& index, int role) const
{
    // checkIndex also refuses rows and columns out of range, which BlockAt would not notice.
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (index.column() == KeyColumn) return QString();
    const qint32 block = BlockAt(index.row());
    const BlockEntry& entry = m_patch.Entry(m_fileId, block);
    return mPatch::BlockCellText(block, entry, mPatch::BlockColumn(index.column() - IdColumn));
}

QVariant BlockListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case IdColumn:
        return QStringLiteral("ID");
    case SizeColumn:
        return QStringLiteral("Size");
    case FlagsColumn:
        return QStringLiteral("Flags");
    default:
        return QString();
    }
}

int BlockListModel::RowAtOrAfter(qint64 block) const
{
    // The search compares as qint64, so a wanted number above the qint32 range gives rowCount()
    // instead of wrapping. With blocks 2, 5, 9 a wanted 6 gives row 2.
    if (!Arranged())
        return int(std::lower_bound(m_present.begin(), m_present.end(), block,
                                    [](qint32 listed, qint64 wanted) { return listed < wanted; }) -
                   m_present.begin());
    int found = rowCount();
    // Sorted rows follow no block order, so all are scanned for the lowest block that qualifies:
    // rows 9, 2, 5 and a wanted 3 give first row 0, then row 2.
    for (int row = 0; row < int(m_rows.size()); ++row)
        if (m_rows[size_t(row)] >= block && (found == rowCount() || m_rows[size_t(row)] < m_rows[size_t(found)]))
            found = row;
    return found;
}

std::vector<std::pair<qint32, qint32>>
BlockListModel::BlockRangesOfRows(const std::vector<std::pair<int, int>>& runs) const
{
    std::vector<std::pair<qint32, qint32>> ranges;
    if (!Arranged()) {
        // In the plain view neighbouring rows are neighbouring present blocks, so each run is one
        // range.
        for (const auto& [first, last] : runs)
            ranges.emplace_back(BlockAt(first), BlockAt(last));
        return ranges;
    }
    std::vector<qint32> chosen;
    for (const auto& [first, last] : runs)
        chosen.insert(chosen.end(), m_rows.begin() + first, m_rows.begin() + last + 1);
    std::sort(chosen.begin(), chosen.end());
    size_t previous = 0;
    for (qint32 block : chosen) {
        const size_t at = size_t(std::lower_bound(m_present.begin(), m_present.end(), block) - m_present.begin());
        // Blocks join a range when they are neighbours in m_present, not when their numbers are
        // consecutive. With 2, 5, 9, 12 present and 2, 5, 12 chosen, the ranges are (2,5) and
        // (12,12), since 9 lies between.
        if (!ranges.empty() && at == previous + 1)
            ranges.back().second = block;
        else
            ranges.emplace_back(block, block);
        previous = at;
    }
    return ranges;
}
