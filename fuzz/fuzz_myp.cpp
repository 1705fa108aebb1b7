// The game's .uop containers: the chain of tables and every entry's data,
// plain, zlib and transformed.
#include "fuzz/FuzzPatch.h"
#include "gamefiles/cMYP.h"
#include "support/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto input = FuzzPatch::Input(data, size);
    cMYP container;
    // Inputs stay below 64 KB; a claim of more than this is a lie worth
    // refusing, not a size worth allocating.
    container.SetLargestEntry(4 << 20);
    if (container.cOpen(input.get()) != 0) return 0;
    QByteArray buffer;
    for (const cMYP::Entry& entry : container.Entries()) {
        try {
            qint64 length = 0;
            container.Data(entry, length, buffer);
        } catch (const Failure&) {
        }
    }
    return 0;
}
