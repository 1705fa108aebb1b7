// verdata.mul imported whole (its table, the data it points at) and
// verified as the game's clients read it.
#include "fuzz/FuzzPatch.h"
#include "gamefiles/mVerdata.h"
#include "gamefiles/mVerify.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzPatch& patch = FuzzPatch::ForInput();
    const auto input = FuzzPatch::Input(data, size);
    mVerdata::LoadVerdata(patch.Store(), input.get(), 0, 255, 0, std::numeric_limits<qint32>::max());
    mVerify::Verify(input.get());
    return 0;
}
