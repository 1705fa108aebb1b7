#pragma once
// The entries of the block store: for every FileID with a MaxBlock above 0,
// one 12-byte entry per possible block number, so a block is found by direct
// indexing. The bytes live in the patch's data file; an entry's Offset is
//   -1  the slot is empty (no such block in the patch),
//    0  the block is in the patch but has no data,
//   n>0 its data starts at byte n - 1 of the data file.

#include "core/FileTypes.h"

#include <QString>
#include <vector>

struct BlockEntry {
    qint32 Size = 0;
    qint32 Extra = 0;
    qint32 Offset = -1;

    bool IsPresent() const { return Offset != -1; }
    bool HasData() const { return Offset > 0; }
};
static_assert(sizeof(BlockEntry) == 12, "a block entry is three 32-bit fields");

struct PatchBlocks {
    std::vector<BlockEntry> Blocks; // empty for FileIDs without a table
    qint32 Count = 0;               // present entries, as of the last recount
};

namespace mPatch
{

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

// The widest limits, as Open and the import dialog's defaults use them.
constexpr ImportLimits kOpenLimits{0, 255, 0, 400000};

// The message the patch-file and verdata loaders show for a block number
// above its kind's MaxBlock (the record is then skipped).
QString IllegalBlockMessage(int fileId, qint32 block);
// Logs the skipped record under the loader's name proc and shows the
// message (ShowIllegalBlock of the user interface).
void ReportIllegalBlock(const QString& proc, int fileId, qint32 block);

} // namespace mPatch
