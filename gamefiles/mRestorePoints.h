#pragma once
// What an apply into the game's own files needs to be undone: one restore
// point per apply, kept in the game's folder, numbered upward,
//
//   DIR/mendkit-restore/0001/point.json        what the apply changes, and its state
//   DIR/mendkit-restore/0001/artidx.mul        a file the apply replaces, as it was
//   DIR/mendkit-restore/0001/map0.mul.journal  the old bytes of a file changed in place
//
// A file is kept one of three ways, each the cheapest that brings it back
// byte for byte: its length (a MUL the apply only appends to: cutting it
// back is enough), the file itself (an index or container the apply
// replaces by a rename: a second name of the old file costs nothing), or a
// journal of the bytes it overwrites (a fixed-size MUL changed in place),
// synced before the first byte is overwritten.
//
// point.json is written, and put on disk, only after everything it names is
// kept; from then on the apply may change the game's files. Its state says
// how far it got:
//
//   applying   the apply is under way, or was stopped: the next run puts
//              the files back before it does anything else in the folder
//   done       the apply finished; restore puts the files back
//   restoring  a restore is under way, or was stopped: the next run
//              finishes it
//
// Putting back is the same for all three and can be repeated: cutting a
// file to its length, renaming the kept file over it, writing the old bytes
// again. A point folder without point.json was stopped before the apply
// changed anything and is simply removed. Every restore point holds the
// state before its apply, so restoring them one after the other leads back
// to the folder before the first apply.

#include "support/BufferedWriter.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace mRestorePoints
{

QString PointsFolder(const QString& gameFolder);

class RestorePoint
{
  public:
    // A new, empty point after the folder's latest one; throws Failure.
    static RestorePoint Begin(const QString& gameFolder);

    // Before the apply changes the file (a name in the game's folder): how
    // it will be put back. A temporary file the apply writes beside a file
    // it replaces goes when the point is put back. KeepBytes starts the
    // file's journal with its length now; KeepBytesAt adds the bytes the
    // file holds at position, which the apply is about to overwrite.
    void KeepLength(const QString& name);
    void KeepFile(const QString& name, const QString& temporary);
    void KeepBytes(const QString& name);
    void KeepBytesAt(qint64 position, const char* bytes, qint64 size);

    // Everything kept is on disk, and point.json says "applying": the apply
    // may now change the files.
    void Seal();
    // The apply has finished: point.json says "done", with each file's size
    // and time as the apply left them, so that a restore can tell whether
    // the file was changed since.
    void Finish();
    // An apply that failed puts back what it had changed and removes the
    // point.
    void PutBack();

    QString Folder() const { return m_folder; }

    struct Kept {
        QString name;
        enum class How { Length, File, Bytes } how;
        qint64 length = 0;
        QString temporary;
        // The file's time before the apply: a file cut back or written back
        // gets it again, so that it is as it was in that too.
        qint64 beforeModified = -1;
        qint64 afterSize = -1;
        qint64 afterModified = -1;
    };

  private:
    RestorePoint(const QString& gameFolder, const QString& folder, const QStringList& madeFolders);
    void CloseJournal();

    QString m_gameFolder;
    QString m_folder;
    QStringList m_madeFolders; // whose new entries Begin left for Seal to sync
    QDateTime m_made; // when the apply sealed it, before its first change
    std::vector<Kept> m_kept;
    // The journal being written; each is synced before the next begins.
    std::unique_ptr<QFile> m_journal;
    BufferedWriter m_journalWriter;
};

// Puts the files of every apply or restore that was stopped back as before
// that apply and removes its point; one sentence per point in told. Throws
// Failure when a file cannot be put back.
void PutRightInterrupted(const QString& gameFolder, QStringList& told);

struct Restored {
    bool anything = false;
    QDateTime made; // when the apply that is undone ran
    QStringList files;
};

// Puts back the files of the latest finished apply and removes its point.
// Refused (Failure) where a file was changed since that apply.
Restored RestoreLatest(const QString& gameFolder);

// How many finished applies can be restored, the latest first.
int PointCount(const QString& gameFolder);

} // namespace mRestorePoints
