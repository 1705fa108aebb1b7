// verdata.mul imported whole (its table, the data it points at) and
// verified as the game's clients read it.
#include "fuzz/FuzzPatch.h"
#include "gamefiles/mVerdata.h"
#include "gamefiles/mVerify.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzPatch& patch = FuzzPatch::ForInput();
    const QString file = patch.WriteInput(QStringLiteral("verdata.mul"), data, size);
    mVerdata::LoadVerdata(patch.Store(), file, 0, 255, 0, std::numeric_limits<qint32>::max());
    mVerify::Verify(file);
    return 0;
}
