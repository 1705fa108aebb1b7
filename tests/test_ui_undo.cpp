// Undo and redo in the window: every change of the patch comes back
// exactly, entries and counts, and goes again.
#include "BlockEncoders.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"
#include "ui/uScrollPicture.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTableView>
#include <QUndoStack>
#include <QUrl>
#include <QtTest>
#include <functional>

namespace
{

// Every entry of the kinds the tests change, their counts and the flags.
struct State {
    // One flat list: for each kind its count, then block, size, extra and offset of every present
    // block. With the offset in it, an undo that restored equal bytes at another place would show
    // as a difference.
    std::vector<qint32> fields;
    // Held beside the entries because the verdata change touches only these.
    std::array<quint8, kFileIdCount> flags;

    bool operator==(const State& other) const { return fields == other.fields && flags == other.flags; }
};

// Takes a snapshot that stays as it is while the patch changes. FillPatch stores 1536 map blocks
// and 6 gumps, so its list has 3 counts + 4 * 1542 = 6171 numbers. The stored bytes themselves are
// not compared.
State StateOf(const Patch& patch)
{
    State state{{}, patch.InVerdata};
    for (int fileId : {FileId::Map, FileId::Gumps, FileId::Sound}) {
        state.fields.push_back(patch.Patches[size_t(fileId)].Count);
        patch.ForEachPresent(fileId, 0, INT32_MAX, [&](qint32 block, const BlockEntry& entry) {
            state.fields.insert(state.fields.end(), {block, entry.Size, entry.Extra, entry.Offset});
        });
    }
    return state;
}

using Change = std::function<void(frmStart&, TestPatch&)>;

// The map's first three columns of 512 blocks, and gumps 0..5 of 2 x 1.
void FillPatch(TestPatch& patch)
{
    // Blocks 0 to 1535, each with a body of one byte; this is the area the map rectangle test
    // deletes.
    for (qint32 block = 0; block < 3 * 512; ++block)
        patch.store.StoreBlock(FileId::Map, block, 0, "m", 1);
    for (qint32 block = 0; block < 6; ++block) {
        // The first pixel is block + 1, so no two gumps have the same body.
        const QByteArray gump = BlockEncoders::Gump(BlockEncoders::Colors16{2, 1, {quint16(block + 1), 0}});
        // The extra holds width and height: (2 << 16) | 1 = 0x20001.
        patch.store.StoreBlock(FileId::Gumps, block, 0x20001, gump.constData(), qint32(gump.size()));
    }
    // Comes after the last StoreBlock, so that the counts cover all the blocks before a window or
    // a snapshot reads them.
    patch.store.Recount();
}

// Brings up the gump list with these rows selected and the first of them current, as the menu
// commands expect to find it. The rows must not be empty. After FillPatch, row n is gump n.
void OnRows(frmStart& window, const QList<int>& rows)
{
    ShowKind(window, FileId::Gumps);
    QTableView* list = window.ListOf(FileId::Gumps);
    SelectRows(list, rows);
    list->setCurrentIndex(list->model()->index(rows.first(), 1));
    // Making a row current also selects it and may drop the others, so the selection is made
    // again: {1, 2, 4} would otherwise shrink to row 1.
    SelectRows(list, rows);
}

} // namespace

// Lets a std::function travel in a QVariant, which the test table needs for its column of changes.
Q_DECLARE_METATYPE(Change)

class UndoTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_settings;

  private slots:
    void initTestCase() { IsolateSettings(m_settings); }

    // Each row holds an action to run on a filled patch and the text the Undo entry must then
    // show. In the commands the number picks the kind: 12 for gumps, 0 for the map.
    void everyChangeComesBack_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("undoText");
        QTest::newRow("delete of rows") << Change([](frmStart& window, TestPatch&) {
            OnRows(window, {1, 2, 4});
            mMenu::PopupMenu_Run(window, QStringLiteral("DELETE 12"));
        }) << "&Undo Delete Gumps blocks";
        QTest::newRow("delete of the map rectangle") << Change([](frmStart& window, TestPatch&) {
            // The corners are inclusive: 3 columns of 512 rows make the 1536 blocks named in the
            // undo text.
            window.pageMap->X1 = 0, window.pageMap->Y1 = 0, window.pageMap->X2 = 2, window.pageMap->Y2 = 511;
            mMenu::PopupMenu_Run(window, QStringLiteral("DELETE 0"));
        }) << "&Undo Delete Map blocks (1536 blocks)";
        QTest::newRow("import from dat files") << Change([](frmStart& window, TestPatch& patch) {
            QDir().mkpath(patch.Path("import"));
            // Four rows are selected below, but only 1 and 2 have a file, and the second file is
            // empty. One import thus meets a filled, an empty and an absent file.
            patch.WriteFile("import/C_1.dat", "new bytes");
            patch.WriteFile("import/C_2.dat", QByteArray());
            OnRows(window, {0, 1, 2, 3});
            mMenu::PopupMenu_Run(window, QStringLiteral("IMPORT 12"));
        }) << "&Undo Import Gumps from dat files";
        QTest::newRow("replace from picture") << Change([](frmStart& window, TestPatch& patch) {
            QImage picture(7, 3, QImage::Format_ARGB32);
            picture.fill(qRgb(200, 8, 64));
            // A failing check inside the lambda leaves only the lambda; the failure is recorded,
            // but the calling test goes on.
            QVERIFY(picture.save(patch.Path("new.png")));
            // Queued before the command runs, since the command takes its file name from these
            // answers.
            patch.ui.fileAnswers << patch.Path("new.png");
            OnRows(window, {3});
            mMenu::PopupMenu_Run(window, QStringLiteral("PICTURE 12"));
            // The new size shows in the extra: width 7 and height 3 give 0x70003.
            QCOMPARE(patch.store.Entry(FileId::Gumps, 3).Extra, (7 << 16) | 3);
        }) << "&Undo Replace Gumps block from picture";
        QTest::newRow("a picture dropped on a row") << Change([](frmStart& window, TestPatch& patch) {
            QImage picture(3, 2, QImage::Format_ARGB32);
            picture.fill(qRgb(8, 200, 8));
            QVERIFY(picture.save(patch.Path("dropped.png")));
            // Shown so that the list is laid out and row 4 has a real place to drop on.
            window.show();
            // Row 0 is selected while the drop goes to row 4, so the position of the drop has to
            // decide, not the selection.
            OnRows(window, {0});
            QTableView* list = window.ListOf(FileId::Gumps);
            // The row's centre is in viewport coordinates, but the events go to the window, so it
            // is mapped there.
            const QPoint row =
                list->viewport()->mapTo(&window, list->visualRect(list->model()->index(4, 1)).center());
            QMimeData files;
            files.setUrls({QUrl::fromLocalFile(patch.Path("dropped.png"))});
            QDragEnterEvent enter(row, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
            // Starts out refused, so the accepted state checked below can only come from the
            // window's handling.
            enter.ignore();
            QCoreApplication::sendEvent(&window, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(row, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &drop);
            QVERIFY(drop.isAccepted());
            // Waits with the event loop running, because the picture may be taken in only after
            // the drop event has returned.
            QTRY_COMPARE(patch.store.Entry(FileId::Gumps, 4).Extra, (3 << 16) | 2);
        }) << "&Undo Replace Gumps block from picture";
        QTest::newRow("pictures from a folder") << Change([](frmStart& window, TestPatch& patch) {
            QDir().mkpath(patch.Path("pictures"));
            QImage picture(4, 4, QImage::Format_ARGB32);
            picture.fill(qRgb(8, 8, 8));
            QVERIFY(picture.save(patch.Path("pictures/C_1.png")));
            // C_1 names a gump that is there already and 0x20 one that is not, so the count goes
            // from 6 to 7 and the undo has both a replaced and an added block to take back.
            QVERIFY(picture.save(patch.Path("pictures/0x20.png")));
            patch.ui.fileAnswers << patch.Path("pictures");
            OnRows(window, {0});
            mMenu::PopupMenu_Run(window, QStringLiteral("FOLDER 12"));
            QCOMPARE(patch.store.Patches[FileId::Gumps].Count, 7);
        }) << "&Undo Import Gumps from folder";
        QTest::newRow("edit extra") << Change([](frmStart& window, TestPatch& patch) {
            // Typed in hex: width and height change places, from 0x20001 to 0x10002, while the
            // body stays.
            patch.ui.textAnswers << "0x10002";
            OnRows(window, {5});
            mMenu::PopupMenu_Run(window, QStringLiteral("EXTRA 12"));
            QCOMPARE(patch.store.Entry(FileId::Gumps, 5).Extra, 0x10002);
        }) << "&Undo Edit Gumps extra";
        QTest::newRow("the verdata flag") << Change([](frmStart& window, TestPatch&) {
            // Changes no entry, so only the flags in State can tell before from after.
            mMenu::PopupMenu_Run(window, QStringLiteral("VERDATA 12"));
        }) << "&Undo Put Gumps in verdata";
    }

    void everyChangeComesBack()
    {
        QFETCH(Change, change);
        QFETCH(QString, undoText);
        TestPatch patch;
        FillPatch(patch);
        frmStart window(patch.store);
        // The patch was filled behind the window's back, so the pages are brought up to date
        // before anything is selected.
        mMenu::Pages_Update(window);
        const State before = StateOf(patch.store);
        change(window, patch);
        const State after = StateOf(patch.store);
        // Without a real change the comparisons after undo and redo would prove nothing.
        QVERIFY(!(after == before));
        QCOMPARE(window.mnuUndo->text(), undoText);
        QVERIFY(window.mnuUndo->isEnabled());
        QVERIFY(window.isWindowModified());

        window.mnuUndo->trigger();
        QVERIFY(StateOf(patch.store) == before);
        QVERIFY(!window.isWindowModified()); // back as it was when the window took it
        QCOMPARE(window.twMenu->topLevelItem(0)->child(6)->text(0), QStringLiteral("Gumps (6)"));
        QCOMPARE(window.ListOf(FileId::Gumps)->model()->rowCount(), 6);
        // A single undo has to empty the stack: a change of many blocks, such as the 1536 of the
        // map, is one step.
        QVERIFY(!window.mnuUndo->isEnabled());
        window.mnuRedo->trigger();
        QVERIFY(StateOf(patch.store) == after);
        QVERIFY(window.isWindowModified());
        QVERIFY(window.mnuUndo->isEnabled());
        QVERIFY(!window.mnuRedo->isEnabled());
        // Nothing in the change, the undo or the redo may have raised a message.
        QCOMPARE(patch.ui.messages, QStringList());
    }

    // Saving keeps what can be undone, and undo and redo back to what was
    // saved leave nothing unsaved; New starts without it.
    void saveKeepsTheStackNewEmptiesIt()
    {
        TestPatch patch;
        FillPatch(patch);
        frmStart window(patch.store);
        mMenu::Pages_Update(window);
        OnRows(window, {0});
        mMenu::PopupMenu_Run(window, QStringLiteral("DELETE 12"));
        patch.ui.fileAnswers << patch.Path("saved.muo");
        window.mnuSaveAs_Click();
        QVERIFY(QFileInfo::exists(patch.Path("saved.muo")));
        QVERIFY(!window.isWindowModified());
        QVERIFY(window.undoStack->canUndo());
        // The saved file lacks the deleted gump, so undoing brings back 6 gumps and at the same
        // time makes the window modified. The redo returns to the saved state and clears the mark.
        window.mnuUndo->trigger();
        QCOMPARE(patch.store.Patches[FileId::Gumps].Count, 6);
        QVERIFY(window.isWindowModified());
        window.mnuRedo->trigger();
        QVERIFY(!window.isWindowModified());
        patch.ui.answers << UserInterface::Answer::Discard;
        window.mnuNew_Click();
        // Both directions are checked, because steps kept from the old patch would act on blocks
        // the new one does not have.
        QVERIFY(!window.undoStack->canUndo());
        QVERIFY(!window.undoStack->canRedo());
    }
};

QTEST_MAIN(UndoTest)
#include "test_ui_undo.moc"
