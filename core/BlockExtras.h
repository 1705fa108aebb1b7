#pragma once
// A block's extra value belongs to the user: the index files keep it beside
// the block, and for gumps and lights it is the picture's size (width << 16
// | height) without which the clients cannot draw the block. Replacing a
// block's bytes keeps it, unless the new bytes bring their own size.
//
// Files named for a block, as the exports write them (C_1F4.png) or as
// users name them (1F4.png, 0x1F4.png), say which block they replace.

#include "support/Status.h"

#include <QString>
#include <optional>

class Patch;

namespace mBlocks
{

// The extra of a new block of a kind whose extra carries nothing.
constexpr qint32 kNoExtra = -1;

// Gumps and Light keep their size in the extra.
bool ExtraCarriesSize(int fileId);

// The extra a block gets when its bytes are replaced: carried, where the
// new bytes bring one; else the extra the block has in the patch; else the
// kind's default.
qint32 ReplacementExtra(const Patch& patch, int fileId, qint32 block, std::optional<qint32> carried);

// For the kinds whose extra carries the size: why extra cannot be the size
// of a block of size bytes, or empty. Other kinds have no such problem.
QString ExtraSizeProblem(int fileId, qint32 extra, qint64 size);

// "width 40, height 30" of a size-carrying extra.
QString ExtraSizeText(qint32 extra);

// The block a file's name stands for: its base name is the block number in
// hexadecimal, with 0x before it or the kind's FileID and "_" (the
// exports' own names); none for any other name or a block outside the kind.
std::optional<qint32> BlockOfFileName(int fileId, const QString& fileName);

// Sets the extra of a present block; a block not in the patch is refused.
Status SetExtra(Patch& patch, int fileId, qint32 block, qint32 extra);

// A block's bytes and the extra for them, stored as ReplacementExtra says;
// the caller flushes the store and recounts the kind when it is done.
// Throws Failure as StoreBlock does.
void StoreReplacement(Patch& patch, int fileId, qint32 block, const QByteArray& bytes,
                      std::optional<qint32> carried);

} // namespace mBlocks
