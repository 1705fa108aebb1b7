// The window's fixed costs, one run per process (bench/run_window.sh):
//
//   bench_startup window        start-up as the program's main does it, up to the first idle moment
//   bench_startup trivial       a plain QMainWindow shown, up to the first idle moment
//   bench_startup label         the same with one line of text in it: what any window that
//                               shows text pays (the font database, a font, its glyphs)
//   bench_startup open FILE     start-up, then Open of the MUO FILE twice: the second Open replaces a
//                               patch as large, whose data file goes; that Open is timed
//   bench_startup loadmuo FILE  LoadMUO of FILE into a new patch, timed
//
// It prints seconds= of the timed part: from main() to idle for window and
// trivial, the operation alone for open and loadmuo. Run it with
// QT_QPA_PLATFORM=offscreen.
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "support/AppTitle.h"
#include "support/Services.h"
#include "ui/QtUserInterface.h"
#include "ui/StartUp.h"
#include "ui/cWindow.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

namespace
{

// Open's file dialog answers with the file; any message means the run is
// not clean.
class BenchInterface : public QtUserInterface
{
  public:
    void ShowMessage(const QString& text) override { Tell(text, MessageKind::Information); }
    void Tell(const QString& text, MessageKind) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++messages;
    }
    QString OpenFile(const QString&, const QString&, const QString&) override { return file; }

    QString file;
    int messages = 0;
};

void Report(qint64 nanoseconds)
{
    std::printf("seconds=%.4f\n", nanoseconds / 1e9);
}

// Reports the time from start when the event loop is first idle, and ends.
int RunToIdle(QApplication& app, const QElapsedTimer& start)
{
    QTimer::singleShot(0, &app, [&] {
        Report(start.nsecsElapsed());
        QCoreApplication::quit();
    });
    return app.exec();
}

int Trivial(QApplication& app, const QElapsedTimer& start, bool withText)
{
    QMainWindow window;
    if (withText) window.setCentralWidget(new QLabel(QStringLiteral("Tidewater Patching Tool")));
    window.show();
    return RunToIdle(app, start);
}

int Window(QApplication& app, const QElapsedTimer& timer, const QString& mode, const QString& file)
{
    BenchInterface ui;
    InstallUserInterface(&ui);
    CreateProgramServices();
    Patch patch;
    frmStart start(patch);
    ShowWithFirstPatch(start, ui);
    int result = 0;
    if (mode == QLatin1String("window")) {
        result = RunToIdle(app, timer);
    } else {
        ui.file = file;
        start.mnuOpen_Click();
        QElapsedTimer open;
        open.start();
        start.mnuOpen_Click();
        Report(open.nsecsElapsed());
        if (start.CurrentPatchFile.isEmpty()) result = 1;
    }
    ui.SetMainWindow(nullptr);
    patch.ReleasePatch();
    InstallUserInterface(nullptr);
    return result != 0 || ui.messages != 0;
}

int LoadAlone(const QString& file)
{
    CreateServices(WorkingFolder());
    Patch patch;
    if (!patch.InitPatch()) return 1;
    QElapsedTimer timer;
    timer.start();
    const bool loaded = bool(mPatch::LoadMUO(patch, file, 0, 255, 0, 400000));
    Report(timer.nsecsElapsed());
    return loaded ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer timer;
    timer.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle());
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == QLatin1String("trivial") || mode == QLatin1String("label"))
        return Trivial(app, timer, mode == QLatin1String("label"));
    if (mode == QLatin1String("window") || (mode == QLatin1String("open") && !file.isEmpty()))
        return Window(app, timer, mode, file);
    if (mode == QLatin1String("loadmuo") && !file.isEmpty()) return LoadAlone(file);
    std::fprintf(stderr, "usage: bench_startup window | trivial | label | open FILE | loadmuo FILE\n");
    return 2;
}
