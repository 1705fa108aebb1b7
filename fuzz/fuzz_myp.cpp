// The game's .uop containers: the chain of tables, every entry's data
// (plain, zlib and transformed), and the import of the kind the entries'
// names belong to.
#include "fuzz/FuzzPatch.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/mContainers.h"
#include "gamefiles/mGameFolder.h"
#include "support/Failure.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzPatch& patch = FuzzPatch::ForInput();
    const auto input = FuzzPatch::Input(data, size);
    cMYP container;
    if (container.cOpen(input.get()) != 0) return 0;
    QByteArray buffer;
    for (const cMYP::Entry& entry : container.Entries()) {
        try {
            qint64 length = 0;
            container.Data(entry, length, buffer);
        } catch (const Failure&) {
        }
    }
    const int kind = mGameFolder::KindOfContainer(container);
    container.cClose();
    if (kind >= 0)
        mContainers::LoadContainer(patch.Store(), input.get(), quint8(kind), 0,
                                   std::numeric_limits<qint32>::max());
    return 0;
}
