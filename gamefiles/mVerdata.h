#pragma once
// The patch and the game's patch file verdata.mul: importing its entries
// into the patch, and installing the patch as a new verdata.mul.

#include "support/Status.h"

#include <QString>
#include <QStringList>

class Patch;
class QIODevice;

namespace mVerdata
{

// FileIDs 251..255 never take part in an installation.
constexpr int kLastInstalledFileID = 250;

// Stores every entry of the verdata file whose FileID and block number lie
// in the inclusive ranges; a later entry for a key overwrites an earlier
// one. An entry whose block number lies above its kind's MaxBlock is
// reported to the user and skipped, whatever the ranges. Not ok when the
// file is missing or cannot be opened (nothing imported, nothing logged) and
// when loading stopped at a damaged entry (logged; the blocks before it stay).
Status LoadVerdata(Patch& patch, const QString& Filename, quint8 FileIDFrom, quint8 FileIDTo,
                   qint32 BlockFrom, qint32 BlockTo);
// The same from a device the caller keeps open.
Status LoadVerdata(Patch& patch, QIODevice* device, quint8 FileIDFrom, quint8 FileIDTo, qint32 BlockFrom,
                   qint32 BlockTo);

// How a new verdata.mul holds the old file's entries and the patch's blocks.
// Neither writes an entry without data (see NewVerdata).
enum class InstallLayout {
    // Each (FileID, block) once, in FileID and block order: the patch's
    // block where the patch holds it, otherwise the old file's last entry
    // for it. Old entries of no kind (FileIDs without a Name or above 250,
    // blocks outside 0..MaxBlock) follow unchanged in their old order. The
    // game's readers disagree on which of two entries for a block wins, and
    // this way no reader has to choose; the same patch installed twice gives
    // the same file.
    OneEntryPerBlock,
    // Every old entry as it was, then every block of the patch.
    Appended
};

struct InstallOptions {
    InstallLayout layout = InstallLayout::OneEntryPerBlock;
    // Where the folder has no verdata.mul, one is made that holds the patch
    // alone; otherwise that is refused.
    bool create = false;
};

// What an install did, for the summary the user is shown.
struct InstallReport {
    QString file;       // the verdata.mul written (where a link led)
    QString backup;     // the previous verdata.mul; empty where there was none
    QString firstState; // the verdata.mul before the first install into the folder
    bool firstStateMade = false; // by this install
    bool created = false;        // there was no verdata.mul before
    qint64 blocks = 0;           // the patch's blocks written
    qint64 blocksLeftOut = 0;    // the patch's blocks without data
    qint64 oldEntriesLeftOut = 0; // the old file's entries without data
};

// Writes a new verdata.mul into folder (a link there is followed to the
// file it leads to) that holds the existing one's entries and every block of
// the patch (FileIDs 0 to 250) as the layout says. It keeps the file it
// replaces as verdata.bak, replacing an older one, and the file as it was
// before the first install into that folder as verdata.mul.orig, made once
// and never replaced (where there was none, an empty verdata file, which
// the game reads as none). Either that is the outcome and the result is ok
// (report filled in), or verdata.mul and verdata.bak are as they were, a
// message tells the user why, and the result carries it. One exception,
// told in a message: when the previous file can neither become verdata.bak
// nor go back, the new one is installed (ok) and the previous one stays
// verdata.bak.new, which the next install sets aside under a dated name.
// One install at a time writes into a folder; another waits a little, then
// is refused.
Status ExportVerdata(Patch& patch, const QString& folder, const InstallOptions& options = {},
                     InstallReport* report = nullptr);

// What the user is told after an install: the blocks and the file, where
// the previous and the first verdata.mul are kept, and the blocks left out.
QString InstallSummary(const InstallReport& report);
// The part of it about the blocks and entries left out, one sentence each.
QStringList LeftOutNotes(const InstallReport& report);

// Rewrites the verdata file Filename with one entry per block, as the
// compact install does without a patch, and keeps the previous file beside
// it under the backup's name (verdata.mul: verdata.bak) and its first
// state (verdata.mul.orig), with the same safety as an install.
Status CompactVerdata(const QString& Filename);

} // namespace mVerdata
