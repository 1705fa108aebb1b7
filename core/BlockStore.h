#pragma once
// The entries of the block store: for every FileID with a MaxBlock above 0,
// one 12-byte entry per possible block number, so a block is found by direct
// indexing. The bytes live in the patch's data file; an entry's Offset is
//   -1  the slot is empty (no such block in the patch),
//    0  the block is in the patch but has no data,
//   n>0 its data starts at byte n - 1 of the data file.

#include "core/FileTypes.h"

#include <QString>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

// An Offset as the entry holds it: inverted, so that the empty slot (-1) is
// four zero bytes. It reads and is written as the plain number.
class StoredOffset
{
  public:
    constexpr StoredOffset(qint32 offset = -1) : m_inverted(~offset) {}
    constexpr operator qint32() const { return ~m_inverted; }

  private:
    qint32 m_inverted;
};

struct BlockEntry {
    qint32 Size = 0;
    qint32 Extra = 0;
    StoredOffset Offset = -1;

    bool IsPresent() const { return Offset != -1; }
    bool HasData() const { return Offset > 0; }
};
static_assert(sizeof(BlockEntry) == 12, "a block entry is three 32-bit fields");

// A kind's table comes as zero bytes from the system, which are empty
// entries: the map's 393216 of them (4.7 MB) cost nothing until blocks are
// stored there, and a patch of a few blocks stays small. A new element of a
// table made whole at once is left as those bytes; tables never shrink.
template <class T> struct ZeroedAllocator {
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U> ZeroedAllocator(const ZeroedAllocator<U>&) {}

    T* allocate(size_t count)
    {
        if (void* memory = std::calloc(count, sizeof(T))) return static_cast<T*>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T* memory, size_t) { std::free(memory); }

    template <class U> void construct(U*) {}
    template <class U, class... Arguments> void construct(U* place, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }

    template <class U> bool operator==(const ZeroedAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const ZeroedAllocator<U>&) const { return false; }
};

using BlockTable = std::vector<BlockEntry, ZeroedAllocator<BlockEntry>>;

struct PatchBlocks {
    BlockTable Blocks; // empty for FileIDs without a table
    qint32 Count = 0;  // present entries, as of the last recount
};

namespace mPatch
{

// The limits of an import: FileIDs fileIdFrom..fileIdTo and block numbers
// blockFrom..blockTo, all inclusive.
struct ImportLimits {
    int fileIdFrom;
    int fileIdTo;
    qint32 blockFrom;
    qint32 blockTo;

    bool Contain(int fileId, qint32 block) const
    {
        return fileId >= fileIdFrom && fileId <= fileIdTo && block >= blockFrom && block <= blockTo;
    }
};

// The widest limits, as Open and the import dialog's defaults use them.
constexpr ImportLimits kOpenLimits{0, 255, 0, 500000};

// The message the patch-file and verdata loaders show for a block number
// above its kind's MaxBlock (the record is then skipped).
QString IllegalBlockMessage(int fileId, qint32 block);
// Logs the skipped record under the loader's name proc and shows the
// message (ShowIllegalBlock of the user interface).
void ReportIllegalBlock(const QString& proc, int fileId, qint32 block);

} // namespace mPatch
