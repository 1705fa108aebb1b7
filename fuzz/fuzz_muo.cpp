// MUO patch files as the user opens them: every FileID, every block number.
#include "core/PatchFiles.h"
#include "fuzz/FuzzPatch.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzPatch& patch = FuzzPatch::ForInput();
    mPatch::LoadMUO(patch.Store(), FuzzPatch::Input(data, size).get(), 0, 255, 0,
                    std::numeric_limits<qint32>::max());
    return 0;
}
