#include "cli/CliInterface.h"
#include "cli/Commands.h"
#include "core/FileTypes.h"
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
    RegisterStandardFileTypes();
    mPatch::RemoveDataFileOnTermination();
    mPatch::InitPatch();
    const int code = RunCli(QCoreApplication::arguments());
    mPatch::ReleasePatch();
    return code;
}
