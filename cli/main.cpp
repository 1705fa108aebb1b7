/*
 * Sets up the application name, the user interface and the services before RunCli, whose help
 * texts already need the services' working folder.
 */
#include "cli/CliInterface.h"
#include "cli/Usage.h"
#include "core/Patch.h"
#include "support/AppTitle.h"
#include "support/Services.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(AppTitle());
    CliInterface ui;
    InstallUserInterface(&ui);
    CreateServices(WorkingFolder());
    mPatch::RemoveDataFileOnTermination();
    return RunCli(QCoreApplication::arguments());
}
