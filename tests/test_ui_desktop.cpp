/*
 * Tests how the window program deals with the desktop: command line, missing display, dropped
 * files, recent patches and the folders its dialogs start in. Some tests run a copy of the real
 * program as a process with a controlled environment and judge its output, exit code or settings
 * file. The others build frmStart or call RecentPlaces in this process with a TestPatch, whose ui
 * hands out queued answers and records messages, questions and file dialogs. Answers therefore
 * have to be queued before the action that asks for them. The stored settings are cleared before
 * each test, so one test's recent patches do not reach the next.
 */
#include "TestSupport.h"
#include "core/Patch.h"
#include "support/AppTitle.h"
#include "support/Services.h"
#include "ui/RecentPlaces.h"
#include "ui/frmImport.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace
{

// A copy of the window program in a temporary folder, which it keeps its log in.
QString WindowProgram()
{
    // Made on the first call and shared by the later runs; being static, it lasts until the test
    // program exits.
    static const ProgramCopy copy(QStringLiteral(MENDKIT_WINDOW));
    return copy.Program();
}

// The window program run with the variables (NAME=VALUE) set and
// QT_QPA_PLATFORM unset otherwise, in an empty folder of its own.
ProcessRun RunWindowProgram(const QStringList& variables, const QStringList& arguments)
{
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tests themselves may run with this variable set, and the child would inherit it and not
    // look for a display. It is removed before the loop, so that a caller can still set it.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The text is split at the first equals sign only. "QT_QPA_PLATFORM=none-such" sets that
    // variable to "none-such", while "DISPLAY=" sets DISPLAY to an empty value instead of removing
    // it.
    for (const QString& variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    // Inserted after the caller's variables, so the child's settings go to the temporary folder
    // whatever they contain. The folder is removed on return, by which time FinishProcess has
    // dealt with the program.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.start(WindowProgram(), arguments);
    return FinishProcess(program, 20000);
}

using Answer = UserInterface::Answer;

// Drags the file onto the window and drops it there; false when the window
// refused the drag.
bool Drop(frmStart& window, const QString& fileName)
{
    // Both events hold just a pointer to this data, so it has to outlive them. sendEvent delivers
    // directly and returns after the handler has run.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(fileName)});
    const QPoint place(20, 20);
    QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that isAccepted() is true only if a handler of the window accepted the
    // drag.
    enter.ignore();
    QCoreApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

// What the import dialog showed when it opened: the source and both files.
struct ImportShown {
    QString source, data, index;
};

// Reads the import dialog as soon as it opens, and closes it.
void ReadNextImportDialog(QObject* context, ImportShown& shown)
{
    // The dialog is modal and holds up the code that opened it, so a timer reads it from within
    // the event loop. The timer belongs to the context and goes with it; shown is captured by
    // reference and has to live until the dialog has been read.
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, &shown] {
        // The cast gives null both when no modal widget is open and when it is some other dialog;
        // in either case the timer simply tries again.
        auto* dialog = qobject_cast<frmImport*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // The fields are copied before reject(), which ends the dialog. All three are set in one
        // assignment, so a caller that sees the source can read the files too.
        shown = {dialog->cboMULType->currentText(), dialog->txtMUL->text(), dialog->txtIDX->text()};
        dialog->reject();
        // This runs inside the timer's own signal, so the timer is deleted later, from the event
        // loop, and not on the spot.
        poll->deleteLater();
    });
    poll->start(10);
}

QStringList RecentEntries(frmStart& window)
{
    // The menu is not popped up here, so the signal it sends before opening is emitted by hand.
    // The entries are then those a user opening the menu would find, and the menu's actions match
    // the returned list.
    emit window.mnuRecent->aboutToShow();
    QStringList entries;
    for (const QAction* item : window.mnuRecent->actions())
        entries << item->text();
    return entries;
}

} // namespace

class DesktopTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    void initTestCase() { IsolateSettings(m_settings); }
    // QtTest calls this before each test function and each data row, so every row starts without
    // stored settings.
    void init() { QSettings(AppTitle(), QString()).clear(); }

    // The program itself, given a patch by a relative name, opens it: the
    // patch then heads its list of recent patches.
    void fileGivenOnTheCommandLineIsOpened()
    {
        QTemporaryDir folder;
        QVERIFY(WriteBytes(folder.filePath(QStringLiteral("given.muo")), MuoBytes({{FileId::Art, 1, "a"}})));
        // The child gets its own folder for settings and temporary files, and a WINEPREFIX that
        // does not exist, so none of these comes from the account running the tests.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path());
        environment.insert(QStringLiteral("TMPDIR"), folder.path());
        environment.insert(QStringLiteral("WINEPREFIX"), folder.filePath(QStringLiteral("no-wine")));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder.path());
        program.start(WindowProgram(), {QStringLiteral("given.muo")});
        QVERIFY(program.waitForStarted());
        // With XDG_CONFIG_HOME set to the folder, QSettings keeps the settings of an organization
        // without an application name in a file called after the organization, here the title.
        const QString settings = folder.filePath(AppTitle() + QStringLiteral(".conf"));
        const QString given = QFileInfo(folder.filePath(QStringLiteral("given.muo"))).absoluteFilePath();
        QElapsedTimer clock;
        clock.start();
        QStringList recent;
        // The program gives no other sign that the patch is open, so its settings file is polled.
        // The wait ends at the first entry, after 20 seconds, or when the program stops; in the
        // last two cases the list may still be empty and the comparison below fails.
        while (recent.isEmpty() && clock.elapsed() < 20000 && program.state() == QProcess::Running) {
            QTest::qWait(100);
            recent = QSettings(settings, QSettings::IniFormat)
                         .value(QStringLiteral("Recent/Patches"))
                         .toStringList();
        }
        program.terminate();
        QVERIFY(FinishProcess(program, 10000).finished);
        // The argument was relative to the working directory, yet the list has to hold the
        // absolute path, and nothing else.
        QCOMPARE(recent, QStringList{given});
    }

    // Without a display the program says so in one line and exits with 1,
    // not with Qt's abort.
    void withoutDisplayTheProgramSaysSo_data()
    {
        QTest::addColumn<QStringList>("variables"); // NAME=VALUE; QT_QPA_PLATFORM is unset otherwise
        QTest::addColumn<QString>("reason");
        QTest::newRow("no display") << QStringList{"DISPLAY=", "WAYLAND_DISPLAY="}
                                    << "neither DISPLAY nor WAYLAND_DISPLAY is set";
        QTest::newRow("unreachable display") << QStringList{"DISPLAY=:9731", "WAYLAND_DISPLAY="}
                                             << "the display \":9731\" (DISPLAY) cannot be opened";
        QTest::newRow("unknown platform") << QStringList{"QT_QPA_PLATFORM=none-such"}
                                          << "the platform \"none-such\" that QT_QPA_PLATFORM names";
    }

    void withoutDisplayTheProgramSaysSo()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, reason);
        const ProcessRun run = RunWindowProgram(variables, {});
        QCOMPARE(run.code, 1);
        // Only the start of the message is compared, so any advice after the reason can change
        // freely; the count below still holds it to a single line.
        QVERIFY2(run.err.startsWith(QStringLiteral("mendkit: the window needs a display, and ") + reason),
                 qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    }

    // The help and the version need no display.
    void helpAndVersionWithoutDisplay_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("start");
        QTest::newRow("--help") << "--help" << "Usage: ";
        QTest::newRow("-h") << "-h" << "Usage: ";
        // The title has to be followed by a space; the version number after it is not compared.
        QTest::newRow("--version") << "--version" << AppTitle() + " ";
    }

    void helpAndVersionWithoutDisplay()
    {
        QFETCH(QString, argument);
        QFETCH(QString, start);
        // Both variables are set but empty, the same state as in the "no display" row above, where
        // a run without arguments exits with 1.
        const ProcessRun run = RunWindowProgram({"DISPLAY=", "WAYLAND_DISPLAY="}, {argument});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.startsWith(start), qPrintable(run.out));
    }

    // A name on the command line that is no file is refused with the true
    // reason, on the screen and in the log.
    void givenNameThatIsNoFileIsNamedWhy_data()
    {
        // Says what is created under the given name; an empty text creates nothing.
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << "folder" << "a folder, not a file";
        QTest::newRow("named pipe") << "fifo" << "a named pipe (FIFO), not a file";
        QTest::newRow("loop of links") << "loop" << "a loop of symbolic links";
        QTest::newRow("nothing") << "" << "no such file";
    }

    void givenNameThatIsNoFileIsNamedWhy()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs and symbolic links need a POSIX system");
