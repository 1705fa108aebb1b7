#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "core/Progress.h"
#include "pictures/mRadarCol.h"
#include "support/AppTitle.h"
#include "support/Services.h"
#include "support/UserInterface.h"
#include "ui/cWindow.h"
#include "ui/frmExport.h"
#include "ui/frmImport.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>

namespace
{
const QString kMuoFilter = QStringLiteral("MUO Patchfile (*.muo) |*.muo");
} // namespace

// A new, empty patch with the radar colours of the game, as at start-up.
void frmStart::StartNewPatch()
{
    const Status created = m_patch.InitPatch();
    if (!created) ShowMessage(created.reason);
    mWait::Wait_Start(QStringLiteral("Loading radar colors"));
    mRadarCol::LoadRadarCol(m_patch);
    mWait::Wait_Stop();
}

void frmStart::mnuNew_Click()
{
    StartNewPatch();
    mMenu::Pages_Update(*this);
    CurrentPatchFile.clear();
    setWindowTitle(AppTitle() + QStringLiteral(" - New patch"));
}

void frmStart::mnuOpen_Click()
{
    const QString fileName = UI().OpenFile(QStringLiteral("Open MUO Patch"), kMuoFilter, FileIO().exepath);
    if (fileName.isEmpty() || !FileIO().FileExist(fileName)) return;
    StartNewPatch();
    mWait::Wait_Start(QStringLiteral("Loading MUO. Please wait."));
    const mPatch::ImportLimits all = mPatch::kOpenLimits;
    mPatch::LoadMUO(m_patch, fileName, quint8(all.fileIdFrom), quint8(all.fileIdTo), all.blockFrom,
                    all.blockTo);
    mWait::Wait_Stop();
    mMenu::Pages_Update(*this);
    CurrentPatchFile = QFileInfo(fileName).absoluteFilePath();
    ShowPatchFileCaption();
}

void frmStart::mnuSave_Click()
{
    if (CurrentPatchFile.isEmpty()) {
        mnuSaveAs_Click();
        return;
    }
    SaveTo(CurrentPatchFile);
}

void frmStart::mnuSaveAs_Click()
{
    const QString fileName = UI().SaveFile(QStringLiteral("Save MUO Patch"), kMuoFilter, FileIO().exepath);
    if (fileName.isEmpty()) return;
    SaveTo(fileName);
    CurrentPatchFile = QFileInfo(fileName).absoluteFilePath();
    ShowPatchFileCaption();
}

void frmStart::SaveTo(const QString& fileName)
{
    mWait::Wait_Start(QStringLiteral("Saving MUO. Please wait."));
    mPatch::SaveMUO(m_patch, fileName);
    mWait::Wait_Stop();
}

void frmStart::ShowPatchFileCaption()
{
    setWindowTitle(AppTitle() + QStringLiteral(" - ") + QDir::toNativeSeparators(CurrentPatchFile));
}

void frmStart::mnuImport_Click()
{
    frmImport dialog(*this);
    dialog.exec();
}

void frmStart::mnuExport_Click()
{
    frmExport dialog(*this);
    dialog.exec();
}

void frmStart::mnuQuit_Click()
{
    close();
}

// Closing the window ends the patch; not while an operation is using it.
void frmStart::closeEvent(QCloseEvent* event)
{
    if (m_waiting) {
        event->ignore();
        return;
    }
    m_patch.ReleasePatch();
    Window().wSave(this);
    event->accept();
}
