#include "ui/StartUp.h"
#include "core/Patch.h"
#include "support/Services.h"
#include "ui/QtUserInterface.h"
#include "ui/cWindow.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QCoreApplication>

void CreateProgramServices()
{
    const QString folder = WorkingFolder();
    CreateErrorService(folder);
    CreateFileIOService(folder);
    CreateWindowService();
    CreateUOService();
}

void ShowWithFirstPatch(frmStart& start, QtUserInterface& ui)
{
    ui.SetMainWindow(&start);
    start.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    mPatch::RemoveDataFileOnTermination();
    start.StartNewPatch();
    mMenu::Pages_Update(start);
}
