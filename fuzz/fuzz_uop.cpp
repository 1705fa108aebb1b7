// UOP patch files, versions 4 and 5 and whatever else a header claims.
#include "core/PatchFiles.h"
#include "fuzz/FuzzPatch.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzPatch& patch = FuzzPatch::ForInput();
    mPatch::LoadUOP(patch.Store(), FuzzPatch::Input(data, size).get(), 0, 255, 0,
                    std::numeric_limits<qint32>::max());
    return 0;
}
