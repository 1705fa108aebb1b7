// The window's way into the game's own files: the Export dialog's "Into the
// game's files" lists what will change, applies and tells how to undo it;
// File > Restore Game Files undoes it.
#include "ContainerEncoder.h"
#include "TestSupport.h"
#include "gamefiles/cMUL.h"
#include "support/AppTitle.h"
#include "ui/frmExport.h"
#include "ui/frmStart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

// The tests work on real files in a temporary folder and compare FolderSnapshot results taken
// before and after a step, so a change to a file that no message mentions is noticed too.
class UiGameFilesTest : public QObject
{
    Q_OBJECT

    // game/ with art.mul, artidx.mul and map0.mul; the patch changes a map
    // block and two art blocks.
    static void MakeGame(TestPatch& test)
    {
        QDir(test.Folder()).mkpath("game");
        // A failing QVERIFY leaves this helper, not the test that called it, which then runs on
        // without the patch blocks stored below.
        QVERIFY(WriteArt(test.Path("game")));
        // Four map blocks of 196 bytes. The patch's block 1 covers bytes 196 to 391, so a block
        // written one place off would show.
        test.WriteFile("game/map0.mul", QByteArray(4 * 196, 'm'));
        test.store.StoreBlock(FileId::Map, 1, 0, QByteArray(196, 'M').constData(), 196);
        test.store.StoreBlock(FileId::Art, 1, 5, "one", 3);
        test.store.StoreBlock(FileId::Art, 12, 6, "twelve", 6);
    }

    static void ChooseGameFiles(frmExport& dialog, const QString& folder)
    {
        // The entry is found by its data, not by its text or position, so rewording or reordering
        // the list does not break the tests.
        dialog.cboMULType->setCurrentIndex(dialog.cboMULType->findData(frmExport::kGameFilesTarget));
        // The callers read lblChanges straight after this, so the list of changes has to follow
        // the two fields at once, without a button or a turn of the event loop.
        dialog.txtFolder->setText(QDir::toNativeSeparators(folder));
    }

    QTemporaryDir m_settings;

  private slots:
    void initTestCase() { IsolateSettings(m_settings); }
    // Runs before each test. The export dialog remembers its choices in this group, and what one
    // test chose would otherwise preset the next one's dialog.
    void init() { QSettings(AppTitle(), QString()).remove(QStringLiteral("frmExport")); }

    void exportListsTheFilesThenApplies()
    {
        TestPatch test;
        MakeGame(test);
        frmStart window(test.store);
        frmExport dialog(window);
        dialog.show();
        ChooseGameFiles(dialog, test.Path("game"));
        QVERIFY(dialog.lblChanges->isVisible());
        // Appending to old entries is a matter of verdata.mul, so the box is hidden for this
        // target.
        QVERIFY(!dialog.chkAppend->isVisible());
        // The count belongs to a kind, not to a file: art.mul and artidx.mul change together and
        // share one line with the 2 art blocks.
        QCOMPARE(dialog.lblChanges->text(),
                 QStringLiteral("Files that will change:\nmap0.mul: 1 block\nart.mul, artidx.mul: 2 blocks"));
        // Taken after the list is shown and before the export, as the state the restore has to
        // reach again.
        const auto before = FolderSnapshot(test.Path("game"));

        dialog.cmdExport_Click();
        QVERIFY(!dialog.isVisible());
        // The dialog was given this folder as test.Path() builds it; the messages name it as an
        // absolute path with native separators, so the expected texts are built the same way.
        const QString shown = QDir::toNativeSeparators(QDir(test.Path("game")).absolutePath());
        QCOMPARE(
            test.ui.messages,
            QStringList{"3 blocks applied to the game's files in " + shown +
                        ".\r\nChanged: map0.mul, art.mul, artidx.mul.\r\nFile > Restore Game Files puts them "
                        "back as they were (mendkit-cli restore --game " +
                        shown + ")."});
        // Block 1 starts at 1 * 196, which is why the middle is read from 196.
        QCOMPARE(test.ReadFile("game/map0.mul").mid(196, 196), QByteArray(196, 'M'));
        cMUL art;
        // Read back through the index, which proves that artidx.mul points to the new data and
        // holds the extra 6 that was stored with block 12.
        art.cOpen(test.Path("game/artidx.mul"), test.Path("game/art.mul"), 0, 0, 0);
        qint32 extra = 0;
        QByteArray data;
        art.cLoad(12, extra, data);
        art.cClose();
        QCOMPARE(data, QByteArray("twelve"));
        QCOMPARE(extra, 6);

        // File > Restore Game Files: asked first, then undone, then nothing left.
        test.ui.messages.clear();
        // No answer is queued for this first call, so the question is not met with a Yes: nothing
        // is told, and the folder still differs from its state before the export.
        window.mnuRestoreGameFiles_Click();
        QCOMPARE(test.ui.questions.size(), 1);
        QVERIFY(test.ui.questions[0].contains(shown));
        QCOMPARE(test.ui.messages, QStringList());
        QVERIFY(FolderSnapshot(test.Path("game")) != before);
        // Queued for the calls that follow. The first of them restores all three files; the second
        // finds no apply left and says so instead of changing anything.
        test.ui.answers = {UserInterface::Answer::Yes, UserInterface::Answer::Yes};
        window.mnuRestoreGameFiles_Click();
        QCOMPARE(test.ui.messages.size(), 1);
        QVERIFY2(test.ui.messages[0].startsWith("map0.mul, art.mul, artidx.mul of " + shown +
                                                " are as they were before the apply of "),
                 qPrintable(test.ui.messages[0]));
        // The restore has to give back the whole folder as it was, not just the blocks that the
        // patch touched.
        QCOMPARE(FolderSnapshot(test.Path("game")), before);
        window.mnuRestoreGameFiles_Click();
        QCOMPARE(test.ui.messages.last(), "Nothing to restore in " + shown + ": no apply is left to undo.");
    }

