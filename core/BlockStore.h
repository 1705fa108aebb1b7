#pragma once
// The block store: for every FileID with a MaxBlock above 0, one 12-byte
// entry per possible block number, so a block is found by direct indexing.
// The bytes live in the patch's data file; an entry's Offset is
//   -1  the slot is empty (no such block in the patch),
//    0  the block is in the patch but has no data,
//   n>0 its data starts at byte n - 1 of the data file.

#include "core/FileTypes.h"

#include <QByteArray>
#include <array>
#include <vector>

struct BlockEntry {
    qint32 Size = 0;
    qint32 Extra = 0;
    qint32 Offset = -1;
};
static_assert(sizeof(BlockEntry) == 12, "a block entry is three 32-bit fields");

struct PatchBlocks {
    std::vector<BlockEntry> Blocks; // empty for FileIDs without a table
    qint32 Count = 0;               // present entries, as of the last recount
};

extern std::array<PatchBlocks, kFileIdCount> Patches;

namespace mPatch
{

// Empties the store: fresh tables, every Offset -1, every Count 0.
void CreatePatchStructures();

inline bool HasBlockTable(int fileId)
{
    return fileId >= 0 && fileId < kFileIdCount && !Patches[fileId].Blocks.empty();
}
// fileId has a table and block lies in 0..MaxBlock.
inline bool IsStorable(int fileId, qint32 block)
{
    return fileId >= 0 && fileId < kFileIdCount && block >= 0 &&
           size_t(block) < Patches[fileId].Blocks.size();
}

// The four conventions every loader, saver and command follows. Storing and
// reading fail (throw Failure) for a key without a slot and when the data
// file cannot be written or read; then no entry points at unwritten bytes.

// Size < 1 stores a present block without data; otherwise size bytes of
// data are appended to the data file. A stored key is simply overwritten.
void StoreBlock(int fileId, qint32 block, qint32 extra, const char* data, qint32 size);
// True with the block's bytes in buffer when it has data; false otherwise.
bool ReadBlock(int fileId, qint32 block, QByteArray& buffer);
void DeleteBlock(int fileId, qint32 block);
// Count of every named kind in fromId..toId = its entries with Offset != -1.
void Recount(int fromId = 0, int toId = kFileIdCount - 1);

// Puts buffered block bytes on disk; a bulk load calls it before it ends so
// that a late write failure still fails that load.
void FlushStore();

// The limits of an import: FileIDs fileIdFrom..fileIdTo and block numbers
// blockFrom..blockTo, all inclusive.
struct ImportLimits {
    int fileIdFrom;
    int fileIdTo;
    qint32 blockFrom;
    qint32 blockTo;

    bool Contain(int fileId, qint32 block) const
    {
        return fileId >= fileIdFrom && fileId <= fileIdTo && block >= blockFrom && block <= blockTo;
    }
};

// The number of present entries in the named kinds fromId..toId.
qint64 PresentBlocks(int fromId = 0, int toId = kFileIdCount - 1);

} // namespace mPatch

namespace mPatch
{
// The message the patch-file and verdata loaders show for a block number
// above its kind's MaxBlock (the record is then skipped).
QString IllegalBlockMessage(int fileId, qint32 block);
} // namespace mPatch
