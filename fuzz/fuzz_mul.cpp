// A MUL file and its index, imported as one kind (MulInput.h tells how the
// input is split).
#include "core/FileTypes.h"
#include "fuzz/FuzzPatch.h"
#include "fuzz/MulInput.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/mMuls.h"

namespace
{

// Every block the files can describe and two past them: an import walks up
// to the kind's MaxBlock, but beyond the files every block reads the same.
qint32 LastBlock(const MulInput::Parts& parts)
{
    const qint32 blockSize = FileTypes[parts.fileId].BlockSize;
    const std::size_t record = cMUL::kIndexRecordSize;
    const std::size_t blocks =
        blockSize > 0 ? parts.mulSize / std::size_t(blockSize) : (parts.indexSize + record - 1) / record;
    return static_cast<qint32>(blocks + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzPatch& patch = FuzzPatch::ForInput();
    const MulInput::Parts parts = MulInput::Split(data, size);
    const auto index = FuzzPatch::Input(parts.index, parts.indexSize);
    const auto mul = FuzzPatch::Input(parts.mul, parts.mulSize);
    const bool indexed = FileTypes[parts.fileId].BlockSize == 0;
    mMuls::LoadMUL(patch.Store(), mul.get(), indexed ? index.get() : nullptr, parts.fileId, 0,
                   LastBlock(parts));
    return 0;
}
