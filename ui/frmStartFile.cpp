#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "core/Progress.h"
#include "pictures/mRadarCol.h"
#include "support/AppTitle.h"
#include "support/Counts.h"
#include "support/Services.h"
#include "support/UserInterface.h"
#include "ui/RecentPlaces.h"
#include "ui/cWindow.h"
#include "ui/frmExport.h"
#include "ui/frmGameFolder.h"
#include "ui/frmImport.h"
#include "ui/frmImportDifference.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

namespace
{

const QString kMuoFilter = QStringLiteral("MUO Patchfile (*.muo) |*.muo");
const QString kOpenTitle = QStringLiteral("Open MUO Patch");
using Answer = UserInterface::Answer;

QString Shown(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

} // namespace

// The game's folder is read again for every new or opened patch, so that a
// folder set since counts; the radar colours come from there. Without them
// the status bar says why the map is drawn black.
void frmStart::LoadRadarColors(Patch& patch)
{
    CreateUOService();
    mWait::Wait_Start(QStringLiteral("Loading radar colors"));
    const Status loaded = mRadarCol::LoadRadarCol(patch);
    mWait::Wait_Stop();
    m_radarColorsNote =
        loaded ? QString()
               : QStringLiteral("No map colours: %1 (File > Game Folder).").arg(loaded.reason);
}

void frmStart::ShowRadarColorsNote()
{
    if (!m_radarColorsNote.isEmpty()) sbStart->showMessage(m_radarColorsNote);
}

// A new, empty patch with the radar colours of the game, as at start-up.
void frmStart::StartNewPatch()
{
    const Status created = m_patch.InitPatch();
    if (!created) ShowFailure(created.reason);
    LoadRadarColors(m_patch);
    MarkSaved(true);
    ShowRadarColorsNote();
}

void frmStart::mnuNew_Click()
{
    if (!MaySetPatchAside()) return;
    StartNewPatch();
    mMenu::Pages_Update(*this);
    CurrentPatchFile.clear();
    ShowCaption();
}

void frmStart::mnuOpen_Click()
{
    if (!MaySetPatchAside()) return;
    const QString fileName = RecentPlaces::OpenFile(kOpenTitle, kMuoFilter);
    if (fileName.isEmpty() || !FileIO().FileExist(fileName)) return;
    OpenPatchFile(QFileInfo(fileName).absoluteFilePath());
}

void frmStart::OpenPatch(const QString& fileName)
{
    if (!MaySetPatchAside()) return;
    OpenPatchFile(QFileInfo(fileName).absoluteFilePath());
}

// The file is read into a patch of its own, which becomes the window's
// patch only when it loaded (or the user keeps what could be read, as a
// patch without a file): a failed Open leaves the patch, its file and the
// caption as they were, and Save can never write over a damaged file.
void frmStart::OpenPatchFile(const QString& fileName)
{
    Patch loaded(m_patch.DataFileFolder());
    const Status created = loaded.InitPatch();
    if (!created) {
        ShowFailure(created.reason);
        return;
    }
    mWait::Wait_Start(QStringLiteral("Loading MUO. Please wait."));
    const mPatch::ImportLimits all = mPatch::kOpenLimits;
    const Status read = mPatch::LoadMUO(loaded, fileName, quint8(all.fileIdFrom), quint8(all.fileIdTo),
                                        all.blockFrom, all.blockTo);
    mWait::Wait_Stop();
    if (!read && !QFileInfo::exists(fileName)) RecentPlaces::ForgetPatch(fileName);
    if (!read && !KeepPartOf(fileName, read, loaded)) return;
    LoadRadarColors(loaded);
    // The old data file, as large as the patch was, goes behind the user's
    // back.
    m_patch.Adopt(loaded, Patch::Removal::Behind);
    mMenu::Pages_Update(*this);
    if (read) RecentPlaces::AddPatch(fileName);
    CurrentPatchFile = read ? fileName : QString();
    ShowCaption();
    MarkSaved(bool(read));
    ShowRadarColorsNote();
}

// True when the user keeps the blocks read before the failure.
bool frmStart::KeepPartOf(const QString& fileName, const Status& failure, const Patch& loaded)
{
    if (!failure.logged)
        Error().Log(failure.operation, Shown(fileName) + QStringLiteral(": ") + failure.reason);
    const qint64 blocks = loaded.PresentBlocks();
    if (blocks == 0) {
        ShowFailure(QStringLiteral("%1 cannot be opened: %2.\r\nYour patch is unchanged.")
                        .arg(Shown(fileName), failure.reason));
        return false;
    }
    const QString question =
        QStringLiteral("%1 could be read only in part: %2.\r\n%3 could be read.\r\n\r\nKeep them as a new "
                       "patch without a file name? Otherwise your patch stays as it is.")
            .arg(Shown(fileName), failure.reason, BlockCount(blocks));
    return UI().Ask(question, {Answer::Yes, Answer::No}, Answer::Yes) == Answer::Yes;
}

void frmStart::mnuSave_Click()
{
    SavePatch();
}

void frmStart::mnuSaveAs_Click()
{
    SavePatchAs();
}

bool frmStart::SavePatch()
{
    return CurrentPatchFile.isEmpty() ? SavePatchAs() : SaveTo(CurrentPatchFile);
}

// The caption and the patch's file change only when the file was written.
bool frmStart::SavePatchAs()
{
    const QString fileName = RecentPlaces::SaveFile(QStringLiteral("Save MUO Patch"), kMuoFilter);
    if (fileName.isEmpty() || !SaveTo(fileName)) return false;
    CurrentPatchFile = QFileInfo(fileName).absoluteFilePath();
    RecentPlaces::AddPatch(CurrentPatchFile);
    RecentPlaces::RememberFolderOf(kOpenTitle, CurrentPatchFile); // Open starts where it was saved
    ShowCaption();
    return true;
}

// SaveMUO replaces a file only by the complete new one, so a failed save
// leaves a file that was there as it was.
bool frmStart::SaveTo(const QString& fileName)
{
    const bool existed = QFileInfo::exists(fileName);
    mWait::Wait_Start(QStringLiteral("Saving MUO. Please wait."));
    const Status saved = mPatch::SaveMUO(m_patch, fileName);
    mWait::Wait_Stop();
    if (!saved) {
        ShowFailure(QStringLiteral("The patch cannot be saved to %1: %2.\r\n%3")
                        .arg(Shown(fileName), saved.reason,
                             existed ? QStringLiteral("The file is unchanged.")
                                     : QStringLiteral("No file was written.")));
        return false;
    }
    MarkSaved(true);
    return true;
}

// Before New, Open and closing: a patch with unsaved changes is saved,
// given up or kept, as the user answers.
bool frmStart::MaySetPatchAside()
{
    if (!isWindowModified()) return true;
    const QString name =
        CurrentPatchFile.isEmpty() ? QStringLiteral("the new patch") : Shown(CurrentPatchFile);
    switch (UI().Ask(QStringLiteral("Save changes to %1?").arg(name),
                     {Answer::Save, Answer::Discard, Answer::Cancel}, Answer::Save)) {
    case Answer::Save:
        return SavePatch();
    case Answer::Discard:
        return true;
    default:
        return false;
    }
}

void frmStart::ShowCaption()
{
    const QString file = CurrentPatchFile.isEmpty() ? QStringLiteral("New patch") : Shown(CurrentPatchFile);
    setWindowTitle(AppTitle() + QStringLiteral(" - ") + file + QStringLiteral("[*]"));
}

void frmStart::mnuImport_Click()
{
    frmImport dialog(*this);
    dialog.exec();
}

void frmStart::mnuImportDifference_Click()
{
    frmImportDifference dialog(*this);
    dialog.exec();
}

void frmStart::mnuExport_Click()
{
    frmExport dialog(*this);
    dialog.exec();
}

// A folder chosen counts at once: the radar colours and the pictures follow.
void frmStart::mnuGameFolder_Click()
{
    frmGameFolder dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    LoadRadarColors(m_patch);
    mMenu::Pictures_Update(*this);
    if (m_radarColorsNote.isEmpty())
        sbStart->showMessage(QStringLiteral("The game's folder is %1.").arg(Shown(UO().UO2DPath)));
    ShowRadarColorsNote();
}

void frmStart::mnuQuit_Click()
{
    close();
}

// Closing the window ends the patch; not while an operation is using it,
// and not before the user has decided about unsaved changes.
void frmStart::closeEvent(QCloseEvent* event)
{
    if (m_waiting || !MaySetPatchAside()) {
        event->ignore();
        return;
    }
    m_patch.ReleasePatch();
    Window().wSave(this);
    event->accept();
}
