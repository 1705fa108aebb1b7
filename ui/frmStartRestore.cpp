// File > Restore Game Files: the window's restore of the game's own files.
#include "gamefiles/mApply.h"
#include "support/UserInterface.h"
#include "ui/frmExport.h"
#include "ui/frmStart.h"

#include <QDir>

// Asks first, then lets mApply::Restore do the work and turns its result into one of three
// messages: failed, nothing to undo, or the files put back.
void frmStart::mnuRestoreGameFiles_Click()
{
    const QString folder = frmExport::LastFolder();
    // Only the question and the messages use this absolute form; Restore gets the folder just as
    // LastFolder gave it.
    const QString shown = QDir::toNativeSeparators(QDir(folder).absolutePath());
    using Answer = UserInterface::Answer;
    const QString question =
        QStringLiteral("Put the files that the last apply into %1 changed back as they were?").arg(shown);
    // No is the default answer, so only a deliberate Yes changes files.
    if (UI().Ask(question, {Answer::Yes, Answer::No}, Answer::No) != Answer::Yes) return;
    const mApply::Restored restored = mApply::Restore(folder);
    // The status is tested before anything, so that a failed restore is not reported as having
    // nothing to restore.
    if (!restored.status)
        ShowFailure(QStringLiteral("The restore in %1 failed: %2").arg(shown, restored.status.reason));
    else if (!restored.anything)
        ShowMessage(QStringLiteral("Nothing to restore in %1: no apply is left to undo.").arg(shown));
    else
        ShowMessage((restored.files.size() == 1 ? QStringLiteral("%1 of %2 is as it was before the apply of %3.")
                                                 : QStringLiteral("%1 of %2 are as they were before the apply of %3."))
                        .arg(restored.files.join(QStringLiteral(", ")), shown,
                             restored.made.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}
