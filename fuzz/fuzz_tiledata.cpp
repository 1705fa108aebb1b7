// tiledata.mul, both parts: land and static groups, zero-filled where the
// file ends early.
#include "fuzz/FuzzPatch.h"
#include "gamefiles/mMuls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzPatch& patch = FuzzPatch::ForInput();
    mMuls::LoadTiledata(patch.Store(), FuzzPatch::Input(data, size).get(), 0,
                        2 * mMuls::kTiledataGroupsPerPart - 1);
    return 0;
}
