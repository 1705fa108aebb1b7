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
    // The window goes on the screen before the first patch is begun. Its
    // first picture is the wait display of the radar colours, which paints
    // it whole at once: a picture of the idle window just before would be
    // a flicker, and another full paint.
    start.setUpdatesEnabled(false);
    start.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    start.setUpdatesEnabled(true);
    mPatch::RemoveDataFileOnTermination();
    start.StartNewPatch();
    mMenu::Pages_Update(start);
}
