#pragma once
// Moving blocks between the block store and the patch files: MUO (read and
// written) and UOP (read). A load takes the records whose FileID lies in
// fileIdFrom..fileIdTo and whose block number lies in blockFrom..blockTo
// (inclusive); a block number above its kind's MaxBlock is reported to the
// user and skipped, FileIDs 252..255 are dropped silently, and a key already
// in the store is overwritten. A load stops at the first record it cannot
// take (cut short, FileID without a block table, ...) and logs it; the
// blocks before it stay. Every load ends with a recount of the kinds.

#include "support/Status.h"

#include <QString>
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

// As LoadMUO, for a UOP file of version 4 or 5; InVerdata is never touched.
Status LoadUOP(Patch& patch, const QString& patchFileName, quint8 fileIdFrom, quint8 fileIdTo,
               qint32 blockFrom, qint32 blockTo);
Status LoadUOP(Patch& patch, QIODevice* device, quint8 fileIdFrom, quint8 fileIdTo, qint32 blockFrom,
               qint32 blockTo);

} // namespace mPatch
