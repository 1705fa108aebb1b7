/*
 * Starts the program: the user interface and services come first, then the start window, then the
 * empty patch, and the event loop runs until the session ends.
 */
#include "core/Patch.h"
#include "support/AppTitle.h"
#include "support/Services.h"
#include "ui/QtUserInterface.h"
#include "ui/cWindow.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle());
    QtUserInterface ui;
    InstallUserInterface(&ui);

    const QString folder = WorkingFolder();
    CreateErrorService(folder);
    CreateFileIOService(folder);
    CreateWindowService();
    CreateUOService();

    frmStart start;
    start.show();
    // Lets the start window appear before the patch is set up, as the event loop is not running
    // yet.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    mPatch::RemoveDataFileOnTermination();
    mPatch::InitPatch();
    mMenu::Pages_Update();

    const int result = app.exec();
    mPatch::ReleasePatch(); // also when the session ends without closing the window
    return result;
}