#else
        QFETCH(QString, made);
        QFETCH(QString, reason);
        TestPatch patch;
        frmStart window(patch.store);
        const QString name = patch.Path(QStringLiteral("given.muo"));
        if (made == "folder") QVERIFY(QDir().mkdir(name));
        if (made == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0644), 0);
        // The given name links to other.muo and other.muo links back to it, so following either
        // one reaches no file. The first link can be made while its target does not exist yet.
        if (made == "loop") {
            QVERIFY(QFile::link(patch.Path(QStringLiteral("other.muo")), name));
            QVERIFY(QFile::link(name, patch.Path(QStringLiteral("other.muo"))));
        }
        window.OpenGivenFile(name);
        // The whole list is compared, so the refusal has to be told in exactly one message.
        QCOMPARE(patch.ui.messages,
                 QStringList{name + " cannot be opened: " + reason + ".\r\nYour patch is unchanged."});
        QCOMPARE(patch.ui.kinds.last(), UserInterface::MessageKind::Failure);
        // The log line ends with the same reason but without the full stop of the message.
        QVERIFY2(patch.LogLines().last().endsWith(name + ": " + reason), qPrintable(patch.LogLines().last()));
#endif
    }

    // A patch dropped on the window is opened after the question about
    // unsaved changes; a game file opens the import dialog with it.
    // A file that is no picture, dropped on a row or chosen for Replace from
    // picture, is told as a failure and leaves the block as it was.
    void replacingABlockByNoPictureIsAFailure()
    {
        TestPatch test;
        test.store.StoreBlock(FileId::Art, 1, 0, "art", 3);
        // The name ends like a picture's while the content is plain text, so the refusal has to
        // come from reading the file.
        test.WriteFile("notes.png", "no picture");
        frmStart window(test.store);
        mMenu::ReplaceBlockFromFile(window, FileId::Art, 1, test.Path("notes.png"));
        QCOMPARE(test.ui.kinds, QList<UserInterface::MessageKind>{UserInterface::MessageKind::Failure});
        QVERIFY2(test.ui.messages[0].contains("cannot be replaced: "), qPrintable(test.ui.messages[0]));
        QByteArray bytes;
        QVERIFY(test.store.ReadBlock(FileId::Art, 1, bytes));
        QCOMPARE(bytes, QByteArray("art"));
    }

    void droppedPatchIsOpened()
    {
        TestPatch patch;
        frmStart window(patch.store);
        patch.WriteFile(QStringLiteral("dropped.muo"), MuoBytes({{FileId::Gumps, 9, "gump"}}));
        patch.store.StoreBlock(FileId::Art, 1, 0, "a", 1);
        patch.store.Recount(FileId::Art, FileId::Art);
        // The question about unsaved changes depends on this state; the stored block has to have
        // marked the window as modified.
        QVERIFY(window.isWindowModified());
        // One answer for each drop: the first is cancelled and must leave Art block 1 in place,
        // the second discards it and lets the patch open.
        patch.ui.answers << Answer::Cancel << Answer::Discard;
        QVERIFY(Drop(window, patch.Path(QStringLiteral("dropped.muo"))));
        // The drop can be accepted before the question is asked, so the check keeps the event loop
        // running until the question has come.
        QTRY_COMPARE(patch.ui.questions.size(), 1);
        QCOMPARE(PresentBlocks(patch.store, FileId::Art), QList<qint32>{1});
        QVERIFY(Drop(window, patch.Path(QStringLiteral("dropped.muo"))));
        QTRY_COMPARE(window.CurrentPatchFile,
                     QFileInfo(patch.Path(QStringLiteral("dropped.muo"))).absoluteFilePath());
        QCOMPARE(PresentBlocks(patch.store, FileId::Gumps), QList<qint32>{9});
        QVERIFY(!Drop(window, patch.Path(QStringLiteral("notes.txt"))));
    }

    void droppedGameFileOpensTheImport_data()
    {
        QTest::addColumn<QStringList>("files"); // the first is dropped
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("index");
        QTest::newRow("a kind's data file") << QStringList{"art.mul", "artidx.mul"} << "Art (4)"
                                            << "art.mul"
                                            << "artidx.mul";
        // The index file is the one dropped here, yet it has to end up in the index field, with
        // the data file found beside it despite the different case.
        QTest::newRow("its index file, names in any case")
            << QStringList{"GUMPIDX.MUL", "Gumpart.mul"} << "Gumps (12)"
            << "Gumpart.mul"
            << "GUMPIDX.MUL";
        // staidx0.mul is there as a wrong candidate: the digit in statics1.mul has to lead to
        // staidx1.mul.
        QTest::newRow("a numbered map's statics")
            << QStringList{"statics1.mul", "staidx0.mul", "staidx1.mul"} << "Statics (2)"
            << "statics1.mul"
            << "staidx1.mul";
        QTest::newRow("no index beside it") << QStringList{"anim2.mul"} << "Anim (6)"
                                            << "anim2.mul"
                                            << "";
        QTest::newRow("a kind without index") << QStringList{"map0.mul"} << "Map (0)"
                                              << "map0.mul"
                                              << "";
        QTest::newRow("verdata") << QStringList{"Verdata.mul"} << "Verdata (Verdata.mul)"
                                 << "Verdata.mul"
                                 << "";
        QTest::newRow("a UOP patch") << QStringList{"fix.uop"} << "UOP Patchfile (*.UOP)"
                                     << "fix.uop"
                                     << "";
    }

    void droppedGameFileOpensTheImport()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, source);
        QFETCH(QString, data);
        QFETCH(QString, index);
        TestPatch patch;
        frmStart window(patch.store);
        // Every file gets the same one-byte content, so the expected source can follow only from
        // the names.
        for (const QString& file : files)
            patch.WriteFile(file, "x");
        ImportShown shown;
        // Has to start before the drop: once the modal dialog is open, the timer is what reads and
        // closes it.
        ReadNextImportDialog(&window, shown);
        QVERIFY(Drop(window, patch.Path(files.first())));
        QTRY_COMPARE(shown.source, source);
        QCOMPARE(shown.data, QFileInfo(patch.Path(data)).absoluteFilePath());
        // A row without an index expects an empty field, so the empty text is compared as it is
        // and not turned into a path.
        QCOMPARE(shown.index, index.isEmpty() ? QString() : QFileInfo(patch.Path(index)).absoluteFilePath());
    }

    // The list survives the window, holds the latest eight, and keeps a
    // patch that has gone until the user tries it.
    void recentPatchesAcrossARestart()
    {
        TestPatch patch;
        const auto path = [&](int n) {
            return QFileInfo(patch.Path(QStringLiteral("p%1.muo").arg(n))).absoluteFilePath();
        };
        {
            // The window's scope ends before the second window is made, so the list has to come
            // back from what was stored and not from the window.
            frmStart window(patch.store);
            QCOMPARE(RecentEntries(window), QStringList{"No patches yet"});
            // Nine saves into a list of eight push out p1, leaving 9 down to 2. Opening p3
            // afterwards moves it to the top without adding an entry, which gives 3, 9, 8, 7, 6,
            // 5, 4, 2.
            for (int n = 1; n <= 9; ++n) {
                patch.ui.fileAnswers << path(n);
                window.mnuSaveAs_Click();
            }
            window.OpenPatch(path(3));
        }
        frmStart window(patch.store);
        QStringList expected{"&1 " + QDir::toNativeSeparators(path(3))};
        // The number comes from the length so far: p9 is added when one entry is there and becomes
        // "&2", and p2, the last, becomes "&8".
        for (int n : {9, 8, 7, 6, 5, 4, 2})
            expected << QStringLiteral("&%1 ").arg(expected.size() + 1) + QDir::toNativeSeparators(path(n));
        QCOMPARE(RecentEntries(window), expected);

        QFile::remove(path(9));
        QCOMPARE(RecentEntries(window).size(), 8);
        // Index 1 is the second entry, p9, whose file has just been removed. Trying it has to give
        // one message and take it off the list.
        window.mnuRecent->actions().at(1)->trigger();
        QCOMPARE(patch.ui.messages.size(), 1);
        QVERIFY(patch.ui.messages.first().contains(QStringLiteral("no such file")));
        // This call also refills the menu, so that index 1 on the next line is p8.
        QVERIFY(!RecentEntries(window).join(' ').contains(QStringLiteral("p9.muo")));
        window.mnuRecent->actions().at(1)->trigger(); // p8, opened: it moves to the top
        QCOMPARE(RecentEntries(window).first(), "&1 " + QDir::toNativeSeparators(path(8)));
    }

    // Each dialog starts where it was last used; first, and when that folder
    // has gone, in the folder of this portable copy.
    void dialogsStartWhereTheyWereLastUsed()
    {
        TestPatch patch;
        QDir(patch.Folder()).mkpath(QStringLiteral("games/one"));
        // The expected start folder has native separators and ends with one, so the comparison is
        // exact about both.
        const QString games =
            QDir::toNativeSeparators(patch.Path(QStringLiteral("games/one"))) + QDir::separator();
        QCOMPARE(RecentPlaces::DialogFolder(QStringLiteral("Open MUL index")), FileIO().exepath);
        // Only one answer is queued: the first dialog takes it, and the two after it find none.
        patch.ui.fileAnswers << patch.Path(QStringLiteral("games/one/artidx.mul"));
        RecentPlaces::OpenFile(QStringLiteral("Open MUL index"), QStringLiteral("MUL index (*.idx)|*.idx"));
        RecentPlaces::OpenFile(QStringLiteral("Open MUL index"), QStringLiteral("MUL index (*.idx)|*.idx"));
        RecentPlaces::OpenFile(QStringLiteral("Open MUO Patch"),
                               QStringLiteral("MUO Patchfile (*.muo) |*.muo"));
        // Element 2 of a recorded dialog is its start folder. The second dialog has the title of
        // the first and starts in games/one; the third has another title and still starts in the
        // default folder, so places are kept per title.
        QCOMPARE(patch.ui.fileDialogs.at(0).at(2), FileIO().exepath);
        QCOMPARE(patch.ui.fileDialogs.at(1).at(2), games);
        QCOMPARE(patch.ui.fileDialogs.at(2).at(2), FileIO().exepath);
        QDir(patch.Path(QStringLiteral("games"))).removeRecursively();
        // The stored folder no longer exists, so the default has to be given again.
        QCOMPARE(RecentPlaces::DialogFolder(QStringLiteral("Open MUL index")), FileIO().exepath);
    }

    // Open starts in the folder the patch was last saved to.
    void openStartsWhereThePatchWasSaved()
    {
        TestPatch patch;
        frmStart window(patch.store);
        QDir(patch.Folder()).mkpath(QStringLiteral("patches"));
        // The single answer is used up by Save As, which leaves Open without one, as if the user
        // had cancelled.
        patch.ui.fileAnswers << patch.Path(QStringLiteral("patches/mine.muo"));
        window.mnuSaveAs->trigger();
        QVERIFY(QFileInfo(patch.Path(QStringLiteral("patches/mine.muo"))).isFile());
        window.mnuOpen->trigger(); // cancelled
        // The last recorded dialog is the one from Open, and its start folder has to come from the
        // earlier Save As.
        QCOMPARE(patch.ui.fileDialogs.last().at(2),
                 QDir::toNativeSeparators(patch.Path(QStringLiteral("patches"))) + QDir::separator());
    }
};

QTEST_MAIN(DesktopTest)
#include "test_ui_desktop.moc"
