#pragma once
// A block as the block lists and the command line's list show it: ID (the
// block number) and Flags (the extra) in upper-case hexadecimal without
// leading zeros, Size in decimal with 0 for a block without a size. A block
// number in a sentence is the lists' digits after 0x, which the command
// line reads back as the same block.

#include "core/BlockStore.h"

#include <QString>

namespace mPatch
{

inline QString BlockIdText(qint32 block)
{
    return QString::number(quint32(block), 16).toUpper();
}

inline QString BlockNumberText(qint32 block)
{
    return QStringLiteral("0x") + BlockIdText(block);
}

enum class BlockColumn { Id, Size, Flags };

inline QString BlockCellText(qint32 block, const BlockEntry& entry, BlockColumn column)
{
    switch (column) {
    case BlockColumn::Id:
        return BlockIdText(block);
    case BlockColumn::Size:
        return QString::number(entry.Size == -1 ? 0 : entry.Size);
    case BlockColumn::Flags:
        return QString::number(quint32(entry.Extra), 16).toUpper();
    }
    return QString();
}

} // namespace mPatch
