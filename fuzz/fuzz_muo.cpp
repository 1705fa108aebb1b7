// MUO patch files as the user opens them: every FileID, every block number.
// The listing's reading of the record heads alone must find what the load
// stores; a difference aborts.
#include "core/PatchFiles.h"
#include "fuzz/FuzzPatch.h"

#include <cstdlib>
#include <limits>

namespace
{

bool SameEntry(const BlockEntry& listed, const BlockEntry& stored)
{
    return listed.Size == stored.Size && listed.Extra == stored.Extra && listed.HasData() == stored.HasData();
}

void RequireSameBlocks(const mPatch::MuoHeads& heads, const Patch& store)
{
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        if (heads.Count(fileId) != store.Patches[size_t(fileId)].Count) std::abort();
        heads.ForEachPresent(fileId, 0, std::numeric_limits<qint32>::max(),
                             [&](qint32 block, const BlockEntry& entry) {
                                 if (!SameEntry(entry, store.Entry(fileId, block))) std::abort();
                             });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzPatch& patch = FuzzPatch::ForInput();
    const Status loaded = mPatch::LoadMUO(patch.Store(), FuzzPatch::Input(data, size).get(), 0, 255, 0,
                                          std::numeric_limits<qint32>::max());
    mPatch::MuoHeads heads;
    const Status read = mPatch::ReadMuoHeads(FuzzPatch::Input(data, size).get(), heads);
    if (read.ok != loaded.ok) std::abort();
    RequireSameBlocks(heads, patch.Store());
    return 0;
}
