#include "ui/BlockListModel.h"
#include "core/BlockRow.h"
#include "core/Patch.h"
#include "core/Progress.h"

#include <algorithm>

namespace
{

// Beyond this many ranges one compacting pass and a reset beat removing
// the ranges one by one, each of which moves the rows after it.
constexpr size_t kRangesRemovedOneByOne = 64;

} // namespace

BlockListModel::BlockListModel(Patch& patch, QObject* parent) : QAbstractTableModel(parent), m_patch(patch)
{
    connect(&m_patch, &Patch::kindChanged, this, &BlockListModel::KindChanged);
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
    blocks.reserve(size_t(std::max<qint32>(m_patch.Patches[fileId].Count, 0)));
    const qint32 maxBlock = FileTypes[fileId].MaxBlock;
    qint64 listed = 0;
    m_patch.ForEachPresent(fileId, 0, maxBlock, [&](qint32 block, const BlockEntry&) {
        blocks.push_back(block);
        if (ProgressDue(++listed)) ReportProgress(block, maxBlock);
    });
    return blocks;
}

void BlockListModel::Relist(quint8 fileId)
{
    const quint64 generation = m_patch.Generation(fileId);
    if (m_listed && fileId == m_fileId && generation == m_listedGeneration) return;
    std::vector<qint32> blocks = PresentBlocks(fileId);
    const bool sameKind = m_listed && fileId == m_fileId;
    m_listed = true;
    m_listedGeneration = generation;
    if (sameKind && TakeOutRowsThatLeft(blocks)) {
        if (!m_blocks.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    m_fileId = fileId;
    m_blocks.swap(blocks);
    endResetModel();
}

// When every block of the new listing is already a row, the rows of the
// blocks that left are taken out in place; false when blocks came in.
bool BlockListModel::TakeOutRowsThatLeft(const std::vector<qint32>& blocks)
{
    if (blocks.size() > m_blocks.size()) return false;
    std::vector<std::pair<int, int>> leaving;
    size_t kept = 0;
    for (size_t row = 0; row < m_blocks.size(); ++row) {
        if (kept < blocks.size() && blocks[kept] == m_blocks[row]) {
            ++kept;
            continue;
        }
        if (!leaving.empty() && leaving.back().second + 1 == int(row))
            leaving.back().second = int(row);
        else
            leaving.emplace_back(int(row), int(row));
    }
    if (kept != blocks.size()) return false;
    RemoveRowRanges(leaving);
    return true;
}

void BlockListModel::RemoveRowRanges(const std::vector<std::pair<int, int>>& ranges)
{
    if (ranges.size() <= kRangesRemovedOneByOne) {
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            beginRemoveRows(QModelIndex(), range->first, range->second);
            m_blocks.erase(m_blocks.begin() + range->first, m_blocks.begin() + range->second + 1);
            endRemoveRows();
        }
        return;
    }
    beginResetModel();
    std::vector<qint32> kept;
    kept.reserve(m_blocks.size());
    int row = 0;
    for (const auto& [first, last] : ranges) {
        kept.insert(kept.end(), m_blocks.begin() + row, m_blocks.begin() + first);
        row = last + 1;
    }
    kept.insert(kept.end(), m_blocks.begin() + row, m_blocks.end());
    m_blocks.swap(kept);
    endResetModel();
}

int BlockListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_blocks.size());
}

int BlockListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BlockListModel::data(const QModelIndex& index, int role) const
{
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
    return int(std::lower_bound(m_blocks.begin(), m_blocks.end(), block,
                                [](qint32 listed, qint64 wanted) { return listed < wanted; }) -
               m_blocks.begin());
}
