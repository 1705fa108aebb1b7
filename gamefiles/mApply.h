#pragma once
// Applying a patch to the game's own files: every block goes into the file
// the clients read for its kind (a container where the folder has one, else
// the kind's MUL with its index, else its MUL of fixed-size blocks), either
// in place, under a restore point (mRestorePoints), or as complete copies
// of the changed files in another folder, ready to ship.
//
// In place, an apply changes all its files or none: each file is kept in
// the restore point before anything changes, and whatever stops the apply
// (a failure, a kill, a power cut) ends with every file as before it, at
// once or at the start of the next run in that folder. One run at a time
// writes into a folder; the lock is the verdata install's.

#include "support/Status.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

class Patch;

namespace mApply
{

// How a file receives a kind's blocks.
enum class Form { Container, Indexed, Fixed };

// A file an apply changes, by its name in the game's folder.
struct PlannedFile {
    int fileId = 0;
    Form form = Form::Indexed;
    QStringList files; // the MUL and its index, or the one file
    qint64 blocks = 0;
};

// What the apply of patch into gameFolder would change; not ok (with the
// reason) where a kind of the patch has no file there.
Status Plan(const Patch& patch, const QString& gameFolder, std::vector<PlannedFile>& planned);

struct Outcome {
    Status status;
    qint64 blocks = 0;
    QStringList files;    // the files written, by name
    QStringList notes;    // what the writers tell of what they wrote
    QStringList findings; // what a check of the files written found (mGameVerify)
};

// outFolder empty: in place. Not ok, with every file as it was, when the
// patch cannot be applied or writing fails.
Outcome Apply(Patch& patch, const QString& gameFolder, const QString& outFolder = QString());

struct Restored {
    Status status;
    bool anything = false; // false: no apply left to undo
    QDateTime made;
    QStringList files;
};

// Puts back the files of the latest apply into gameFolder.
Restored Restore(const QString& gameFolder);

} // namespace mApply
