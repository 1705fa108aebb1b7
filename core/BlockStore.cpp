/*
 * Keeps a table of block entries per FileID and moves the blocks' bytes into and out of the data
 * file. Storing and reading go through Slot, which refuses a number outside the kind's table, then
 * through GuardDataFile, which cleans up the tables when the data file fails. StoreBlock leaves
 * Count as it was, so the count is right again only after Recount.
 */
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "support/Failure.h"

std::array<PatchBlocks, kFileIdCount> Patches;

namespace mPatch
{

namespace
{

// After a failed write the data file was cut back to what is on disk; the
// entries that pointed behind it lost their bytes and leave the patch.
void DropUnwrittenEntries()
{
    const qint64 committed = DataFileHandle ? DataFileHandle->CommittedSize() : 0;
    // Offset is 1-based: an entry with Offset 101 and Size 50 ends at byte 150, so with 120 bytes
    // committed it is emptied. Without a data file committed is 0 and every entry with data goes.
    for (PatchBlocks& table : Patches)
        for (BlockEntry& entry : table.Blocks)
            if (entry.Offset > 0 && entry.Offset - 1 + qint64(entry.Size) > committed) entry.Offset = -1;
    Recount();
}

template <class Operation> auto GuardDataFile(Operation operation)
{
    try {
        return operation();
    } catch (const Failure&) {
        DropUnwrittenEntries();
        throw;
    }
}

BlockEntry& Slot(int fileId, qint32 block)
{
    if (IsStorable(fileId, block)) return Patches[fileId].Blocks[block];
    if (!HasBlockTable(fileId)) Fail(QStringLiteral("FileID %1 has no block table").arg(fileId));
    Fail(QStringLiteral("block %1 lies outside 0..%2 of FileID %3")
             .arg(block)
             .arg(Patches[fileId].Blocks.size() - 1)
             .arg(fileId));
}

} // namespace

void CreatePatchStructures()
{
    FailurePath(QStringLiteral("mPatch.CreatePatchStructures"), [] {
        for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
            const qint32 maxBlock = FileTypes[fileId].MaxBlock;
            if (maxBlock <= 0) continue;
            std::vector<BlockEntry>& blocks = Patches[fileId].Blocks;
            // Both 0 and MaxBlock are valid numbers, hence one more entry: 375 for Hues with its
            // 374.
            blocks.assign(size_t(maxBlock) + 1, BlockEntry{});
            blocks.shrink_to_fit();
            Patches[fileId].Count = 0;
        }
    });
}

void StoreBlock(int fileId, qint32 block, qint32 extra, const char* data, qint32 size)
{
    BlockEntry& entry = Slot(fileId, block);
    // The entry changes only after the bytes are appended, so a failed Put never leaves it with a
    // new size and an old position. A size below 1 appends nothing and gives Offset 0, present
    // without data.
    const qint32 offset =
        size < 1 ? 0 : GuardDataFile([&] { return Datafile_Put(DataFileHandle.get(), data, size); });
    entry.Size = size;
    entry.Extra = extra;
    entry.Offset = offset;
}

bool ReadBlock(int fileId, qint32 block, QByteArray& buffer)
{
    const BlockEntry& entry = Slot(fileId, block);
    if (entry.Offset <= 0) return false;
    // Reading can fail on a write too, since bytes still buffered are flushed first; hence the
    // guard.
    GuardDataFile([&] { Datafile_Get(DataFileHandle.get(), entry.Offset, entry.Size, buffer); });
    return true;
}

void DeleteBlock(int fileId, qint32 block)
{
    BlockEntry& entry = Slot(fileId, block);
    if (entry.Offset == -1) return;
    entry.Offset = -1;
    --Patches[fileId].Count;
}

void Recount(int fromId, int toId)
{
    for (int fileId = fromId; fileId <= toId; ++fileId) {
        if (FileTypes[fileId].Name.isEmpty()) continue;
        qint32 count = 0;
        for (const BlockEntry& entry : Patches[fileId].Blocks)
            count += entry.Offset != -1;
        Patches[fileId].Count = count;
    }
}

void FlushStore()
{
    if (DataFileHandle) GuardDataFile([] { DataFileHandle->Flush(); });
}

qint64 PresentBlocks(int fromId, int toId)
{
    // Counts the entries themselves, so the total holds even before a Recount.
    qint64 total = 0;
    for (int fileId = fromId; fileId <= toId; ++fileId) {
        if (FileTypes[fileId].Name.isEmpty()) continue;
        for (const BlockEntry& entry : Patches[fileId].Blocks)
            total += entry.Offset != -1;
    }
    return total;
}

} // namespace mPatch

namespace mPatch
{
QString IllegalBlockMessage(int fileId, qint32 block)
{
    return QStringLiteral(
               "An block with an illegal sized blocknumber where detected and ignored:\r\nFileID: %1\r\n"
               "Blocknumber:%2")
        .arg(fileId)
        .arg(block);
}
} // namespace mPatch
