#include "ui/BlockListModel.h"
#include "core/BlockStore.h"
#include "core/Progress.h"

#include <algorithm>

namespace
{

// Beyond this many ranges one compacting pass and a reset beat removing
// the ranges one by one, each of which moves the rows after it.
constexpr size_t kRangesRemovedOneByOne = 64;

QString UpperHex(quint32 value)
{
    return QString::number(value, 16).toUpper();
}

} // namespace

BlockListModel::BlockListModel(QObject* parent) : QAbstractTableModel(parent) {}

void BlockListModel::Relist(quint8 fileId)
{
    std::vector<qint32> blocks;
    blocks.reserve(size_t(std::max<qint32>(Patches[fileId].Count, 0)));
    const std::vector<BlockEntry>& table = Patches[fileId].Blocks;
    const qint32 maxBlock = std::min<qint32>(FileTypes[fileId].MaxBlock, qint32(table.size()) - 1);
    qint64 listed = 0;
    for (qint32 block = 0; block <= maxBlock; ++block) {
        if (table[size_t(block)].Offset == -1) continue;
        blocks.push_back(block);
        if (ProgressDue(++listed)) ReportProgress(block, FileTypes[fileId].MaxBlock);
    }
    beginResetModel();
    m_fileId = fileId;
    m_blocks.swap(blocks);
    endResetModel();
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
    return CellText(BlockAt(index.row()), index.column());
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

// The store may have been replaced (New, Open) before the list is relisted:
// a block beyond the current table shows nothing.
QString BlockListModel::CellText(qint32 block, int column) const
{
    const std::vector<BlockEntry>& table = Patches[m_fileId].Blocks;
    if (size_t(block) >= table.size()) return QString();
    const BlockEntry& entry = table[size_t(block)];
    switch (column) {
    case IdColumn:
        return UpperHex(quint32(block));
    case SizeColumn:
        return QString::number(entry.Size == -1 ? 0 : entry.Size);
    case FlagsColumn:
        return UpperHex(quint32(entry.Extra));
    default:
        return QString();
    }
}
