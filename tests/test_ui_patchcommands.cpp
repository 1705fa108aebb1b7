/*
 * Runs the main window's New, Open, Save, Save As and Quit commands and checks what each does to
 * the patch, its file, the caption and the unsaved state. A test first queues its replies in
 * patch.ui.answers and patch.ui.fileAnswers, then calls the command, which takes them in order,
 * and at last reads the questions, messages and file dialogs that patch.ui recorded. Replies must
 * be queued before the call, since the command runs to its end inside it. One test puts the real
 * Qt dialogs in place of these scripted replies and works them from timers.
 */
#include "TestSupport.h"
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "support/Services.h"
#include "ui/QtUserInterface.h"
#include "ui/frmImport.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <optional>

namespace
{

using Answer = UserInterface::Answer;

// Puts a block straight into the patch, past the window, so a test can see whether the window
// notices by itself. A text literal becomes a QByteArray without its closing zero: "seven" is
// stored as 5 bytes.
void Store(Patch& patch, int fileId, qint32 block, const QByteArray& data)
{
    patch.StoreBlock(fileId, block, 0, data.constData(), qint32(data.size()));
    patch.Recount(fileId, fileId);
}

// The blocks of a kind in a MUO file, read into a patch of their own.
QList<qint32> BlocksIn(const TestPatch& patch, const QString& file, int fileId)
{
    // A second patch in the same data folder does the reading, so the patch under test and its
    // unsaved state are left alone.
    Patch check(patch.DataFolder());
    check.InitPatch();
    // The list holding -1 stands for a file that would not load. It keeps such a file apart from
    // one that loads but has no block of this kind, which gives an empty list.
    if (!mPatch::LoadMUO(check, file, 0, 255, 0, 400000)) return {-1};
    return PresentBlocks(check, fileId);
}

// Makes the path in the form that CurrentPatchFile is compared with. The file need not exist, so
// this also works for a target whose folder is missing or was removed.
QString Absolute(const TestPatch& patch, const QString& name)
{
    return QFileInfo(patch.Path(name)).absoluteFilePath();
}

// The title as windowTitle() returns it, with the [*] mark still in it. Qt draws an asterisk there
// while the window is modified but leaves the stored title alone, so one caption fits both states
// and the tests check isWindowModified() separately.
QString Caption(const QString& file)
{
    return QStringLiteral("Tidewater Patching Tool - ") +
           (file.isEmpty() ? QStringLiteral("New patch") : QDir::toNativeSeparators(file)) +
           QStringLiteral("[*]");
}

// As a user gives a name in the file dialog and clicks its Save button.
void TypeAndSave(QFileDialog* dialog, const QString& name)
{
    // These are the object names Qt gives to the parts of its own file dialog. If either is not
    // found, nothing is typed and nothing is clicked.
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!field || !buttons) return;
    field->setText(name);
    buttons->button(QDialogButtonBox::Save)->click();
}

// A window whose patch holds Art block 7, saved as a.muo, and then Art
// block 8 that is not saved yet.
void SaveThenChange(TestPatch& patch, frmStart& window, const QString& file)
{
    // Leaves the window with a file on disk that lacks block 8. The checks in here return from
    // this helper, not from the test that called it; a failure is still recorded against that
    // test.
    Store(patch.store, FileId::Art, 7, "seven");
    patch.ui.fileAnswers << file;
    window.mnuSaveAs_Click();
    QCOMPARE(window.CurrentPatchFile, file);
    QVERIFY(!window.isWindowModified());
    // No window method is called between this and the next check, so the modified state has to
    // follow from the change to the patch itself.
    Store(patch.store, FileId::Art, 8, "eight");
    QVERIFY(window.isWindowModified());
}

} // namespace

