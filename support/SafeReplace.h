#pragma once
// Replacing a user's file by a new one so that nothing is lost, whatever
// happens: the new file is written under a temporary name, put on disk, and
// renamed over the old one in one step. Every helper file lies in the
// file's own folder (a rename never crosses file systems, and nothing is
// made beside the folder), under a name that fits that folder's file
// system. A name that is a symbolic link stands for the file it leads to:
// that file is replaced, with its lock and its helpers beside it, and the
// link stays.
//
// The helpers of a file F, where S is F's name without ".mul" for a MUL
// (verdata.mul: verdata) and F's whole name for any other file (or a name
// that is only ".mul"), so that no two files share a backup:
//
//   S.tmp       the new file while it is written
//   S.bak       the file as it was before the last replacement
//   S.bak.new   that backup while it is made: a second name of F (a hard
//               link) where the file system has them, a synced copy
//               otherwise; it becomes S.bak only after the new file is F
//   F.orig      the first state: F as it was before the first replacement,
//               made once and never replaced
//   F.orig.new  the first state while it is copied, where no second name
//               can be made
//   F.lock      one writer at a time (WriterLock)
//
// A name too long for a suffix keeps as much of itself as fits, followed by
// "~" and eight hexadecimal digits of a hash of the whole name.
//
// A caller that replaces whole files (the verdata install, compact):
//
//   Replacement replacement(fileName, keeping);
//   if (!replacement.Lock()) refuse with replacement.Refusal();
//   replacement.ClearLeftovers();                // may Fail()
//   write replacement.Files().temporary, complete and synced
//   replacement.TakePermissions();               // may Fail()
//   replacement.PutInPlace();                    // may Fail()
//   replacement.KeepTheNewNames();               // after NewInPlace()
//   on any failure: replacement.Discard()
//
// A caller that writes a new file in one go and keeps no backup (the MUO
// save) uses NewFile, as it would QSaveFile: its temporary name is unique
// and fits the folder's file system where QSaveFile's can be too long.
//
// A caller that changes a file in place (appending to a MUL, overwriting a
// fixed-size file under a journal) still takes the lock and keeps the first
// state, as a copy: KeepFirstState(names, FirstStateAs::Copy). Its journal
// is its own.
//
// Failures inside travel as Failure (Fail()); the calls are meant to run
// inside the caller's FailurePath.

#include "support/WriterLock.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <filesystem>

namespace SafeReplace
{

// The longest name of one file in a folder, in bytes, that the file systems
// in common use take.
constexpr int kLongestName = 255;

struct Names {
    QString file; // the file replaced, links followed
    QString temporary;
    QString backup;
    QString backupNew;
    QString firstState;
    QString firstStateNew;
    QString lock;
};

// A file's name as the system's file functions take it.
std::filesystem::path FileSystemPath(const QString& name);

// The helpers of the file fileName leads to, beside that file.
Names NamesBeside(const QString& fileName);
// Whether a name is one of a helper's kinds (S.tmp, S.bak, S.bak.new,
// F.orig, F.orig.new, F.lock), whatever file it was made beside.
bool IsHelperName(const QString& fileName);

// folder/name + suffix, or, where that name would be longer than
// kLongestName bytes, the shortened name described above.
QString FittingName(const QString& folder, const QString& name, const QString& suffix);

// True when the file carries the name of one of its own helpers, which the
// replacement would delete or replace, or the name that a MUL beside it
// gives its temporary file or backup (verdata.tmp, verdata.bak), which that
// MUL's replacement would, or a name whose helpers are those of such a MUL
// (verdata beside verdata.mul).
bool NamedLikeItsHelpers(const Names& names);

// Renames from to to, replacing to in one step. Empty, or why not.
QString Rename(const QString& from, const QString& to);

// How the first state is kept. A second name costs nothing, but a file that
// is later changed in place changes under it too.
enum class FirstStateAs { SecondName, Copy };

// Keeps names.file as names.firstState unless a first state is kept
// already. Where the file does not exist, absentStandsAs (when not null) is
// written as the first state: bytes that the file's readers take as no file
// at all. True when the first state was made now; the folder is synced
// then, so that the name survives a power cut before anything else changes.
bool KeepFirstState(const Names& names, FirstStateAs how, const QByteArray& absentStandsAs = QByteArray());

// What a replacement keeps of the file it replaces.
struct Keeping {
    bool previous = true;   // S.bak
    bool firstState = true; // F.orig
    // See KeepFirstState.
    QByteArray absentStandsAs;
};

class Replacement
{
  public:
    Replacement(const QString& fileName, const Keeping& keeping);

