// verdata.mul imported whole: its table, the data it points at.
#include "fuzz/FuzzPatch.h"
#include "gamefiles/mVerdata.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzPatch& patch = FuzzPatch::ForInput();
    mVerdata::LoadVerdata(patch.Store(), FuzzPatch::Input(data, size).get(), 0, 255, 0,
                          std::numeric_limits<qint32>::max());
    return 0;
}
