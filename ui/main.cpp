#include "core/Patch.h"
#include "support/AppTitle.h"
#include "ui/DisplayCheck.h"
#include "ui/QtUserInterface.h"
#include "ui/StartUp.h"
#include "ui/frmStart.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    DisplayCheck displayCheck;
    QApplication app(argc, argv);
    displayCheck.Passed();
    QApplication::setApplicationName(AppTitle());
    QCommandLineParser arguments;
    arguments.setApplicationDescription(AppTitle());
    arguments.addHelpOption();
    arguments.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("A MUO patch to open, or a game or patch file to import from."),
        QStringLiteral("[file]"));
    arguments.process(app);
    QtUserInterface ui;
    InstallUserInterface(&ui);
    CreateProgramServices();

    Patch patch;
    frmStart start(patch);
    ShowWithFirstPatch(start, ui);
    if (!arguments.positionalArguments().isEmpty())
        start.OpenGivenFile(arguments.positionalArguments().first());

    const int result = app.exec();
    ui.SetMainWindow(nullptr);
    patch.ReleasePatch(); // also when the session ends without closing the window
    mPatch::FinishDataFileRemovals();
    return result;
}