// Qt Test runs the private slots: initTestCase once, init before each test and each data row, and
// a function ending in _data to supply the rows of its namesake. Each test makes its own patch and
// window. The settings folder belongs to the class and so outlives the windows that write to it.
class PatchCommandsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    void initTestCase() { IsolateSettings(m_settings); }
    // Windows save settings such as their placement when they close. Clearing them before each row
    // keeps one test's window from deciding where the next one's comes up; inside a single test
    // they last, which the placement test relies on.
    void init() { QSettings(QStringLiteral("Tidewater Patching Tool"), QString()).clear(); }

    // Two commands meet two causes of failure. The target is relative to the patch's folder, and
    // the outcome is the last line of the message: it depends on whether a file stands at the
    // target once the attempt has failed.
    void failedSaveKeepsTheFileAndTheCaption_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("folderRemoved");
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("outcome");
        const QString none = QStringLiteral("No file was written.");
        const QString unchanged = QStringLiteral("The file is unchanged.");
        QTest::newRow("Save into a folder removed since") << false << "sub/a.muo" << true << false << none;
        QTest::newRow("Save onto a full disk") << false << "sub/a.muo" << false << true << unchanged;
        QTest::newRow("Save As into a missing folder") << true << "gone/b.muo" << false << false << none;
        QTest::newRow("Save As over a file, disk full") << true << "b.muo" << false << true << unchanged;
    }

    // The message names the file and the reason; the caption, the patch's
    // file and its unsaved state stay, so Quit still asks.
    void failedSaveKeepsTheFileAndTheCaption()
    {
        QFETCH(bool, saveAs);
        QFETCH(QString, target);
        QFETCH(bool, folderRemoved);
        QFETCH(bool, fullDisk);
        QFETCH(QString, outcome);
        TestPatch patch;
        frmStart window(patch.store);
        window.show();
        QVERIFY(QDir(patch.Folder()).mkpath(QStringLiteral("sub")));
        const QString file = Absolute(patch, QStringLiteral("sub/a.muo"));
        SaveThenChange(patch, window, file);
        // Makes the patch too big for the limit of 1024 set below, so that writing fails on the
        // full-disk rows. The two Art blocks alone are 5 bytes each and would not bring this about
        // by their data.
        Store(patch.store, FileId::Gumps, 1, QByteArray(4096, 'g'));
        patch.WriteFile(QStringLiteral("b.muo"), "old bytes");
        if (folderRemoved) QVERIFY(QDir(patch.Path(QStringLiteral("sub"))).removeRecursively());
        const QString targetPath = Absolute(patch, target);
        // Read after the folder is removed and before the command. Empty bytes mean that there is
        // no file at the target, which the check of its existence further down relies on; the
        // files that do exist in these rows are not empty.
        const QByteArray before = patch.ReadFile(target);
        {
#ifdef Q_OS_UNIX
            // The optional sets the limit just for the full-disk rows. The enclosing block ends it
            // right after the command, before the checks and the attempt to close.
            std::optional<FileSizeLimit> limit;
            if (fullDisk) limit.emplace(1024);
#else
            // Skips the current data row alone, so the rows with a missing folder still run on
            // other systems.
            if (fullDisk) QSKIP("needs a file size limit");
#endif
            // Save As takes its target from the file dialog. Save gets no reply queued, because it
            // has to go to the patch's own file without asking.
            if (saveAs) {
                patch.ui.fileAnswers << targetPath;
                window.mnuSaveAs_Click();
            } else {
                window.mnuSave_Click();
            }
        }
        QCOMPARE(patch.ui.messages.size(), 1);
        const QString message = patch.ui.messages.first();
        QVERIFY2(
            message.startsWith("The patch cannot be saved to " + QDir::toNativeSeparators(targetPath) + ": "),
            qPrintable(message));
        QVERIFY2(message.endsWith("\r\n" + outcome), qPrintable(message));
        QCOMPARE(patch.ReadFile(target), before);
        QCOMPARE(QFileInfo::exists(targetPath), !before.isEmpty());
        // For the Save As rows this is still sub/a.muo, not the target that failed: the patch may
        // move to a new file only once that file is written.
        QCOMPARE(window.CurrentPatchFile, file);
        QCOMPARE(window.windowTitle(), Caption(file));
        QVERIFY(window.isWindowModified());

        // Cancel makes close() return false and leaves the window open. The list of questions then
        // holds this single one, which also shows that the failed save asked nothing.
        patch.ui.answers << Answer::Cancel;
        QVERIFY(!window.close());
        QCOMPARE(patch.ui.questions, QStringList{"Save changes to " + QDir::toNativeSeparators(file) + "?"});
        QVERIFY(window.isVisible());
    }

    // Files from which not one whole block can be read, so there is nothing to offer the user. In
    // the last row the only record loses the final byte of "abc"; its reason is left empty, and
    // the test then checks just the fixed wording around it.
    void failedOpenKeepsThePatch_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unsupported version")
            << MuoBytes({{FileId::Art, 1, "x"}}, 2) << "unsupported version 2";
        QTest::newRow("header cut short") << QByteArray("MUOP") << "the header is cut short";
        QTest::newRow("first record cut short") << MuoBytes({{FileId::Art, 1, "abc"}}).chopped(1) << "";
    }

    // The patch, its file and the caption stay; Save then writes the
    // patch's own file, never the one that failed.
    void failedOpenKeepsThePatch()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        TestPatch patch;
        frmStart window(patch.store);
        const QString file = Absolute(patch, QStringLiteral("a.muo"));
        SaveThenChange(patch, window, file);
        patch.WriteFile(QStringLiteral("bad.muo"), bytes);
        const QString bad = Absolute(patch, QStringLiteral("bad.muo"));
        // Answers the question about unsaved changes. Even though the user gave them up, the old
        // patch must survive until the new file has proved readable, as the checks for blocks 7
        // and 8 show.
        patch.ui.answers << Answer::Discard;
        patch.ui.fileAnswers << bad;
        window.mnuOpen_Click();

        QCOMPARE(patch.ui.questions.size(), 1);
        QCOMPARE(patch.ui.messages.size(), 1);
        const QString message = patch.ui.messages.first();
        QVERIFY2(message.startsWith(QDir::toNativeSeparators(bad) + " cannot be opened: " + reason),
                 qPrintable(message));
        QVERIFY2(message.endsWith(".\r\nYour patch is unchanged."), qPrintable(message));
        QCOMPARE(patch.LogLines().filter(QStringLiteral("mPatch.LoadMUO: ")).size(), 1);
        QCOMPARE(PresentBlocks(patch.store, FileId::Art), (QList<qint32>{7, 8}));
        QCOMPARE(window.CurrentPatchFile, file);
        QCOMPARE(window.windowTitle(), Caption(file));
        QVERIFY(window.isWindowModified());

        window.mnuSave_Click();
        QCOMPARE(patch.ui.fileDialogs.size(), 2); // Save As and Open, none for Save
        QCOMPARE(patch.ReadFile(QStringLiteral("bad.muo")), bytes);
        // Block 8 was stored after the first save, so finding it in a.muo proves that this Save
        // wrote the file again.
        QCOMPARE(BlocksIn(patch, file, FileId::Art), (QList<qint32>{7, 8}));
    }

    // Yes puts the blocks that were read in place of the old ones; No leaves the patch with its
    // block 7, although the user had already agreed to discard it.
    void partialOpenOffersTheBlocksRead_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QList<qint32>>("artBlocks");
        QTest::newRow("kept as a new patch") << Answer::Yes << QList<qint32>{1, 2};
        QTest::newRow("not kept") << Answer::No << QList<qint32>{7};
    }

    // Either way the patch has no file afterwards: Save asks for a name and
    // the damaged file stays as it is.
    void partialOpenOffersTheBlocksRead()
    {
        QFETCH(Answer, answer);
        QFETCH(QList<qint32>, artBlocks);
        TestPatch patch;
        frmStart window(patch.store);
        Store(patch.store, FileId::Art, 7, "seven");
        // Cutting two bytes shortens the data of block 3 from "cdef" to "cd". Blocks 1 and 2 are
        // whole, hence the "2 blocks could be read" expected below.
        const QByteArray cut =
            MuoBytes({{FileId::Art, 1, "a"}, {FileId::Art, 2, "b"}, {FileId::Art, 3, "cdef"}}).chopped(2);
        patch.WriteFile(QStringLiteral("cut.muo"), cut);
        const QString file = Absolute(patch, QStringLiteral("cut.muo"));
        // The two questions come in this order: first whether to save the changes to the new
        // patch, then whether to keep what could be read.
        patch.ui.answers << Answer::Discard << answer;
        patch.ui.fileAnswers << file;
        window.mnuOpen_Click();

        QCOMPARE(patch.ui.questions.size(), 2);
        const QString question = patch.ui.questions.last();
        QVERIFY2(question.startsWith(QDir::toNativeSeparators(file) + " could be read only in part: "),
                 qPrintable(question));
        QVERIFY2(question.contains("\r\n2 blocks could be read.\r\n"), qPrintable(question));
        QCOMPARE(patch.ui.offers.last(), (QList<Answer>{Answer::Yes, Answer::No}));
        QCOMPARE(patch.ui.messages, QStringList());
        QCOMPARE(PresentBlocks(patch.store, FileId::Art), artBlocks);
        QCOMPARE(window.ListOf(FileId::Art)->model()->rowCount(), artBlocks.size());
        QCOMPARE(window.CurrentPatchFile, QString());
        QCOMPARE(window.windowTitle(), Caption(QString()));
        QVERIFY(window.isWindowModified());
        if (answer == Answer::Yes) {
            // Looks at the wait text that directly follows the loading one. value() gives an empty
            // string past the end of the list, so a missing second wait fails the comparison
            // instead of reading out of range.
            const int loading = patch.ui.waits.indexOf(QStringLiteral("Loading MUO. Please wait."));
            QCOMPARE(patch.ui.waits.value(loading + 1), QStringLiteral("Loading radar colors"));
        }

        window.mnuSave_Click(); // cancelled Save As
        QCOMPARE(patch.ui.fileDialogs.last().first(), QStringLiteral("Save MUO Patch"));
        QCOMPARE(patch.ReadFile(QStringLiteral("cut.muo")), cut);
    }

    // Each of three commands is paired with each of three answers, nine rows in all, because the
    // same question guards all of these commands.
    void unsavedChangesAreAskedFor_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Answer>("answer");
        for (const char* command : {"New", "Open", "Close"}) {
            QTest::addRow("%s, Save", command) << command << Answer::Save;
            QTest::addRow("%s, Discard", command) << command << Answer::Discard;
            QTest::addRow("%s, Cancel", command) << command << Answer::Cancel;
        }
    }

    void unsavedChangesAreAskedFor()
    {
        QFETCH(QString, command);
        QFETCH(Answer, answer);
        TestPatch patch;
        frmStart window(patch.store);
        window.show();
        patch.WriteFile(QStringLiteral("other.muo"), MuoBytes({{FileId::Gumps, 3, "gump"}}));
        Store(patch.store, FileId::Art, 7, "seven");
        const QString saved = Absolute(patch, QStringLiteral("saved.muo"));
        patch.ui.answers << answer;
        // The order of these two lines matters for Open answered with Save: the new patch has no
        // file, so the save asks for a name first and takes saved.muo, and Open's own dialog then
        // takes other.muo.
        if (answer == Answer::Save) patch.ui.fileAnswers << saved;
        if (command == "Open") patch.ui.fileAnswers << patch.Path(QStringLiteral("other.muo"));
        const QString dataFile = patch.store.DataFileName;

        if (command == "New") window.mnuNew_Click();
        if (command == "Open") window.mnuOpen_Click();
        if (command == "Close") window.mnuQuit_Click();

        QCOMPARE(patch.ui.questions, QStringList{"Save changes to the new patch?"});
        QCOMPARE(patch.ui.offers.first(), (QList<Answer>{Answer::Save, Answer::Discard, Answer::Cancel}));
        QCOMPARE(QFileInfo::exists(saved), answer == Answer::Save);
        if (answer == Answer::Save) QCOMPARE(BlocksIn(patch, saved, FileId::Art), QList<qint32>{7});
        // Save and Discard both let the command go on; Cancel alone stops it, and then block 7,
        // the window and the unsaved state must be as before.
        const bool carriedOut = answer != Answer::Cancel;
        // Quit is judged by the window and the patch's data file, which closing removes. The test
        // returns here because the checks of blocks below apply to a patch that is still in use.
        if (command == "Close") {
            QCOMPARE(window.isVisible(), !carriedOut);
            QCOMPARE(QFileInfo::exists(dataFile), !carriedOut);
            return;
        }
        // Art is empty after New and also after Open, since other.muo holds a single Gumps block
        // and replaces the whole patch.
        QCOMPARE(PresentBlocks(patch.store, FileId::Art), carriedOut ? QList<qint32>() : QList<qint32>{7});
        QCOMPARE(PresentBlocks(patch.store, FileId::Gumps).size(), carriedOut && command == "Open" ? 1 : 0);
        QCOMPARE(window.isWindowModified(), !carriedOut);
    }

    // Save on a patch without a file asks for a name, which uses up the one reply. With none left
    // the Open dialog counts as cancelled, and neither it nor closing may ask about a patch that
    // is already saved.
    void noQuestionAfterSave()
    {
        TestPatch patch;
        frmStart window(patch.store);
        window.show();
        const QString file = Absolute(patch, QStringLiteral("a.muo"));
        Store(patch.store, FileId::Art, 7, "seven");
        patch.ui.fileAnswers << file;
        window.mnuSave_Click();
        window.mnuOpen_Click(); // the file dialog is cancelled
        QCOMPARE(window.windowTitle(), Caption(file));
        QVERIFY(window.close());
        QCOMPARE(patch.ui.questions, QStringList());
    }

    // Each row changes a saved patch by another route, and each route has to mark the window as
    // modified and bring up the question.
    void everyChangeIsNoticed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("Delete key") << "delete";
        QTest::newRow("verdata flag from the popup") << "verdata";
        QTest::newRow("import of blocks") << "import";
        QTest::newRow("import that only sets a verdata flag") << "flag";
    }

    void everyChangeIsNoticed()
    {
        QFETCH(QString, change);
        TestPatch patch;
        frmStart window(patch.store);
        for (qint32 block = 1; block <= 3; ++block)
            Store(patch.store, FileId::Art, block, "art");
        // Fills the lists from the patch; without it there would be no row for the Delete key to
        // act on.
        mMenu::Pages_Update(window);
        const QString file = Absolute(patch, QStringLiteral("a.muo"));
        patch.ui.fileAnswers << file;
        window.mnuSave_Click();
        QVERIFY(!window.isWindowModified());
        // Art is put in verdata; a MUO record with bit 6 set takes it out.
        patch.WriteFile(QStringLiteral("in.muo"), MuoBytes({{FileId::Art, 9, "nine"}}));
        patch.WriteFile(QStringLiteral("flag.muo"), MuoBytes({{FileId::Art | 0x40, 9, "nine"}}));

        if (change == "delete") {
            QTableView* list = window.ListOf(FileId::Art);
            list->selectRow(1);
            QTest::keyClick(list, Qt::Key_Delete);
        } else if (change == "verdata") {
            mMenu::PopupMenu_Create(window, FileId::Art);
            window.mnuPop[2]->trigger();
            window.mnuPopup->hide();
        } else {
            frmImport dialog(window);
            dialog.txtMUL->setText(
                patch.Path(change == "flag" ? QStringLiteral("flag.muo") : QStringLiteral("in.muo")));
            // The only record in flag.muo is for block 9. Starting at block 10 leaves it out, so
            // no block is imported and the flag is the one thing that changes.
            if (change == "flag") dialog.txtBlockFrom->setText(QStringLiteral("10"));
            dialog.cmdImport_Click();
        }
        QVERIFY(window.isWindowModified());
        patch.ui.answers << Answer::Cancel;
        window.mnuNew_Click();
        QCOMPARE(patch.ui.questions, QStringList{"Save changes to " + QDir::toNativeSeparators(file) + "?"});
    }

    // The real Save As dialog: a name typed without extension gets .muo,
    // and an existing file is replaced only when the user agrees.
    void saveAsDialogAsksBeforeReplacingAndAddsTheSuffix()
    {
        TestPatch patch;
        QtUserInterface ui;
        // From here to the matching call below, commands use real dialogs and the replies in
        // patch.ui are not consulted. patch.ui has to be put back before the local ui object goes
        // out of scope.
        InstallUserInterface(&ui);
        frmStart window(patch.store);
        window.show();
        Store(patch.store, FileId::Art, 7, "seven");
        patch.WriteFile(QStringLiteral("old.muo"), "old bytes");
        QString suffix;
        QStringList questions;
        bool confirms = false, openAfterNo = false;
        // Every message box the dialog brings up is answered No.
        QTimer answerNo;
        // The box asking about the replacement runs its own event loop inside the click on Save,
        // so the code that clicked cannot answer it. A repeating timer still fires in that loop
        // and finds the box as the active modal widget.
        answerNo.setInterval(10);
        connect(&answerNo, &QTimer::timeout, &window, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                questions << box->text();
                box->button(QMessageBox::No)->click();
            }
        });
        answerNo.start();
        // Set before the command, because mnuSaveAs_Click does not return until its dialog closes.
        // The shot fires once the dialog's event loop is running.
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            suffix = dialog->defaultSuffix();
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            // A bare name refers to the folder the dialog shows, so this finds the existing file
            // just if the dialog opened in the patch's folder. The call returns after the timer
            // has answered No.
            TypeAndSave(dialog, QStringLiteral("old.muo"));
            openAfterNo = dialog->isVisible();
            dialog->reject();
        });
        window.mnuSaveAs_Click();
        QCOMPARE(window.CurrentPatchFile, QString());
        // No mine.muo exists yet, so this second round ends without a box, and the list of
        // questions keeps its single entry.
        QTimer::singleShot(0, &window, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                TypeAndSave(dialog, QStringLiteral("mine"));
        });
        window.mnuSaveAs_Click();
        answerNo.stop();
        InstallUserInterface(&patch.ui);

        QCOMPARE(suffix, QStringLiteral("muo"));
        QVERIFY(confirms);
        QCOMPARE(questions, QStringList{"old.muo already exists.\nDo you want to replace it?"});
        QVERIFY(openAfterNo);
        QCOMPARE(patch.ReadFile(QStringLiteral("old.muo")), QByteArray("old bytes"));
        QCOMPARE(window.CurrentPatchFile, Absolute(patch, QStringLiteral("mine.muo")));
        QCOMPARE(BlocksIn(patch, window.CurrentPatchFile, FileId::Art), QList<qint32>{7});
    }

    // Closing the window removes the patch's data file, which work in progress may still need.
    // Between Wait_Start and Wait_Stop close() therefore returns false, and afterwards the same
    // call succeeds.
    void closingIsRefusedDuringAWait()
    {
        TestPatch patch;
        frmStart window(patch.store);
        window.show();
        window.Wait_Start(QStringLiteral("Loading MUO. Please wait."));
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(QFileInfo::exists(patch.store.DataFileName));
        window.Wait_Stop();
        QVERIFY(window.close());
        QVERIFY(!QFileInfo::exists(patch.store.DataFileName));
    }

    // Closing saves the placement; the next run's window comes up there.
    void mainWindowComesBackWhereItWasClosed()
    {
        TestPatch patch;
        {
            frmStart first(patch.store);
            first.show();
            // Waits until the window is on screen, so that the window system's own first placement
            // does not override the move and resize that follow.
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            first.move(130, 140);
            first.resize(700, 520);
            QVERIFY(first.close());
        }
        // The first window is closed and destroyed by now. The second is not shown before the
        // checks, so its constructor must have restored the placement.
        frmStart next(patch.store);
        QCOMPARE(next.pos(), QPoint(130, 140));
        QCOMPARE(next.size(), QSize(700, 520));
    }
};

QTEST_MAIN(PatchCommandsTest)
#include "test_ui_patchcommands.moc"
