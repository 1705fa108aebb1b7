/*
 * Re-spaces one hues group into a verdata block, checking its length before touching the output.
 */
#include "gamefiles/mHues.h"
#include "support/Failure.h"

#include <cstring>

namespace mHues
{

bool ToVerdataHues(const QByteArray& group, QByteArray& out)
{
    return bool(FailurePath(QStringLiteral("mHues.ToVerdataHues"), [&] {
        if (group.size() < kGroupSize)
            Fail(QStringLiteral("a hues group has %1 bytes, not %2").arg(group.size()).arg(kGroupSize));
        // These zeros supply the header and slot padding; entry 1, for example, moves from offset
        // 92 to 156.
        out.fill('\0', kBlockSize);
        for (int i = 0; i < kHuesPerGroup; ++i)
            std::memcpy(out.data() + kHeaderSize + kSlotSize * i,
                        group.constData() + kHeaderSize + kEntrySize * i, kEntrySize);
    }));
}

} // namespace mHues
