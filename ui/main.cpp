#include "core/Patch.h"
#include "support/AppTitle.h"
#include "ui/DisplayCheck.h"
#include "ui/QtUserInterface.h"
#include "ui/StartUp.h"
#include "ui/frmStart.h"

#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>

namespace
{

void DefineArguments(QCommandLineParser& arguments)
{
    arguments.setApplicationDescription(AppTitle());
    arguments.addHelpOption();
    arguments.addVersionOption();
    arguments.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("A MUO patch to open, or a game or patch file to import from."),
        QStringLiteral("[file]"));
}

void NameTheProgram()
{
    QCoreApplication::setApplicationName(AppTitle());
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(MENDKIT_VERSION_MAJOR)
                                                .arg(MENDKIT_VERSION_MINOR)
                                                .arg(MENDKIT_VERSION_PATCH));
}

// The help and the version are answered before any window exists, so that
// they need no display: the parser prints them and ends the program. Any
// other arguments, Qt's own options among them (-platform), are left to the
// window's application.
void AnswerWithoutWindow(int& argc, char* argv[])
{
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser arguments;
    DefineArguments(arguments);
    if (!arguments.parse(given) ||
        (!arguments.isSet(QStringLiteral("help")) && !arguments.isSet(QStringLiteral("version"))))
        return;
    QCoreApplication app(argc, argv);
    NameTheProgram();
    arguments.process(app);
}

} // namespace

int main(int argc, char* argv[])
{
    AnswerWithoutWindow(argc, argv);
    DisplayCheck displayCheck;
    QApplication app(argc, argv);
    displayCheck.Passed();
    NameTheProgram();
    QCommandLineParser arguments;
    DefineArguments(arguments);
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