    const Names& Files() const { return m_names; }

    // Takes the file's lock; false when another run holds it or the place
    // of the lock holds something that is no lock file (a folder, a FIFO),
    // and Refusal() says which.
    bool Lock() { return m_lock.Acquire(); }
    QString Refusal() const { return m_lock.Refusal(); }

    // What a run that was stopped left: its temporary file and unfinished
    // first state go (they are its own only while it holds the lock). An
    // unfinished backup that is still a name of the file goes too; one that
    // is another file holds the file before an earlier replacement and is
    // set aside under a dated name, told in a message.
    void ClearLeftovers();

    // The temporary file takes the permissions of the file it replaces, and
    // its group where the user may give it that.
    void TakePermissions() const;

    // With the temporary file complete and on disk: keeps the first state
    // where none is kept yet, makes the backup, and puts the temporary file
    // in the file's place and the backup in its own. Each rename replaces
    // its target in one step, so the folder always has the file and never
    // loses the previous one. Where the backup cannot take its name, the
    // previous file goes back, unless it cannot (NewInPlace() stays true and
    // it stays S.bak.new, which the next ClearLeftovers sets aside).
    void PutInPlace();

    // True once the new file has the file's name.
    bool NewInPlace() const { return m_newInPlace; }
    // True when this replacement made the first state.
    bool FirstStateMade() const { return m_firstStateMade; }
    // False when there was no file to replace.
    bool HadPrevious() const { return m_hadPrevious; }

    // The renames survive a power cut only once the folder is on disk too.
    // A folder that cannot be synced is logged under proc and told; the
    // replacement still counts as done.
    void KeepTheNewNames(const QString& proc) const;

    // Removes the temporary file, the unfinished backup and a first state
    // made now of a replacement that did not happen.
    void Discard() const;

  private:
    void MakeBackup() const;

    Names m_names;
    Keeping m_keeping;
    WriterLock m_lock;
    bool m_newInPlace = false;
    bool m_firstStateMade = false;
    bool m_hadPrevious = false;
};

// A new file that replaces fileName (its links followed) only on Commit:
// written under a temporary name of its own beside that file, F.XXXXXX
// (fitted as FittingName does), made with O_EXCL so that it never meets
// another file. It takes the permissions of the file it replaces.
//
// A file that the program writes into a folder of its own, as an export
// does, replaces a symbolic link in its place instead of the file the link
// leads to (Links::Replaced); many such files may each be committed
// without a sync (CommitUnsynced) and be put on disk together by one
// SyncNewFiles (support/SyncToDisk.h) where the system has that call.
class NewFile
{
  public:
    enum class Links { Followed, Replaced };

    NewFile() = default;
    ~NewFile() { Cancel(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // False, with ErrorString(), where the temporary file cannot be made or
    // the file it replaces may not be written.
    bool Open(const QString& fileName, QIODevice::OpenMode mode = QIODevice::WriteOnly,
              Links links = Links::Followed);
    bool IsOpen() const { return m_file.isOpen(); }
    QFile& Device() { return m_file; }
    // Puts the bytes on disk and renames the temporary file over the file.
    // False, with the temporary file removed and the file as it was, where
    // that fails.
    bool Commit();
    // As Commit, without waiting for the bytes to reach the disk.
    bool CommitUnsynced();
    // Removes the temporary file; the file stays as it was.
    void Cancel();
    QString ErrorString() const { return m_error; }
    // The file Commit replaces.
    QString Target() const { return m_target; }

  private:
    bool Commit(bool sync);

    QFile m_file;
    QString m_target;
    QString m_error;
};

// Gives to the permissions of from, and its group where the user may give
// it that. Fails with the reason.
void TakePermissions(const QString& from, const QString& to);

} // namespace SafeReplace
