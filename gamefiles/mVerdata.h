#pragma once
// The patch and the game's patch file verdata.mul: importing its entries
// into the patch, and installing the patch as a new verdata.mul.

#include "support/Status.h"

#include <QString>

class Patch;

namespace mVerdata
{

// Stores every entry of the verdata file whose FileID and block number lie
// in the inclusive ranges; a later entry for a key overwrites an earlier
// one. An entry whose block number lies above its kind's MaxBlock is
// reported to the user and skipped, whatever the ranges. Not ok when the
// file is missing or cannot be opened (nothing imported, nothing logged) and
// when loading stopped at a damaged entry (logged; the blocks before it stay).
Status LoadVerdata(Patch& patch, const QString& Filename, quint8 FileIDFrom, quint8 FileIDTo,
                   qint32 BlockFrom, qint32 BlockTo);

// Writes a new verdata.mul into folder (the program's folder when none is
// given) that holds every entry of the existing one followed by every block
// of the patch in FileID and block order (FileIDs 0 to 250), and keeps the
// file it replaces as verdata.bak, replacing an older one. Either that is
// the outcome and the result is ok, or verdata.mul and verdata.bak are as
// they were, a message tells the user why, and the result carries it. One
// exception, told in a message: when the previous file can neither become
// verdata.bak nor go back, the new one is installed (ok) and the previous
// one stays verdata.bak.new, which the next install sets aside under a
// dated name. One install at a time writes into a folder; another waits a
// little, then is refused.
Status ExportVerdata(Patch& patch);
Status ExportVerdata(Patch& patch, const QString& folder);

} // namespace mVerdata
