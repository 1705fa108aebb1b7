#pragma once
// Moving blocks between the block store and the patch files: MUO (read and
// written) and UOP (read). A load takes the records whose FileID lies in
// fileIdFrom..fileIdTo and whose block number lies in blockFrom..blockTo
// (inclusive); a block number above its kind's MaxBlock is reported to the
// user and skipped, FileIDs 252..255 are dropped silently, and a key already
// in the store is overwritten. A load stops at the first record it cannot
// take (cut short, FileID without a block table, ...) and logs it; the
// blocks before it stay. Every load ends with a recount of the kinds.

#include "core/BlockStore.h"
#include "support/Status.h"

#include <QString>
#include <array>
#include <functional>

class Patch;
class QIODevice;
class cMUO;

namespace mPatch
{

// Every record also sets its kind's InVerdata flag from bit 6 of its FileID
// field, inside the limits or not. Ok when every record was read; not for a
// missing or refused file (nothing logged) and for a load that stopped early
// (logged).
Status LoadMUO(Patch& patch, const QString& patchFileName, quint8 fileIdFrom, quint8 fileIdTo,
               qint32 blockFrom, qint32 blockTo);
// The same from a device the caller keeps open.
Status LoadMUO(Patch& patch, QIODevice* device, quint8 fileIdFrom, quint8 fileIdTo, qint32 blockFrom,
               qint32 blockTo);

// Writes every block of the store, in ascending FileID and block number. An
// existing file of that name is replaced only by the complete new file; when
// anything fails it stays as it was and the failure is logged. A name that
// is a symbolic link saves into the file the link finally leads to, and the
// link stays.
Status SaveMUO(Patch& patch, const QString& patchFileName);

// The MUO file SaveMUO writes, its records written by writeRecords (cSave
// of each, in the order they go into the file): for a writer that has the
// blocks another way than in a patch. Throws Failure, and leaves the file
// as it was, where anything fails.
void WriteMUO(const QString& patchFileName, const std::function<void(cMUO&)>& writeRecords);
// A record's FileID field: bit 6 set where the kind is not put into verdata.
qint32 MuoFileIdField(int fileId, bool inVerdata);

// The blocks that LoadMUO with the open limits (kOpenLimits) leaves in a
// patch, with their Size and Extra but not their bytes: only the record
// heads are read and the data skipped, so that a listing of a large patch
// reads a fraction of it. Records are refused, skipped and reported as the
// load does them.
class MuoHeads
{
  public:
    qint32 Count(int fileId) const { return m_kinds[size_t(fileId)].Count; }
    // visit(block, entry) for each block of first..last in ascending order;
    // an entry's Offset only tells whether the block has data (1) or not (0).
    template <class Visit> void ForEachPresent(int fileId, qint32 first, qint32 last, Visit visit) const
    {
        const BlockTable& blocks = m_kinds[size_t(fileId)].Blocks;
        const qint32 end = qMin(last, qint32(blocks.size()) - 1);
        for (qint32 block = qMax(first, 0); block <= end; ++block)
            if (blocks[size_t(block)].IsPresent()) visit(block, blocks[size_t(block)]);
    }
    void Store(int fileId, qint32 block, qint32 extra, qint32 size);

  private:
    std::array<PatchBlocks, kFileIdCount> m_kinds;
};
Status ReadMuoHeads(const QString& patchFileName, MuoHeads& heads);
// The same from a device the caller keeps open.
Status ReadMuoHeads(QIODevice* device, MuoHeads& heads);

// As LoadMUO, for a UOP file of version 4 or 5; InVerdata is never touched.
Status LoadUOP(Patch& patch, const QString& patchFileName, quint8 fileIdFrom, quint8 fileIdTo,
               qint32 blockFrom, qint32 blockTo);
Status LoadUOP(Patch& patch, QIODevice* device, quint8 fileIdFrom, quint8 fileIdTo, qint32 blockFrom,
               qint32 blockTo);

} // namespace mPatch
