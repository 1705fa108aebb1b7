#pragma once
// What the writers of the game's files share: where an apply writes (into
// the game's folder, under a restore point, or into another folder that
// receives complete copies of the files that change), and the few file
// chores every form needs.
//
// A writer works in three steps, so that nothing is changed before
// everything is known to fit and everything needed to undo it is on disk:
//
//   Check     reads what it needs and refuses (Failure) what cannot be
//             written; changes nothing
//   Prepare   in place only: keeps in the restore point how each of its
//             files is put back
//   Write     writes; each file it replaces (all of them, in another folder)
//             under a temporary name that is renamed into place once it is
//             complete and on disk. The caller puts the folder's new names
//             on disk once all writers are done.

#include "gamefiles/mGameVerify.h"

#include <QFile>
#include <QString>
#include <QStringList>

class BufferedWriter;
class Patch;

namespace mRestorePoints
{
class RestorePoint;
}

namespace mApplyFiles
{

struct Place {
    QString gameFolder;
    QString outFolder; // empty: the game's files are changed in place

    bool InPlace() const { return outFolder.isEmpty(); }
    // Where a file of the game's folder is written. In place, a name that
    // is a symbolic link stands for the file it leads to: that file is
    // written, and the link stays.
    QString Target(const QString& name) const;
    // The name of the temporary file written beside Target(name).
    QString TemporaryName(const QString& name) const;
};

class FileWriter
{
  public:
    virtual ~FileWriter() = default;
    virtual void Check() = 0;
    virtual void Prepare(mRestorePoints::RestorePoint& point) = 0;
    virtual void Write() = 0;
    // The names of the files it writes, in the game's folder.
    virtual QStringList Files() const = 0;
    // How many blocks of the patch it writes.
    virtual qint64 Blocks() const = 0;
    // What the user is told of what it writes beside the count, a line each
    // ("file: what"); known after Check.
    virtual QStringList Notes() const { return {}; }
    // What the check of the files written may take from the writer instead
    // of working it out again (a container's entries matched to blocks);
    // known after Write. An empty file name: nothing.
    virtual mGameVerify::KnownEntries Known() const { return {}; }
};

// The temporary name a new file takes beside target while it is written.
QString TemporaryFor(const QString& target);

// Opens an existing file for writing in place, unbuffered; Failure with
// the reason where it may not be written (read-only, held by another
// program).
void OpenForUpdate(QFile& file);
// Creates target's temporary file, empty, unbuffered, with target's
// permissions where target exists (else source's).
void CreateTemporary(QFile& file, const QString& target, const QString& source);
// All of source from its start on through the writer, in large page-aligned
// pieces where the system allows (KernelCopy::CopyThrough).
void CopyWhole(QFile& source, BufferedWriter& writer);
// Flushes the writer's last bytes into file and leaves it (the file stays
// open, for a sync later); Failure with the reason.
void FlushAndLeave(BufferedWriter& writer, QFile& file);
// Syncs and closes; Failure with the reason.
void SyncAndClose(QFile& file);
// Renames the complete temporary file over target.
void PutInPlace(const QString& temporary, const QString& target);
// After renames: the folder's names on disk.
void SyncFolderOrFail(const QString& folder);

[[noreturn]] void WriteFailed(const QFile& file, const QString& reason);
// Writes the bytes at position; Failure with the reason.
void WriteAt(QFile& file, qint64 position, const char* bytes, qint64 size);

// The steps of an apply and a restore, by name ("sealed", "appended
// art.mul", ...). Tests stop a run at one to see what a kill there leaves.
using StepHook = void (*)(const QString& step);
void SetStepHook(StepHook hook);
void Reached(const QString& step);

} // namespace mApplyFiles