    // Multis into MultiCollection.uop: the summary says whose cliloc
    // numbers are not kept.
    void multisTellTheClilocsTheyLose()
    {
        TestPatch test;
        QDir(test.Folder()).mkpath("game");
        // The container's multi 2 has one piece, 0x64, that carries the cliloc number 1061234. The
        // patch's row below has 5 where this piece has 0, so the piece no longer matches and its
        // number is lost.
        test.WriteFile("game/MultiCollection.uop",
                       ContainerEncoder::Container({{"build/multicollection/000002.bin",
                                                     ContainerEncoder::Multi(2, {{0x64, 0, 0, 0, 0, {1061234}}}),
                                                     cMYP::Zlib}}));
        const QByteArray rows = ContainerEncoder::MulRow(0x64, 5, 0, 0, 1);
        test.store.StoreBlock(FileId::Multis, 2, 0, rows.constData(), qint32(rows.size()));
        frmStart window(test.store);
        frmExport dialog(window);
        dialog.show();
        ChooseGameFiles(dialog, test.Path("game"));
        dialog.cmdExport_Click();
        QCOMPARE(test.ui.messages.size(), 1);
        // Only the end is compared, since the text before it names the temporary folder.
        QVERIFY2(test.ui.messages[0].endsWith(
                     ").\r\nMultiCollection.uop: pieces that carried cliloc numbers are gone, moved or changed "
                     "in 1 multi (0x2); their numbers are not kept, since the patch's rows carry none"),
                 qPrintable(test.ui.messages[0]));
    }

    // A restore that is refused is told as a failure, not as news.
    void refusedRestoreIsAFailure()
    {
        TestPatch test;
        MakeGame(test);
        frmStart window(test.store);
        frmExport dialog(window);
        dialog.show();
        ChooseGameFiles(dialog, test.Path("game"));
        dialog.cmdExport_Click();
        // The added text makes art.mul differ from what the export left. Restoring now would throw
        // that later change away, so the restore has to refuse.
        test.WriteFile("game/art.mul", test.ReadFile("game/art.mul") + "changed since");
        // Taken after the change, so the last comparison shows that the refusal left all files
        // alone, also map0.mul, which nobody had touched since the export.
        const auto changed = FolderSnapshot(test.Path("game"));
        // The export has told its success by now; without clearing, messages[0] below would be
        // that text and kinds would hold two entries.
        test.ui.messages.clear();
        test.ui.kinds.clear();
        test.ui.answers = {UserInterface::Answer::Yes};
        window.mnuRestoreGameFiles_Click();
        QCOMPARE(test.ui.kinds, QList<UserInterface::MessageKind>{UserInterface::MessageKind::Failure});
        QVERIFY2(test.ui.messages[0].contains("art.mul has been changed since the apply"),
                 qPrintable(test.ui.messages[0]));
        QCOMPARE(FolderSnapshot(test.Path("game")), changed);
    }

    // A folder without the kinds' files: the dialog says so before, and
    // Export changes nothing and stays open.
    void folderWithoutTheFilesIsRefused()
    {
        TestPatch test;
        MakeGame(test);
        // The art files stay in place, so two of the three blocks could be applied. One kind
        // without its file must still hold back the whole patch.
        QFile::remove(test.Path("game/map0.mul"));
        frmStart window(test.store);
        frmExport dialog(window);
        dialog.show();
        ChooseGameFiles(dialog, test.Path("game"));
        QVERIFY2(dialog.lblChanges->text().startsWith("Nothing can be applied here: ") &&
                     dialog.lblChanges->text().contains("for the patch's Map blocks"),
                 qPrintable(dialog.lblChanges->text()));
        // Had the export written the art blocks before it noticed the missing map, this comparison
        // would fail.
        const auto before = FolderSnapshot(test.Path("game"));
        dialog.cmdExport_Click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(test.ui.messages.size(), 1);
        QVERIFY(test.ui.messages[0].startsWith("Nothing was applied to "));
        QCOMPARE(test.ui.kinds, QList<UserInterface::MessageKind>{UserInterface::MessageKind::Failure});
        QCOMPARE(FolderSnapshot(test.Path("game")), before);
    }
};

QTEST_MAIN(UiGameFilesTest)
#include "test_ui_gamefiles.moc"
