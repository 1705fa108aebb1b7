/*
 * Tests the Import and Export dialogs from their fields to the results: the blocks in the patch
 * store, the files on disk, the log, the status bar and the messages. Most tests make a TestPatch
 * with its own folder and recording interface, open a main window on its store, fill in a dialog
 * and press its button or call the handler. Answers to questions and file dialogs have to be
 * queued before the action that asks for them. The dialogs remember choices in the settings, so
 * these are cleared before each test; tests that install another interface put TestPatch's back
 * before they compare.
 */
#include "ContainerEncoder.h"
#include "TestSupport.h"
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "gamefiles/cVerdata.h"
#include "gamefiles/mGameFolder.h"
#include "support/AppTitle.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"
#include "support/Services.h"
#include "ui/BlockListModel.h"
#include "ui/QtUserInterface.h"
#include "ui/frmExport.h"
#include "ui/frmImport.h"
#include "ui/frmStart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace
{

// Index records of (offset, length, extra), 12 bytes each.
QByteArray Index(const QList<std::array<qint32, 3>>& records)
{
    // {0, 3, 5} becomes twelve bytes, three little-endian numbers in that order, and block n is
    // the record at byte n * 12. The block number is not stored; it follows from the place in the
    // list.
    QByteArray bytes;
    for (const auto& record : records)
        for (qint32 field : record)
            le::AppendI32(bytes, field);
    return bytes;
}

// Reads a list as the user sees it, one "block|length|extra" for each row, with the extra in
// hexadecimal: "2|2|0" is block 2 with two bytes and extra 0. Column 0 is left out.
QStringList Rows(frmStart& window, int fileId)
{
    const QTableView* list = window.ListOf(fileId);
    QStringList rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows << QStringList{list->model()->index(row, 1).data().toString(),
                            list->model()->index(row, 2).data().toString(),
                            list->model()->index(row, 3).data().toString()}
                    .join(QLatin1Char('|'));
    return rows;
}

// Chooses a source by its full text. A text that is not in the list fails here, but QVERIFY2
// leaves just this helper, and the caller goes on with the source chosen before.
void Select(frmImport& dialog, const QString& source)
{
    const int position = dialog.cboMULType->findText(source);
    QVERIFY2(position >= 0, qPrintable(source));
    dialog.cboMULType->setCurrentIndex(position);
}

// The window's interface with its message boxes recorded instead of shown.
class RecordingQtInterface : public QtUserInterface
{
  public:
    // Replaces nothing but the box itself. What QtUserInterface does before it tells something,
    // such as counting illegal blocks, still runs, and that is what the test needs. The kind is
    // dropped.
    void Tell(const QString& text, MessageKind) override { messages << text; }
    QStringList messages;
};

// Runs a reaction whenever the installation shows a message, while it is
// still running.
class ReactingInterface : public RecordingInterface
{
  public:
    void Tell(const QString& text, MessageKind kind) override
    {
        // Recorded first, so the message is in the list even when the reaction leads to further
        // calls. The reaction then runs inside the caller's own call, before the caller can go on.
        RecordingInterface::Tell(text, kind);
        // Calling an empty std::function throws, so an interface without a reaction just records.
        if (react) react();
    }
    // Runs on each message, not once. It may refer to the test's local variables, so it must not
    // be called after they are gone.
    std::function<void()> react;
};

} // namespace

class ImportExportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    void initTestCase() { IsolateSettings(m_settings); }
    // Runs before each test and each of its data rows. The dialogs store source, files, folder,
    // place and the append choice, and a dialog opened by a later test would start with them.
    void init() { QSettings(AppTitle(), QString()).clear(); }

    void opensOnTheMuoSourceWithWideLimits()
    {
        TestPatch patch;
        frmStart window(patch.store);
        frmImport dialog(window);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import"));
        QCOMPARE(dialog.cboMULType->currentText(), QStringLiteral("MUO Patchfile (*.MUO)"));
        QStringList entries;
        QList<int> codes;
        // Text and data are gathered side by side: the user reads the text, while the item's data
        // is the code that tells the sources apart.
        for (int position = 0; position < dialog.cboMULType->count(); ++position) {
            entries << dialog.cboMULType->itemText(position);
            codes << dialog.cboMULType->itemData(position).toInt();
        }
        QCOMPARE(entries,
                 (QStringList{"MUO Patchfile (*.MUO)", "Verdata (Verdata.mul)", "UOP Patchfile (*.UOP)",
                              "Map (0)", "Statics (2)", "Art (4)", "Anim (6)", "Sound (8)", "Texmaps (10)",
                              "Gumps (12)", "Multis (14)", "Skills (16)", "Tiledata (30)", "Animdata (31)",
                              "Hues (32)", "Light (128)", "Radarcol (129)"}));
        // The three patch formats have codes above 255 and so cannot clash with a FileID. From the
        // fourth entry on the code is the FileID itself, beginning with Map, 0.
        QCOMPARE(codes.mid(0, 4), (QList<int>{302, 301, 300, 0}));
        // Asked with isHidden(), because the dialog is not shown in this test and isVisible()
        // would be false for all its controls.
        QVERIFY(dialog.txtIDX->isHidden() && dialog.lblIDX->isHidden() && dialog.cmdIDX->isHidden());
        QVERIFY(!dialog.txtFileIDFrom->isHidden() && !dialog.lblFileIDTo->isHidden());
        // The limits a new dialog starts with let through the full FileID range, 0 to 255, and
        // blocks up to 500000.
        QCOMPARE((QStringList{dialog.txtFileIDFrom->text(), dialog.txtFileIDTo->text(),
                              dialog.txtBlockFrom->text(), dialog.txtBlockTo->text()}),
                 (QStringList{"0", "255", "0", "500000"}));
    }

    // The index row belongs to sources with a separate index file, such as Art. The FileID row
    // belongs to patch formats that mix kinds; a single game file has its kind fixed by the
    // source.
    void rowsFollowTheSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("indexRow");
        QTest::addColumn<bool>("fileIdRow");
        QTest::newRow("verdata") << "Verdata (Verdata.mul)" << false << true;
        QTest::newRow("uop") << "UOP Patchfile (*.UOP)" << false << true;
        QTest::newRow("map") << "Map (0)" << false << false;
        QTest::newRow("tiledata") << "Tiledata (30)" << false << false;
        QTest::newRow("hues") << "Hues (32)" << false << false;
        QTest::newRow("radarcol") << "Radarcol (129)" << false << false;
        QTest::newRow("art") << "Art (4)" << true << false;
    }

    void rowsFollowTheSource()
    {
        QFETCH(QString, source);
        QFETCH(bool, indexRow);
        QFETCH(bool, fileIdRow);
        TestPatch patch;
        frmStart window(patch.store);
        frmImport dialog(window);
        // Typed before the source changes. It has to be there afterwards, also where the row is
        // hidden, so that going back to a patch format does not lose the limit.
        dialog.txtFileIDTo->setText(QStringLiteral("77"));
        Select(dialog, source);
        for (QWidget* control : std::initializer_list<QWidget*>{dialog.txtIDX, dialog.lblIDX, dialog.cmdIDX})
            QCOMPARE(!control->isHidden(), indexRow);
        for (QWidget* control : std::initializer_list<QWidget*>{dialog.txtFileIDFrom, dialog.txtFileIDTo,
                                                                dialog.lblFileID, dialog.lblFileIDTo})
            QCOMPARE(!control->isHidden(), fileIdRow);
        // The block limits apply to all the sources and stay in view for each of them.
        QVERIFY(!dialog.txtBlockFrom->isHidden() && !dialog.txtBlockTo->isHidden());
        QCOMPARE(dialog.txtFileIDTo->text(), QStringLiteral("77"));
    }

    // Reading skips leading blanks and stops at the first character that is not part of the
    // number; without a number the value is 0. Halves go to the even neighbour: 2.5 gives 2, 3.5
    // gives 4 and -7.5 gives -8.
    void fieldsReadTheirLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("block");
        QTest::newRow("trailing letters") << "12abc" << 12;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("no number") << "abc" << 0;
        QTest::newRow("half down to even") << "2.5" << 2;
        QTest::newRow("half up to even") << "3.5" << 4;
        QTest::newRow("negative half") << " -7.5x" << -8;
        QTest::newRow("exponent") << "1e3" << 1000;
    }

    void fieldsReadTheirLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint32, block);
        QCOMPARE(frmImport::BlockField(text), block);
    }

    void fieldsOutsideTheirRangeFail()
    {
        // Rounding comes before the range check: 255.4 becomes 255 and -0.4 becomes 0, and both
        // are accepted although the typed numbers lie outside 0 to 255.
        QCOMPARE(frmImport::FileIDField(QStringLiteral("255.4")), quint8(255));
        QCOMPARE(frmImport::FileIDField(QStringLiteral("-0.4")), quint8(0));
        QVERIFY_THROWS_EXCEPTION(Failure, frmImport::FileIDField(QStringLiteral("300")));
        QVERIFY_THROWS_EXCEPTION(Failure, frmImport::FileIDField(QStringLiteral("-1")));
        // A block number is a signed 32-bit value, so its upper end is 2147483647. The field has
        // to throw here instead of wrapping round to a negative block.
        QVERIFY_THROWS_EXCEPTION(Failure, frmImport::BlockField(QStringLiteral("3000000000")));
    }

    void missingFileLeavesTheDialogAsItIs()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // The MUL exists but no index does, so the first attempt stops at the index. The second
        // attempt has a source that needs no index and stops at the missing file.
        patch.WriteFile(QStringLiteral("art.mul"), "abc");
        frmImport dialog(window);
        dialog.show();
        Select(dialog, QStringLiteral("Art (4)"));
        dialog.txtMUL->setText(patch.Path(QStringLiteral("art.mul")));
        dialog.cmdImport_Click();
        QVERIFY(dialog.isVisible());
        Select(dialog, QStringLiteral("MUO Patchfile (*.MUO)"));
        dialog.txtMUL->setText(patch.Path(QStringLiteral("missing.muo")));
        dialog.cmdImport_Click();
        QVERIFY(dialog.isVisible());
        // An import announces itself with a wait text before it reads. An empty list therefore
        // proves that neither attempt got as far as starting.
        QCOMPARE(patch.ui.waits, QStringList());
    }

    void fileIdOutsideItsRangeIsLoggedBeforeAnything()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // The file has to exist, or the import would stop at the missing file before it looked at
        // the range. It may be empty, since it must not be opened for reading.
        patch.WriteFile(QStringLiteral("some.muo"), QByteArray());
        frmImport dialog(window);
        dialog.show();
        dialog.txtMUL->setText(patch.Path(QStringLiteral("some.muo")));
        dialog.txtFileIDTo->setText(QStringLiteral("300"));
        dialog.cmdImport_Click();
        QVERIFY(dialog.isVisible());
        // Calling the handler lets no exception out: the failure of the field ends up as a log
        // line that starts with the handler's name.
        QVERIFY(patch.LogLines().last().contains(QStringLiteral("frmImport.cmdImport_Click: ")));
        QCOMPARE(patch.ui.waits, QStringList());
    }

    // The field is given by its object name, which the test looks up with findChild, so both rows
    // run through the same steps. The message has to name the limit and the number as typed.
    void rangeFieldThatDoesNotFitIsNamed_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("FileID above 255")
            << "txtFileIDTo"
            << "300"
            << "The import cannot start. Limit to fileID: the FileID 300 lies outside 0 to 255.";
        QTest::newRow("block beyond 32 bits")
            << "txtBlockTo"
            << "3000000000"
            << "The import cannot start. Limit to block: the block number 3000000000 lies outside 32 bits.";
    }

    void rangeFieldThatDoesNotFitIsNamed()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TestPatch patch;
        frmStart window(patch.store);
        // A readable patch with one good block: if the limit were ignored, the import would work
        // and the store would not be empty at the end.
        patch.WriteFile(QStringLiteral("some.muo"), MuoBytes({{FileId::Art, 1, "a"}}));
        frmImport dialog(window);
        dialog.show();
        dialog.txtMUL->setText(patch.Path(QStringLiteral("some.muo")));
        dialog.findChild<QLineEdit*>(field)->setText(text);
        // Goes through the button, so the connection from its click to the handler is tested too.
        dialog.cmdImport->click();
        QCOMPARE(patch.ui.messages, QStringList{message});
        QVERIFY(dialog.isVisible());
        // The wrong text stays in the field, where the user can correct it, and the chosen file is
        // not lost either.
        QCOMPARE(dialog.findChild<QLineEdit*>(field)->text(), text);
        QCOMPARE(dialog.txtMUL->text(), patch.Path(QStringLiteral("some.muo")));
        QCOMPARE(patch.ui.waits, QStringList());
        QCOMPARE(patch.store.PresentBlocks(), 0);
    }

    // Each row breaks a source in another way: a version the loader does not take, a header of
    // five bytes, a negative first block, and a verdata header that counts 3 entries with 2 behind
    // it. In the last one both real entries are read before the shortage shows, so 2 blocks are
    // kept; the others fail before the first block. blockFrom matters to the Art row alone.
    void failedImportTellsWhatWasKept_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("blockFrom");
        QTest::addColumn<QString>("proc");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("kept");
        QTest::newRow("unsupported MUO")
            << "MUO Patchfile (*.MUO)" << MuoBytes({{FileId::Art, 1, "a"}}, 7) << "0"
            << "mPatch.LoadMUO"
            << "unsupported version 7" << 0;
        QTest::newRow("MUO cut inside its header") << "MUO Patchfile (*.MUO)" << QByteArray("MUOP\1") << "0"
                                                   << "mPatch.LoadMUO"
                                                   << "the header is cut short" << 0;
        QTest::newRow("unsupported UOP") << "UOP Patchfile (*.UOP)" << QByteArray(64, '\x7f') << "0"
                                         << "mPatch.LoadUOP"
                                         << "unsupported version" << 0;
        QTest::newRow("negative first block") << "Art (4)" << QByteArray("abcdef") << "-1"
                                              << "mMuls.LoadMUL"
                                              << "-1" << 0;
        QTest::newRow("verdata header claims more")
            << "Verdata (Verdata.mul)" << VerdataBytes({{FileId::Art, 1, "a"}, {FileId::Art, 2, "b"}}, 3)
            << "0"
            << "mVerdata.LoadVerdata"
            << "counts 3 entries in its header, but holds 2" << 2;
    }

    // The import ran: the dialog closes, the window shows what came in and
    // a message says what failed; every such failure is in the log.
    void failedImportTellsWhatWasKept()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, blockFrom);
        QFETCH(QString, proc);
        QFETCH(QString, reason);
        QFETCH(int, kept);
        TestPatch patch;
        frmStart window(patch.store);
        patch.WriteFile(QStringLiteral("source.bin"), bytes);
        // Two records of three bytes each cover "abcdef" of the Art row. The file is written for
        // the other rows as well, which have no use for it.
        patch.WriteFile(QStringLiteral("artidx.mul"), Index({{0, 3, 0}, {3, 3, 0}}));
        frmImport dialog(window);
        dialog.show();
        Select(dialog, source);
        dialog.txtMUL->setText(patch.Path(QStringLiteral("source.bin")));
        dialog.txtIDX->setText(patch.Path(QStringLiteral("artidx.mul")));
        dialog.txtBlockFrom->setText(blockFrom);
        dialog.cmdImport->click();

        // Unlike a missing file or a bad limit, a failure inside the loader closes the dialog,
        // since blocks may have come in already.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(patch.ui.messages.size(), 1);
        const QString message = patch.ui.messages.first();
        const QString file = QDir::toNativeSeparators(patch.Path(QStringLiteral("source.bin")));
        QVERIFY2(message.startsWith("The import from " + file + " failed: "), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        // The last sentence depends on what reached the store, so the user knows whether a failed
        // import changed the patch.
        QVERIFY2(message.endsWith(kept == 0
                                      ? QStringLiteral(".\r\nNothing was imported.")
                                      : QStringLiteral(".\r\nThe patch keeps the %1 blocks imported before "
                                                       "the failure.")
                                            .arg(kept)),
                 qPrintable(message));
        // The blanks and the colon pin the procedure's name as the log writes it. Exactly one line
        // means that the failure was not logged again on its way up to the dialog.
        QCOMPARE(patch.LogLines().filter(" " + proc + ": ").size(), 1);
        QCOMPARE(patch.store.PresentBlocks(), kept);
        // The status bar counts what came in, also after a failure, and with nothing kept it says
        // 0 blocks.
        QCOMPARE(window.sbStart->currentMessage(),
                 QStringLiteral("Imported %1 blocks from source.bin").arg(kept));
    }

    // One good Art block comes first, then five Gumps blocks from MaxBlock + 1 to MaxBlock + 5.
    // The same records go through both loaders, which have to treat them alike.
    void manyIllegalBlocksGiveOneCountBox_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("proc");
        QList<PatchRecord> records{{FileId::Art, 1, "a"}};
        for (qint32 above = 1; above <= 5; ++above)
            records << PatchRecord{FileId::Gumps, FileTypes[FileId::Gumps].MaxBlock + above, "g"};
        QTest::newRow("MUO") << "MUO Patchfile (*.MUO)" << MuoBytes(records) << "mPatch.LoadMUO";
        QTest::newRow("verdata") << "Verdata (Verdata.mul)" << VerdataBytes(records)
                                 << "mVerdata.LoadVerdata";
    }

    // The window's own interface, with its boxes recorded: the first illegal
    // block is shown as the loaders word it, the other four are counted
    // into one box when the import's wait ends, and the log has all five.
    void manyIllegalBlocksGiveOneCountBox()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, proc);
        TestPatch patch;
        RecordingQtInterface ui;
        // Takes the place of TestPatch's interface before the window and the dialog are made, so
        // that everything they tell goes through the counting of QtUserInterface.
        InstallUserInterface(&ui);
        frmStart window(patch.store);
        ui.SetMainWindow(&window);
        patch.WriteFile(QStringLiteral("many.bin"), bytes);
        frmImport dialog(window);
        Select(dialog, source);
        dialog.txtMUL->setText(patch.Path(QStringLiteral("many.bin")));
        dialog.cmdImport_Click();
        ui.SetMainWindow(nullptr);
        // Both the window pointer and the installed interface are reset before the comparisons. A
        // failing comparison leaves the test at once, and neither may then point to a destroyed
        // local object.
        InstallUserInterface(&patch.ui);

        const qint32 first = FileTypes[FileId::Gumps].MaxBlock + 1;
        // Five illegal blocks give two boxes: the first is told in full, the remaining 5 - 1 = 4
        // as a number.
        QCOMPARE(ui.messages, (QStringList{mPatch::IllegalBlockMessage(FileId::Gumps, first),
                                           QtUserInterface::MoreIllegalBlocksMessage(4)}));
        QVERIFY(ui.messages.last().startsWith(
            QStringLiteral("4 more blocks with an illegal block number were detected and ignored.")));
        QCOMPARE(patch.LogLines().filter(" " + proc + ": ").size(), 5);
        // The illegal blocks were skipped, not taken as a reason to stop, and the good one is in
        // the store.
        QCOMPARE(patch.store.PresentBlocks(), 1);
    }

    void browsingFillsTheFileFields()
    {
        TestPatch patch;
        frmStart window(patch.store);
        frmImport dialog(window);
        // Position 2 is the UOP patch, which decides the title and the filter expected below.
        dialog.cboMULType->setCurrentIndex(2);
        // One answer for two clicks: the first takes it, the second finds none and counts as
        // cancelled, which has to leave the field as it was. The file does not exist, and the MUL
        // field takes its path all the same.
        patch.ui.fileAnswers << patch.Path(QStringLiteral("chosen.uop"));
        dialog.cmdMUL_Click();
        QCOMPARE(dialog.txtMUL->text(), patch.Path(QStringLiteral("chosen.uop")));
        // An entry holds the title, the filter and the folder in which the dialog starts.
        QCOMPARE(patch.ui.fileDialogs.last(),
                 (QStringList{"Patchfile", "Patchfile (*.uop) |*.uop", FileIO().exepath}));
        dialog.cmdMUL_Click(); // cancelled
        QCOMPARE(dialog.txtMUL->text(), patch.Path(QStringLiteral("chosen.uop")));

        Select(dialog, QStringLiteral("Gumps (12)"));
        patch.WriteFile(QStringLiteral("gumps.idx"), QByteArray());
        // The first of the two paths was not written to disk. The index field ignores it and stays
        // empty, and takes the second, which exists.
        patch.ui.fileAnswers << patch.Path(QStringLiteral("gone.idx"))
                             << patch.Path(QStringLiteral("gumps.idx"));
        dialog.cmdIDX_Click();
        QCOMPARE(dialog.txtIDX->text(), QString());
        dialog.cmdIDX_Click();
        QCOMPARE(dialog.txtIDX->text(), patch.Path(QStringLiteral("gumps.idx")));
        QCOMPARE(patch.ui.fileDialogs.last(),
                 (QStringList{"Open MUL index",
                              "MUL index (*idx*.mul *.idx)|*idx*.mul *.idx|MUL file (*.mul)|*.mul|All files (*)|*",
                              FileIO().exepath}));
    }

    // "..." beside the MUL brings its index as a drop does; the index's
    // dialog starts beside the MUL; the first dialog starts in the game's
    // folder; an empty index field is named; the next dialog shows the
    // last import's source and files.
    void theDialogFindsTheIndexAndRemembersTheImport()
    {
        TestPatch patch;
        frmStart window(patch.store);
        QVERIFY(WriteArt(patch.Folder()));
        // A folder apart from the one with the art files, so that the checks can tell which of the
        // two a file dialog started in.
        QDir(patch.Folder()).mkdir(QStringLiteral("game"));
        UO().UO2DPath = patch.Path(QStringLiteral("game/"));
        {
            frmImport dialog(window);
            Select(dialog, QStringLiteral("Art (4)"));
            patch.ui.fileAnswers << patch.Path(QStringLiteral("art.mul"));
            // One click fills both fields: the index is found beside the chosen MUL, without a
            // dialog of its own.
            dialog.cmdMUL_Click();
            QCOMPARE(patch.ui.fileDialogs.last().last(), patch.Path(QStringLiteral("game/")));
            QCOMPARE(dialog.txtIDX->text(), patch.Path(QStringLiteral("artidx.mul")));
            // Opened for the folder it starts in, which is now the MUL's and no longer the game's.
            // Cancelling keeps the index that was found.
            dialog.cmdIDX_Click(); // cancelled
            QCOMPARE(patch.ui.fileDialogs.last().last(), QDir::cleanPath(patch.Folder()));
            QCOMPARE(dialog.txtIDX->text(), patch.Path(QStringLiteral("artidx.mul")));
            dialog.txtIDX->clear();
            dialog.cmdImport_Click();
            QCOMPARE(patch.ui.messages.last(),
                     QStringLiteral("Art (4) needs its index file: choose it with \"...\" beside IDX (the game "
                                    "names it like artidx.mul)."));
            QCOMPARE(patch.ui.kinds.last(), UserInterface::MessageKind::Warning);
            // The dialog is never shown here, so result() tells whether it closed. Rejected is
            // also its value at the start, so the warning has left it unchanged.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            // With the index back the same dialog can go on. This import is the one remembered;
            // the block ends after it, so the first dialog is gone before the next one opens.
            dialog.txtIDX->setText(patch.Path(QStringLiteral("artidx.mul")));
            dialog.cmdImport_Click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        frmImport again(window);
        QCOMPARE(again.cboMULType->currentText(), QStringLiteral("Art (4)"));
        QCOMPARE(again.txtMUL->text(), patch.Path(QStringLiteral("art.mul")));
        QCOMPARE(again.txtIDX->text(), patch.Path(QStringLiteral("artidx.mul")));
    }

    // "0.5" and "1.5" round to the even neighbours 0 and 2, so the second row asks for the same
    // blocks as the first. Had the fraction been cut off, block 2 would be missing. A lower limit
    // above the upper one is no failure: it matches no block.
    void importsMulBlocksAndRefreshesTheWindow_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("summary");
        const QString leftOut = "Imported 2 blocks from art.mul; 1 record without data left out";
        QTest::newRow("all three") << "0"
                                   << "2" << QStringList{"0|3|5", "2|2|0"} << leftOut;
        QTest::newRow("rounded limits") << "0.5"
                                        << "1.5" << QStringList{"0|3|5", "2|2|0"} << leftOut;
        QTest::newRow("from above to") << "10"
                                       << "5" << QStringList() << "Imported 0 blocks from art.mul";
    }

    void importsMulBlocksAndRefreshesTheWindow()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, rows);
        QFETCH(QString, summary);
        TestPatch patch;
        frmStart window(patch.store);
        patch.WriteFile(QStringLiteral("art.mul"), "abcde");
        // Record 0 has bytes 0 to 2 and the extra 5, record 2 has bytes 3 and 4. The record of -1
        // marks a block without data: it is not stored, but the summary counts it as left out.
        patch.WriteFile(QStringLiteral("artidx.mul"), Index({{0, 3, 5}, {-1, -1, -1}, {3, 2, 0}}));
        patch.store.Patches[FileId::Art].Count = 99; // stale: the import recounts
        frmImport dialog(window);
        dialog.show();
        Select(dialog, QStringLiteral("Art (4)"));
        dialog.txtMUL->setText(patch.Path(QStringLiteral("art.mul")));
        dialog.txtIDX->setText(patch.Path(QStringLiteral("artidx.mul")));
        dialog.txtBlockFrom->setText(from);
        dialog.txtBlockTo->setText(to);
        dialog.cmdImport_Click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(Rows(window, FileId::Art), rows);
        // Child 2 is the Art entry of the tree. Its number must come from the fresh count, such as
        // 2, and not from the 99 set above.
        QCOMPARE(window.twMenu->topLevelItem(0)->child(2)->text(0),
                 QStringLiteral("Art (%1)").arg(rows.size()));
        QStringList waits{"Importing MUL data. Please wait"};
        // A list without rows is not announced. The comparison below covers the order of the wait
        // texts and any that should not be there.
        if (!rows.isEmpty()) waits << "Listing Art. Please wait.";
        QCOMPARE(patch.ui.waits, waits);
        QCOMPARE(window.sbStart->currentMessage(), summary);
    }

    // A container dropped or named on the command line fills the dialog in:
    // its kind by the names of its entries, the container as the MUL, no
    // index; the gump's width and height become the extra.
    void importsFromAGameContainer()
    {
        TestPatch patch;
        frmStart window(patch.store);
        QByteArray gump;
        // The container's gump starts with its width, 3, and its height, 2, as four bytes each,
        // followed by nine bytes of data.
        le::AppendI32(gump, 3);
        le::AppendI32(gump, 2);
        gump += "gumpbytes";
        const QString file = patch.Path(QStringLiteral("gumpartLegacyMUL.uop"));
        // The entry is named as the game's container names Gumps block 7. SourceOfFile goes by
        // that name, so the file has to be written before it is asked.
        patch.WriteFile(QStringLiteral("gumpartLegacyMUL.uop"),
                        ContainerEncoder::Container({{mGameFolder::EntryName(FileId::Gumps, 7), gump}}));
        frmImport dialog(window);
        dialog.show();
        // Takes the way of a dropped file: the source and the path are set together, without the
        // file dialog.
        dialog.TakeFile(mImport::SourceOfFile(file), file);
        QCOMPARE(dialog.cboMULType->currentText(), QStringLiteral("Gumps (12)"));
        QCOMPARE(dialog.txtMUL->text(), file);
        QVERIFY(!dialog.txtIDX->isVisible());
        dialog.cmdImport_Click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The length is 9, not 17, because width and height have moved out of the data into the
        // extra: 3 in the upper sixteen bits and 2 in the lower give 30002 in hexadecimal.
        QCOMPARE(Rows(window, FileId::Gumps), QStringList{"7|9|30002"});
        QCOMPARE(window.sbStart->currentMessage(),
                 QStringLiteral("Imported 1 block from gumpartLegacyMUL.uop"));
    }

    void importsMuoWithinTheFileIdLimits()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // The FileIDs are 4, 12 and 128: one below the limits 5 to 128, one inside and one exactly
        // on the upper end.
        for (int fileId : {FileId::Art, FileId::Gumps, FileId::Light})
            patch.store.StoreBlock(fileId, 1, 0, "x", 1);
        QVERIFY(mPatch::SaveMUO(patch.store, patch.Path(QStringLiteral("three.muo"))));
        // Empties the store after saving, so the blocks counted below can only have come from the
        // file.
        patch.store.InitPatch();
        frmImport dialog(window);
        dialog.txtMUL->setText(patch.Path(QStringLiteral("three.muo")));
        dialog.txtFileIDFrom->setText(QStringLiteral("5"));
        // Read as 128: the limit is taken from the leading number. Light, 128, is still imported,
        // so the upper end is part of the range.
        dialog.txtFileIDTo->setText(QStringLiteral("128abc"));
        dialog.cmdImport_Click();
        QCOMPARE(patch.store.PresentBlocks(FileId::Art, FileId::Art), 0);
        QCOMPARE(patch.store.PresentBlocks(FileId::Gumps, FileId::Gumps), 1);
        QCOMPARE(patch.store.PresentBlocks(FileId::Light, FileId::Light), 1);
        QVERIFY(patch.ui.waits.contains(QStringLiteral("Importing MUO file. Please wait.")));
    }

    void exportOfAnEmptyPatchTellsTheUserAndCloses()
    {
        TestPatch patch;
        frmStart window(patch.store);
        frmExport dialog(window);
        dialog.show();
        // The settings were cleared before the test, so this is the choice of a first start.
        QCOMPARE(dialog.cboMULType->currentText(), QStringLiteral("Verdata (Verdata.mul)"));
        QCOMPARE(dialog.cboMULType->currentData().toInt(), 301);
        dialog.cmdExport_Click();
        QCOMPARE(patch.ui.messages, QStringList{QStringLiteral("There are no blocks in the patch to save.")});
        // The wait begins before the patch is found to be empty, and the dialog closes although no
        // file was written.
        QCOMPARE(patch.ui.waits.last(), QStringLiteral("Exporting to verdata. Please wait."));
        QVERIFY(!dialog.isVisible());
    }

    void successfulInstallIsTold()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // An old file with another block, so that the backups below can be told from the new file.
        patch.WriteFile(QStringLiteral("verdata.mul"), VerdataBytes({{FileId::Art, 9, "old"}}));
        patch.store.StoreBlock(FileId::Art, 1, 0, "x", 1);
        // Its extra is 0, so width and height are both 0. That does not stop the install, but the
        // message has to report it.
        patch.store.StoreBlock(FileId::Gumps, 2, 0, "yz", 2);
        frmExport dialog(window);
        dialog.show();
        dialog.cmdExport_Click();
        // A gump without width and height is what the check of the new file
        // finds in it.
        const QString folder = QDir::toNativeSeparators(patch.Folder());
        QCOMPARE(patch.ui.messages.size(), 1);
        QCOMPARE(
            patch.ui.messages.first(),
            "2 blocks installed into " + folder + "verdata.mul.\r\nThe previous verdata.mul is kept as " +
                folder + "verdata.bak.\r\nThe verdata.mul as it was before the first install is kept as " +
                folder +
                "verdata.mul.orig.\r\n\r\nThe check of the new file found:\r\ngump extras with a width or "
                "height of 0: 1 (Gumps 0x2)");
        QCOMPARE(patch.ReadFile(QStringLiteral("verdata.bak")), VerdataBytes({{FileId::Art, 9, "old"}}));
        // At the first install both copies hold the same old file. They have different tasks:
        // verdata.bak is the file before the latest install, verdata.mul.orig the one before the
        // first.
        QCOMPARE(patch.ReadFile(QStringLiteral("verdata.mul.orig")), VerdataBytes({{FileId::Art, 9, "old"}}));
        QVERIFY(!dialog.isVisible());
    }

    // Closing saves the dialog's place, and the next dialog opens there,
    // also under a new main window.
    void importDialogComesBackWhereItWasClosed()
    {
        TestPatch patch;
        {
            frmStart window(patch.store);
            frmImport first(window);
            first.show();
            // The window system may place a window while it is being shown. Moving it before it is
            // exposed could be undone by that, and the place saved would be another one.
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            first.move(210, 150);
            // The button closes the dialog and so saves its place; the block then ends and
            // destroys the dialog and its main window, so the place can only come back from the
            // settings.
            first.cmdCancel->click();
        }
        frmStart window(patch.store);
        frmImport next(window);
        QCOMPARE(next.pos(), QPoint(210, 150));
    }

    void exportNeitherRepeatsNorClosesWhileRunning()
    {
        TestPatch patch;
        frmStart window(patch.store);
        frmExport dialog(window);
        dialog.show();
        ReactingInterface ui;
        InstallUserInterface(&ui);
        bool openWhileRunning = false;
        // Runs while the first export is telling its message and tries all the ways to disturb it:
        // a second export, reject and close. The flag is taken there and then, because the dialog
        // is closed once the export returns.
        ui.react = [&] {
            dialog.cmdExport_Click();
            dialog.reject();
            dialog.close();
            openWhileRunning = dialog.isVisible() && !dialog.cmdExport->isEnabled();
        };
        dialog.cmdExport_Click();
        // The local interface is taken out before the comparisons, which may leave the test early.
        InstallUserInterface(&patch.ui);
        QVERIFY(openWhileRunning);
        // A second export would have told its own message, so a count of one shows that the inner
        // call did nothing.
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY(!dialog.isVisible());
    }

    // One entry per block unless "Append to the old entries" is on, and the
    // dialog remembers the last choice, also a cancelled one.
    void exportAppendIsRemembered()
    {
        TestPatch patch;
        QSettings(AppTitle(), QString()).remove(QStringLiteral("frmExport/AppendToOldEntries"));
        frmStart window(patch.store);
        QByteArray old;
        // A count of 2, then two entries for the same block, Art 1, as appending leaves them. An
        // entry is five numbers of four bytes, so the data starts at 4 + 2 * 20 = 44, with one
        // byte at 44 and one at 45.
        for (qint32 field : {2, 4, 1, 44, 1, 0, 4, 1, 45, 1, 0})
            le::AppendI32(old, field);
        old += "ab";
        patch.WriteFile(QStringLiteral("verdata.mul"), old);
        patch.store.StoreBlock(FileId::Art, 1, 7, "new", 3);
        {
            frmExport dialog(window);
            dialog.show();
            QVERIFY(!dialog.chkAppend->isChecked());
            dialog.cmdExport_Click();
            QVERIFY(!dialog.isVisible());
        }
        QByteArray compact;
        // Without appending, both old entries give way to one: the count 1, then Art block 1 at
        // offset 4 + 20 = 24 with 3 bytes and the extra 7.
        for (qint32 field : {1, 4, 1, 24, 3, 7})
            le::AppendI32(compact, field);
        QCOMPARE(patch.ReadFile(QStringLiteral("verdata.mul")), compact + "new");
        QCOMPARE(patch.ReadFile(QStringLiteral("verdata.bak")), old);
        {
            frmExport dialog(window);
            // Set in a dialog that is then cancelled: the choice has to be saved on closing, not
            // by the export.
            dialog.chkAppend->setChecked(true);
            dialog.show();
            dialog.cmdCancel->click();
        }
        frmExport dialog(window);
        QVERIFY(dialog.chkAppend->isChecked());
        dialog.chkAppend->setChecked(false);
        dialog.cmdCancel->click();
        // The one message is from the first dialog; the two cancelled ones told nothing.
        QCOMPARE(patch.ui.messages.size(), 1);
        QVERIFY2(patch.ui.messages.first().contains(QStringLiteral(" installed into ")),
                 qPrintable(patch.ui.messages.first()));
    }

    // The dialog names its folder, the program's (or the game's) at first;
    // a folder without verdata.mul gets one only when the user says so, and
    // the folder used is offered next time.
    void exportNamesItsFolderAndOffersToCreate()
    {
        TestPatch patch;
        QSettings(AppTitle(), QString()).remove(QStringLiteral("frmExport/Folder"));
        QVERIFY(QDir(patch.Folder()).mkdir(QStringLiteral("game")));
        const QString game = QDir::toNativeSeparators(patch.Path(QStringLiteral("game")));
        frmStart window(patch.store);
        patch.store.StoreBlock(FileId::Art, 1, 0, "x", 1);
        {
            frmExport dialog(window);
            dialog.show();
            QCOMPARE(dialog.txtFolder->text(), QDir::toNativeSeparators(frmExport::DefaultFolder()));
            // The new folder exists but is empty, so the export has to ask before it makes a file
            // there.
            dialog.txtFolder->setText(game);
            // After a No the dialog stays open with its folder, and no file has been made, not
            // even a backup.
            patch.ui.answers = {UserInterface::Answer::No};
            dialog.cmdExport_Click();
            QCOMPARE(patch.ui.questions, QStringList{"There is no verdata.mul in " + game +
                                                     ".\r\nMake one that holds the patch alone?"});
            QVERIFY(dialog.isVisible());
            QVERIFY(QDir(game).isEmpty());
            patch.ui.answers = {UserInterface::Answer::Yes};
            dialog.cmdExport_Click();
            QVERIFY(!dialog.isVisible());
        }
        // Opened with the class that reads verdata files, which shows that the new file is well
        // formed and holds the patch's one block.
        cVerdata installed;
        QCOMPARE(installed.cOpen(patch.Path("game/verdata.mul")), qint32(FileResult::Success));
        QCOMPARE(installed.cCount(), 1);
        installed.cClose();
        // Four zero bytes are a verdata file with a count of 0. With no file to keep, this stands
        // for the state before the install.
        QCOMPARE(patch.ReadFile("game/verdata.mul.orig"), QByteArray(4, '\0'));
        QCOMPARE(patch.ui.messages.size(), 1);
        QVERIFY2(patch.ui.messages.first().startsWith("1 block installed into " + game + QDir::separator() +
                                                      "verdata.mul.\r\nThere was no verdata.mul before; "),
                 qPrintable(patch.ui.messages.first()));
        frmExport dialog(window);
        // The folder is remembered from the dialog that installed, in place of the default checked
        // at the start.
        QCOMPARE(dialog.txtFolder->text(), game);
    }

    void cancelWritesNothing()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // The patch holds a block, so an export started by mistake would have something to write.
        patch.store.StoreBlock(FileId::Art, 1, 0, "x", 1);
        const QStringList before = QDir(patch.Folder()).entryList(QDir::Files);
        frmExport dialog(window);
        dialog.show();
        dialog.cmdCancel->click();
        QVERIFY(!dialog.isVisible());
        // The names of the files are compared, which is enough to notice a new verdata.mul, a
        // backup or a temporary file.
        QCOMPARE(QDir(patch.Folder()).entryList(QDir::Files), before);
    }

    // The dialogs state filters as pairs of text and pattern, parted by "|". Qt wants them parted
    // by ";;" with the pattern in brackets. A text that names its pattern is kept, without a blank
    // at its end; one that does not gets it added: "Patches|*.muo" becomes "Patches (*.muo)".
    void dialogFiltersInTheDialogsForm_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("dialogFilter");
        QTest::newRow("one entry") << "MUO Patchfile (*.muo) |*.muo"
                                   << "MUO Patchfile (*.muo)";
        QTest::newRow("two entries") << "MUL index (*.idx)|*.idx|MUL index (*.mul)|*.mul"
                                     << "MUL index (*.idx);;MUL index (*.mul)";
        QTest::newRow("pattern not named") << "Patches|*.muo"
                                           << "Patches (*.muo)";
    }

    void dialogFiltersInTheDialogsForm()
    {
        QFETCH(QString, filter);
        QFETCH(QString, dialogFilter);
        QCOMPARE(QtUserInterface::DialogFilter(filter), dialogFilter);
    }
};

QTEST_MAIN(ImportExportTest)
#include "test_ui_import.moc"
