/*
 * Drives the main window as a user would, through menu commands, keys and mouse clicks, and checks
 * that the tree, lists, map picture, popup and status bar agree with the patch behind them. A test
 * builds its own TestPatch, fills it with blocks and, except for the model test, opens an frmStart
 * on its store. Where blocks are stored directly, mMenu::Pages_Update usually has to follow before
 * tree and lists are read. TestPatch's ui stands in for dialogs: answers are queued before a
 * command runs, and messages and wait texts are read back afterwards. Only the settings folder is
 * shared between tests.
 */
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "core/BlockCommands.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/mMuls.h"
#include "pictures/BlockPicture.h"
#include "support/Services.h"
#include "support/UserInterface.h"
#include "ui/BlockListModel.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"
#include "ui/uBlockPreview.h"
#include "ui/uLicense.h"
#include "ui/uScrollPicture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace
{

// Empty data is stored with length -1, which makes a block that is present but has size 0, as
// opposed to one that is absent. The recount covers just this kind, from fileId to fileId, so the
// counts are right after each call.
void Store(Patch& patch, int fileId, qint32 block, qint32 extra, const QByteArray& data)
{
    patch.StoreBlock(fileId, block, extra, data.constData(), data.isEmpty() ? -1 : qint32(data.size()));
    patch.Recount(fileId, fileId);
}

// Each row as "ID|Size|Flags"; the hidden first column must stay empty.
QStringList Rows(const QTableView* list)
{
    // Rows come in the order the view's own model gives, so sorting and hiding show up in the
    // result. Block 0x1F4 with three bytes and extra 0x12 reads "1F4|3|12".
    QStringList rows;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        // A filled first column replaces the whole result by one telling text, so the caller's
        // comparison fails with the reason in its output.
        if (!model->index(row, 0).data().toString().isEmpty())
            return {QStringLiteral("first column not empty")};
        rows << QStringList{model->index(row, 1).data().toString(), model->index(row, 2).data().toString(),
                            model->index(row, 3).data().toString()}
                    .join(QLatin1Char('|'));
    }
    return rows;
}

// Gives the root's text first and then its direct children in tree order. It relies on the tree
// having a top-level item, since the root is used without a test.
QStringList TreeTexts(const QTreeWidget* tree)
{
    QStringList texts;
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    texts << root->text(0);
    for (int child = 0; child < root->childCount(); ++child)
        texts << root->child(child)->text(0);
    return texts;
}

// Finds a child by the key in its KeyRole data and falls back to the root. That is how "PATCHES"
// is reached, but a mistyped key also gives the root, so a wrong key shows up as an unexpected
// "Patch" text and not as a null pointer.
QTreeWidgetItem* Node(const QTreeWidget* tree, const QString& key)
{
    QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int child = 0; child < root->childCount(); ++child)
        if (root->child(child)->data(0, mMenu::KeyRole).toString() == key) return root->child(child);
    return root;
}

// Returns the one page that is not hidden, or null when there is none or more than one, so a
// comparison with the expected page also proves that the others are hidden. The tree, the title
// and the preview are left out because they are not pages to choose between.
QWidget* VisiblePage(frmStart& window)
{
    QWidget* shown = nullptr;
    // Only direct children count; otherwise the widgets inside a page, such as a list's viewport,
    // would be taken for pages.
    const QList<QWidget*> pages = window.centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* page : pages)
        if (page != window.twMenu && page != window.lblTitle && page != window.pagePreview &&
            !page->isHidden()) {
            if (shown) return nullptr; // more than one
            shown = page;
        }
    return shown;
}

// Notes each control painted and, for the status bar, the text it showed.
class PaintRecorder : public QObject
{
  public:
    // In order of painting, with a control entered again for each further paint.
    QList<QObject*> controls;
    QStringList statusTexts;

  protected:
    // The filter sees the event before the control does and returns false, so the control still
    // paints itself. The status text is read at that moment, which tells what was really drawn and
    // not just what was set later.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint) return false;
        controls << watched;
        if (auto* bar = qobject_cast<QStatusBar*>(watched)) statusTexts << bar->currentMessage();
        return false;
    }
};

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the test of the same name. Since the settings folder lives as long as the
// class, a choice the window saves in one test reaches the windows of later ones.
class MainWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    // QtTest calls this once before the first test, so the settings are redirected before any
    // window is made.
    void initTestCase() { IsolateSettings(m_settings); }

    void treeShowsEveryKindWithItsCount()
    {
        TestPatch patch;
        frmStart window(patch.store);
        Store(patch.store, FileId::Art, 1, 0, "a");
        Store(patch.store, FileId::Art, 2, 0, "b");
        Store(patch.store, FileId::Light, 0, 0, "c");
        mMenu::Pages_Update(window);
        // The count in brackets is the number of present blocks: two were stored for Art and one
        // for Light. Kinds without blocks stay in the tree with 0.
        QCOMPARE(TreeTexts(window.twMenu),
                 (QStringList{"Patch", "Map (0)", "Statics (0)", "Art (2)", "Anim (0)", "Sound (0)",
                              "Texmaps (0)", "Gumps (0)", "Multis (0)", "Skills (0)", "Tiledata (0)",
                              "Animdata (0)", "Hues (0)", "Light (1)", "Radarcol (0)"}));
        QTreeWidgetItem* root = window.twMenu->topLevelItem(0);
        QCOMPARE(root->data(0, mMenu::KeyRole).toString(), QStringLiteral("PATCHES"));
        // The key is "P" and the kind's number, not its place in the tree: Light is child 12 but
        // has number 128.
        QCOMPARE(root->child(12)->data(0, mMenu::KeyRole).toString(), QStringLiteral("P128"));
        QVERIFY(root->isExpanded());
        // Only the kinds with blocks make the user wait.
        QCOMPARE(patch.ui.waits, (QStringList{"Listing Art. Please wait.", "Listing Light. Please wait."}));
    }

    void listShowsIdSizeAndFlagsOfPresentBlocks()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // Blocks are stored out of order on purpose: the list must come out by block number, 5
        // before 1F4 before 10000.
        Store(patch.store, FileId::Art, 0x1F4, 0x12, "abc");
        // An extra of -1 shows as the unsigned 32-bit FFFFFFFF, and the block is listed with size
        // 0 because it is present without data.
        Store(patch.store, FileId::Art, 5, -1, QByteArray());
        Store(patch.store, FileId::Art, 0x10000, 0x7F00AB, "x");
        // Block 9 is stored and then deleted, so a list that showed each block ever stored would
        // fail here.
        Store(patch.store, FileId::Art, 9, 0, "gone");
        patch.store.DeleteBlock(FileId::Art, 9);
        mMenu::Pages_Update(window);
        QTableView* list = window.ListOf(FileId::Art);
        QCOMPARE(Rows(list), (QStringList{"5|0|FFFFFFFF", "1F4|3|12", "10000|1|7F00AB"}));
        QCOMPARE(list->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Size"));
        QVERIFY(list->isColumnHidden(0));
        // A kind without blocks has no rows but keeps its four columns, the hidden first one
        // included.
        QCOMPARE(Rows(window.ListOf(FileId::Gumps)), QStringList());
        QCOMPARE(window.ListOf(FileId::Gumps)->model()->columnCount(), 4);
    }

    // The lists follow the patch's own announcements: an import, a block
    // command and a new patch show without anyone relisting.
    void listFollowsThePatch()
    {
        TestPatch patch;
        frmStart window(patch.store);
        QVERIFY(WriteArt(patch.Folder()));
        // The list is fetched before the import so that its model exists to hear the announcement;
        // a list made afterwards would show the blocks without having followed anything.
        const QTableView* list = window.ListOf(FileId::Art);
        QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(list->model(), &QAbstractItemModel::rowsRemoved);
        QVERIFY(
            mMuls::LoadMUL(patch.store, patch.Path("art.mul"), patch.Path("artidx.mul"), FileId::Art, 0, 4));
        // Block 2 is missing from the range 0 to 4 that was asked for, so four blocks are listed.
        // The whole import costs one model reset, not one per block.
        QCOMPARE(Rows(list), (QStringList{"0|1|0", "1|2|10", "3|4|30", "4|5|40"}));
        QCOMPARE(reset.count(), 1);
        QCOMPARE(Node(window.twMenu, "P4")->text(0), QStringLiteral("Art (4)"));

        // The range 1 to 3 includes both ends, yet two blocks are counted as done because block 2
        // was absent. Blocks 1 and 3 are neighbouring rows, so they leave in a single rowsRemoved,
        // and the reset count staying at 1 shows that the list was not rebuilt.
        QCOMPARE(mBlocks::DeleteBlocks(patch.store, FileId::Art, {{1, 3}}).done, 2);
        QCOMPARE(Rows(list), (QStringList{"0|1|0", "4|5|40"}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(reset.count(), 1);

        patch.store.InitPatch();
        QCOMPARE(Rows(list), QStringList());
        QCOMPARE(Node(window.twMenu, "P4")->text(0), QStringLiteral("Art (0)"));
    }

    void modelRemovesRowRangesInPlace_data()
    {
        QTest::addColumn<int>("step");
        // With 300 rows, a step of 50 removes rows 0, 50, 100, 150, 200 and 250, which makes six
        // ranges, while a step of 2 makes 150. The two rows of data thus cover both a small and a
        // large number of ranges.
        QTest::newRow("a few ranges, one by one") << 50;
        QTest::newRow("many ranges, in one pass") << 2;
    }

    void modelRemovesRowRangesInPlace()
    {
        QFETCH(int, step);
        TestPatch patch;
        // Block numbers are three times the row number, so a mix-up of rows and blocks cannot pass
        // unnoticed.
        for (qint32 block = 0; block < 300; ++block)
            Store(patch.store, FileId::Gumps, block * 3, 0, "g");
        BlockListModel model(patch.store);
        model.SetKind(FileId::Gumps);
        // The tester is attached before the relisting so that it checks the model's signals and
        // indexes during the reset as well as during the removal, and reports a breach as a test
        // failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Relist(FileId::Gumps);
        QCOMPARE(model.rowCount(), 300);
        // Ranges are pairs of first and last row, both included, in ascending order and numbered
        // as before the removal.
        std::vector<std::pair<int, int>> ranges;
        QList<qint32> kept;
        for (int row = 0; row < 300; ++row) {
            // What stays is noted as a block number, row * 3, because the row numbers shift once
            // rows are gone. With step 2, row 1 is kept and expected as block 3.
            if (row % step == 0)
                ranges.emplace_back(row, row);
            else
                kept << row * 3;
        }
        model.RemoveRowRanges(ranges);
        QList<qint32> listed;
        for (int row = 0; row < model.rowCount(); ++row)
            listed << model.BlockAt(row);
        QCOMPARE(listed, kept);
    }

    // A heading sorts the list by its column; View > Hide Blocks Without
    // Data leaves out the blocks of size 0 and is kept for the next window.
    // The commands act on the rows chosen, never on a block left out or
    // sorted between them; Ctrl+G still finds a block.
    void listsSortAndHideBlocksWithoutData()
    {
        TestPatch patch;
        frmStart window(patch.store);
        Store(patch.store, FileId::Gumps, 1, 0x30, "ccc");
        Store(patch.store, FileId::Gumps, 2, 0x10, QByteArray());
        Store(patch.store, FileId::Gumps, 3, 0x20, "a");
        Store(patch.store, FileId::Gumps, 4, 0x10, "bb");
        mMenu::Pages_Update(window);
        QTableView* list = window.ListOf(FileId::Gumps);
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The sizes 3, 2, 1 and 0 all differ, so this order has no ties.
        list->sortByColumn(BlockListModel::SizeColumn, Qt::DescendingOrder);
        QCOMPARE(Rows(list), (QStringList{"1|3|30", "4|2|10", "3|1|20", "2|0|10"}));
        // Blocks 2 and 4 share the flags 10. The sort before had 4 ahead of 2, and now 2 comes
        // first, so ties follow the block number and not the previous order.
        list->sortByColumn(BlockListModel::FlagsColumn, Qt::AscendingOrder);
        QCOMPARE(Rows(list), (QStringList{"2|0|10", "4|2|10", "3|1|20", "1|3|30"}));
        window.mnuHideEmpty->trigger();
        QCOMPARE(Rows(list), (QStringList{"4|2|10", "3|1|20", "1|3|30"}));

        // The answer is queued first because Ctrl+G asks for the block while the key press is
        // being handled. The list is sorted by flags at this point, so block 3 must be found by
        // its number and not by its row.
        patch.ui.textAnswers << "3";
        list->setFocus();
        QTest::keyClick(list, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(list->currentIndex().siblingAtColumn(1).data().toString(), QStringLiteral("3"));
        SelectRows(list, {1, 2}); // blocks 3 and 1, with the hidden 2 between them
        mMenu::PopupMenu_Run(window, QStringLiteral("DELETE 12"));
        // Block 2 survives although its number lies between the deleted 1 and 3; a command that
        // turned the selection into a range from 1 to 3 would have taken it too.
        QCOMPARE(PresentBlocks(patch.store, FileId::Gumps), (QList<qint32>{2, 4}));
        QCOMPARE(Rows(list), QStringList{"4|2|10"});

        // A second window on the same patch starts with the saved choice already applied to its
        // list.
        frmStart next(patch.store);
        QVERIFY(next.mnuHideEmpty->isChecked());
        QCOMPARE(Rows(next.ListOf(FileId::Gumps)), QStringList{"4|2|10"});
        // Switching the choice off again also matters to later tests: they expect rows of size 0,
        // and the settings are shared.
        next.mnuHideEmpty->trigger();
        QCOMPARE(Rows(next.ListOf(FileId::Gumps)), (QStringList{"2|0|10", "4|2|10"}));
    }

    void fullAnimListAppearsAtOnce()
    {
        TestPatch patch;
        frmStart window(patch.store);
        const qint32 maxBlock = FileTypes[FileId::Anim].MaxBlock;
        // Blocks are stored directly with a single recount at the end, as Store would recount the
        // kind after each of the nearly 150,000 blocks.
        for (qint32 block = 0; block <= maxBlock; ++block)
            patch.store.StoreBlock(FileId::Anim, block, 0, nullptr, -1);
        patch.store.Recount(FileId::Anim, FileId::Anim);
        QTableView* list = window.ListOf(FileId::Anim);
        window.show();
        list->show();
        // The clock starts after the window and the list are shown, so it measures the listing,
        // the scroll to the end and the painting, but not the filling of the patch.
        QElapsedTimer clock;
        clock.start();
        mMenu::ListView_Update(list, FileId::Anim);
        list->scrollToBottom();
        QCoreApplication::processEvents();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(list->model()->rowCount(), 148810);
        // Integer division gives 7: listing pauses once for each full 20,000 blocks, and the
        // remaining 8,810 bring no further pause.
        QCOMPARE(patch.ui.breaths, 148810 / 20000);
    }

    void deleteKeyDeletesTheSelectedRows()
    {
        TestPatch patch;
        frmStart window(patch.store);
        for (qint32 block = 1; block <= 6; ++block)
            Store(patch.store, FileId::Art, block, 0, "a");
        mMenu::Pages_Update(window);
        QTableView* list = window.ListOf(FileId::Art);
        // Rows 1, 2 and 4 hold blocks 2, 3 and 5, since the blocks start at 1. Shift is held to
        // show that the key works with it as well.
        SelectRows(list, {1, 2, 4});
        QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(PresentBlocks(patch.store, FileId::Art), (QList<qint32>{1, 4, 6}));
        QCOMPARE(window.sbStart->currentMessage(), QStringLiteral("Deleted 3 blocks"));
        QCOMPARE(Rows(list), (QStringList{"1|1|0", "4|1|0", "6|1|0"}));
        QCOMPARE(Node(window.twMenu, "P4")->text(0), QStringLiteral("Art (3)"));

        // With nothing selected the key must delete nothing; the three blocks left are still
        // there.
        list->clearSelection();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(PresentBlocks(patch.store, FileId::Art).size(), 3);
    }

    void popupFollowsTheKind_data()
    {
        // The columns hold what differs between kinds. An empty caption means the item is hidden,
        // so visibility and text are checked from one value.
        QTest::addColumn<int>("fileId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("verdataEnabled");
        QTest::addColumn<bool>("verdataChecked");
        QTest::addColumn<bool>("datEnabled");
        QTest::addColumn<QString>("fileExport"); // the caption of item 11; empty: hidden
        QTest::addColumn<QString>("replace");    // the caption of item 13; empty: hidden
        QTest::newRow("Map") << 0 << "Map" << true << false << false << "" << "";
        QTest::newRow("Art") << 4 << "Art" << true << true << true << "Export as P&NG files"
                             << "Replace from pictu&re…";
        QTest::newRow("Sound") << 8 << "Sound" << true << true << true << "Export as &WAV files"
                               << "Replace from &sound…";
        QTest::newRow("Skills") << 16 << "Skills" << true << true << true << "" << "";
        QTest::newRow("Light") << 128 << "Light" << false << false << true << "Export as P&NG files"
                               << "Replace from pictu&re…";
    }

    void popupFollowsTheKind()
    {
        QFETCH(int, fileId);
        QFETCH(QString, name);
        QFETCH(bool, verdataEnabled);
        QFETCH(bool, verdataChecked);
        QFETCH(bool, datEnabled);
        QFETCH(QString, fileExport);
        QFETCH(QString, replace);
        TestPatch patch;
        frmStart window(patch.store);
        mMenu::PopupMenu_Create(window, quint8(fileId));
        const std::vector<QAction*>& items = window.mnuPop;
        // The items are reached by position, so the popup always has sixteen; those that do not
        // suit the kind are hidden and not left out.
        QCOMPARE(int(items.size()), 16);
        QVERIFY(window.mnuPopup->isVisible());
        const QString id = QString::number(fileId);
        // The first eight items are the same for all the kinds tested but for the name and number:
        // for Art, item 7 is "&Delete" with the tag "DELETE 4". The tag is the command text that
        // PopupMenu_Run takes.
        const QStringList captions{name,
                                   "",
                                   "&Put " + name + " in verdata",
                                   "",
                                   "&Export to dat file",
                                   "&Import from dat file",
                                   "",
                                   "&Delete"};
        const QStringList tags{
            "", "", "VERDATA " + id, "", "EXPORT " + id, "IMPORT " + id, "", "DELETE " + id};
        // Item 0 is the kind's name as a heading and cannot be chosen, and the separators at 1, 3
        // and 6 are disabled too. Delete stays enabled for all the kinds tested.
        const QList<bool> enabled{false, false, verdataEnabled, false, datEnabled, datEnabled, false, true};
        for (int item = 0; item < 8; ++item) {
            QCOMPARE(items[item]->isVisible(), true);
            QCOMPARE(items[item]->isSeparator(), item == 1 || item == 3 || item == 6);
            QCOMPARE(items[item]->text(), captions[item]); // a separator is a line without a "-"
            QCOMPARE(items[item]->data().toString(), tags[item]);
            QCOMPARE(items[item]->isEnabled(), enabled[item]);
            QCOMPARE(items[item]->isChecked(), item == 2 && verdataChecked);
        }
        QVERIFY(!items[8]->isVisible());
        QVERIFY(!items[9]->isVisible());
        QCOMPARE(items[10]->isVisible(), !fileExport.isEmpty());
        QVERIFY(items[10]->isSeparator());
        QCOMPARE(items[10]->text(), QString()); // no heading drawn above the export
        QCOMPARE(items[11]->isVisible(), !fileExport.isEmpty());
        if (!fileExport.isEmpty()) {
            QCOMPARE(items[11]->text(), fileExport);
            // The tag follows the caption: Sound gives "WAV 8", while Art gives "PNG 4".
            QCOMPARE(items[11]->data().toString(), fileExport.contains("WAV") ? "WAV " + id : "PNG " + id);
            QVERIFY(items[11]->isEnabled());
        }
        // The authoring items: for the kinds with a list, the extra; for
        // those made from pictures or sounds, the replacing and the folder.
        const bool listed = fileId != FileId::Map;
        // Map is the only kind among the tested rows that has a picture page in place of a list,
        // so here it alone lacks the separator and the extra item.
        QCOMPARE(items[12]->isVisible() && items[12]->isSeparator(), listed);
        QCOMPARE(items[13]->isVisible(), !replace.isEmpty());
        QCOMPARE(items[14]->isVisible(), listed);
        QCOMPARE(items[15]->isVisible(), !replace.isEmpty());
        if (!replace.isEmpty()) QCOMPARE(items[13]->text(), replace);
        QCOMPARE(items[14]->data().toString(), "EXTRA " + id);
        window.mnuPopup->hide();
    }

    void rightButtonOpensThePopupOfThePage()
    {
        TestPatch patch;
        frmStart window(patch.store);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The press goes to the viewport because that is the widget in an item view that receives
        // mouse events.
        QTest::mousePress(window.ListOf(FileId::Gumps)->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(window.mnuPopup->isVisible());
        QCOMPARE(window.mnuPop[0]->text(), QStringLiteral("Gumps"));
        window.mnuPopup->hide();
        // Statics has no list, so its page reports the click by a signal; emitting it tests the
        // connection without needing a place on the picture.
        emit window.pageStatics->MenuClick();
        QCOMPARE(window.mnuPop[0]->text(), QStringLiteral("Statics"));
        window.mnuPopup->hide();
    }

    // A delete on the map picture changes its marked pixels and the tree's
    // count; the other pictures and the lists are left as they are.
    void mapDeleteRefreshesOnlyWhatChanged()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // A map block is one pixel, numbered down the columns: block = x * 512 + y. Block 0 is at
        // (0, 0), block 1 at (0, 1) and block 512 at (1, 0), so the two neighbours of the pixel to
        // be deleted are also drawn.
        for (qint32 block : {0, 1, 512})
            patch.store.StoreBlock(FileId::Map, block, 0, QByteArray(196, '\x11').constData(), 196);
        patch.store.StoreBlock(FileId::Gumps, 7, 0, "gump", 4);
        patch.store.Recount();
        mMenu::Pages_Update(window);
        // The spy and the cleared wait texts start after Pages_Update, so that only what the
        // delete itself causes is counted.
        QSignalSpy relisted(window.ListOf(FileId::Gumps)->model(), &QAbstractItemModel::modelReset);
        const QImage before = window.pageMap->findChild<QWidget*>("picScroll")->grab().toImage();
        patch.ui.waits.clear();
        // The mark runs from X1, Y1 to X2, Y2. With both corners at (0, 1) it covers block 1
        // alone, and for the map the delete command acts on this mark instead of on selected rows.
        window.pageMap->X1 = window.pageMap->X2 = 0;
        window.pageMap->Y1 = window.pageMap->Y2 = 1;
        mMenu::PopupMenu_Run(window, QStringLiteral("DELETE 0"));
        QCOMPARE(PresentBlocks(patch.store, FileId::Map), (QList<qint32>{0, 512}));
        QCOMPARE(patch.ui.waits, QStringList());
        QCOMPARE(relisted.count(), 0);
        QVERIFY(TreeTexts(window.twMenu).contains(QStringLiteral("Map (2)")));
        const QImage after = window.pageMap->findChild<QWidget*>("picScroll")->grab().toImage();
        // Going through QColor::rgb() drops the alpha of the background constant, as the grabbed
        // pixel is opaque.
        QCOMPARE(after.pixel(0, 1), QColor::fromRgba(kPictureBackground).rgb());
        QVERIFY(before.pixel(0, 1) != after.pixel(0, 1));
        QCOMPARE(after.pixel(0, 0), before.pixel(0, 0));
        QCOMPARE(after.pixel(1, 0), before.pixel(1, 0));
        QCOMPARE(window.pageMap->X1, -1); // the mark is gone with its blocks
    }

    void commandWordsInAnyCase()
    {
        TestPatch patch;
        frmStart window(patch.store);
        Store(patch.store, FileId::Gumps, 1, 0, "a");
        Store(patch.store, FileId::Gumps, 2, 0, "b");
        mMenu::Pages_Update(window);
        SelectRows(window.ListOf(FileId::Gumps), {0});
        mMenu::PopupMenu_Run(window, QStringLiteral("delete 12"));
        QCOMPARE(PresentBlocks(patch.store, FileId::Gumps), QList<qint32>{2});

        // The command is a toggle: the first run clears the flag and the second sets it again,
        // whatever the case of the word.
        mMenu::PopupMenu_Run(window, QStringLiteral("Verdata 12"));
        QCOMPARE(patch.store.InVerdata[FileId::Gumps], quint8(0));
        mMenu::PopupMenu_Run(window, QStringLiteral("VERDATA 12"));
        QCOMPARE(patch.store.InVerdata[FileId::Gumps], quint8(1));
        mMenu::PopupMenu_Create(window, FileId::Gumps);
        QVERIFY(window.mnuPop[2]->isChecked());
        window.mnuPopup->hide();

        // 300 is not the number of a kind. The command is logged with its text and leaves the
        // blocks alone.
        mMenu::PopupMenu_Run(window, QStringLiteral("DELETE 300"));
        QVERIFY(patch.LogLines().last().contains(QStringLiteral("mMenu.PopupMenu_Run(DELETE 300): ")));
        QCOMPARE(PresentBlocks(patch.store, FileId::Gumps), QList<qint32>{2});
    }

    void datFilesOutAndBackIn()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // In the file names the kind and the block are in hex: Gumps is 12, or C, and block 500 is
        // 1F4, which gives C_1F4.dat.
        Store(patch.store, FileId::Gumps, 500, 0x33, "gump");
        Store(patch.store, FileId::Gumps, 501, 0, QByteArray());
        Store(patch.store, FileId::Gumps, 502, 0, "keep");
        mMenu::Pages_Update(window);
        QTableView* list = window.ListOf(FileId::Gumps);
        SelectRows(list, {0, 1, 2});
        QDir(patch.Folder()).mkpath(QStringLiteral("export"));
        QDir(patch.Folder()).mkpath(QStringLiteral("import"));
        // An older, longer file lies in the way. If the export wrote over it without cutting it
        // short, the 4 bytes of "gump" would be followed by 96 old ones.
        patch.WriteFile(QStringLiteral("export/C_1F4.dat"), QByteArray(100, 'x'));
        mMenu::PopupMenu_Run(window, QStringLiteral("EXPORT 12"));
        QCOMPARE(patch.ReadFile(QStringLiteral("export/C_1F4.dat")), QByteArray("gump"));
        const QString folder = QDir::toNativeSeparators(patch.Folder());
        // Three rows are selected but two are counted: block 1F5 has no data, so no file is
        // written for it.
        QCOMPARE(window.sbStart->currentMessage(),
                 "Exported 2 blocks to " + folder + "export" + QDir::separator());
        QVERIFY(!QFileInfo::exists(patch.Path(QStringLiteral("export/C_1F5.dat"))));

        // The import meets three cases. 1F4 takes the 9 new bytes and keeps its extra 33, the
        // empty file for 1F6 removes that block, and 1F5 has no file and stays as it was. The two
        // files found make the count of 2.
        patch.WriteFile(QStringLiteral("import/C_1F4.dat"), "new bytes");
        patch.WriteFile(QStringLiteral("import/C_1F6.dat"), QByteArray());
        SelectRows(list, {0, 1, 2});
        mMenu::PopupMenu_Run(window, QStringLiteral("import 12"));
        QCOMPARE(Rows(list), (QStringList{"1F4|9|33", "1F5|0|0"}));
        QCOMPARE(Node(window.twMenu, "P12")->text(0), QStringLiteral("Gumps (2)"));
        QCOMPARE(window.sbStart->currentMessage(),
                 "Imported 2 blocks from " + folder + "import" + QDir::separator());
        // The extra holds the width in its upper 16 bits and the height in the lower ones. 0x33
        // therefore means width 0 and height 51, which is no picture size, and the user is told
        // although the import goes through.
        QCOMPARE(patch.ui.messages,
                 QStringList{"Gumps block 1F4: the extra 33 gives no picture size; set its extra to width "
                             "<< 16 | height"});
    }

    // The export stops at the first block it cannot write: a message says
    // so and what was done before it.
    void blockCommandFailureIsShown()
    {
        TestPatch patch;
        frmStart window(patch.store);
        Store(patch.store, FileId::Gumps, 500, 0, "gump");
        mMenu::Pages_Update(window);
        // A plain file takes the name of the export folder, so the folder cannot be made and the
        // first write fails.
        patch.WriteFile(QStringLiteral("export"), "a file where the folder should be");
        SelectRows(window.ListOf(FileId::Gumps), {0});
        mMenu::PopupMenu_Create(window, FileId::Gumps);
        // Triggering the menu item, here "Export to dat file", also tests its connection to the
        // command, which a direct call to PopupMenu_Run would bypass.
        window.mnuPop[4]->trigger();
        window.mnuPopup->hide();
        const QString done =
            "Exported 0 blocks to " + QDir::toNativeSeparators(patch.Folder()) + "export" + QDir::separator();
        // The status bar still reports the blocks done, here 0, and the same sentence is repeated
        // inside the message.
        QCOMPARE(window.sbStart->currentMessage(), done);
        QCOMPARE(patch.ui.messages,
                 QStringList{"The command stopped at a failure: cannot write C_1F4.dat.\r\n" + done +
                             " before it."});
        QVERIFY(patch.LogLines().last().contains(QStringLiteral("mMenu.ListView_Export: ")));
    }

    void doubleClickShowsTheBlockInHex()
    {
        TestPatch patch;
        frmStart window(patch.store);
        Store(patch.store, FileId::Gumps, 500, 0, "gump");
        Store(patch.store, FileId::Gumps, 501, 0, QByteArray());
        mMenu::Pages_Update(window);
        QTableView* list = window.ListOf(FileId::Gumps);
        // This is the place of the list among the list pages and not the kind's number 12: Art,
        // Anim, Sound and Texmaps come before it as 0 to 3.
        const int gumpsPage = 4;
        QString caption;
        list->setCurrentIndex(list->model()->index(0, 1));
        // The closer is set up before the double click, because a modal dialog would otherwise
        // hold the test until someone closed it. It leaves the dialog's title in caption.
        CloseNextModal(&window, caption);
        window.lvPage_DblClick(gumpsPage);
        QCOMPARE(caption, QStringLiteral("Gumps block 1F4"));

        caption.clear();
        list->setCurrentIndex(list->model()->index(1, 1));
        CloseNextModal(&window, caption);
        window.lvPage_DblClick(gumpsPage);
        // A block without data opens no dialog. Running the pending events first gives one that
        // came late the chance to fill caption and fail the test.
        QCoreApplication::processEvents();
        QVERIFY(caption.isEmpty());
    }

    void treeClickShowsOnePage()
    {
        TestPatch patch;
        frmStart window(patch.store);
        mMenu::Pages_Update(window);
        // The window must be on screen before the clicks, which are aimed at the places where the
        // tree has laid out its items.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(VisiblePage(window), static_cast<QWidget*>(window.pageLicense));
        QCOMPARE(window.lblTitle->text(), QStringLiteral(" Mendkit"));
        // Clicks the middle of the item with a real mouse event, so the tree's own handling leads
        // to the page change instead of a direct call.
        const auto click = [&](const QString& key) {
            QTreeWidgetItem* node = Node(window.twMenu, key);
            QTest::mouseClick(window.twMenu->viewport(), Qt::LeftButton, {},
                              window.twMenu->visualItemRect(node).center());
        };
        click(QStringLiteral("P4"));
        QCOMPARE(VisiblePage(window), static_cast<QWidget*>(window.ListOf(FileId::Art)));
        QCOMPARE(window.lblTitle->text(), QStringLiteral(" Art"));
        click(QStringLiteral("P0"));
        QCOMPARE(VisiblePage(window), static_cast<QWidget*>(window.pageMap));
        click(QStringLiteral("PATCHES"));
        QCOMPARE(VisiblePage(window), static_cast<QWidget*>(window.pageLicense));
        QCOMPARE(window.lblTitle->text(), QStringLiteral(" Mendkit"));
    }

    // A list is made when it is first needed: from the patch as it is then,
    // in the pages' place, and greyed while a wait is on.
    void listMadeLateShowsThePatchAsItIsNow()
    {
        TestPatch patch;
        frmStart window(patch.store);
        mMenu::Pages_Update(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The wait begins before the list exists, so the list must take over the greyed state when
        // it is made and come back to life with the rest when the wait ends.
        window.Wait_Start(QStringLiteral("Listing Gumps. Please wait."));
        QTableView* gumps = window.ListOf(FileId::Gumps);
        QVERIFY(!gumps->isEnabled());
        window.Wait_Stop();
        QVERIFY(gumps->isEnabled() && gumps->isHidden());

        // The block is stored after Pages_Update and nothing is relisted; the click makes the Art
        // list for the first time, and it must read the patch as it stands then.
        Store(patch.store, FileId::Art, 7, 0, "abc");
        QTest::mouseClick(window.twMenu->viewport(), Qt::LeftButton, {},
                          window.twMenu->visualItemRect(Node(window.twMenu, "P4")).center());
        QTableView* art = window.ListOf(FileId::Art);
        QCOMPARE(VisiblePage(window), static_cast<QWidget*>(art));
        QCOMPARE(Rows(art), QStringList{"7|3|0"});
        QCOMPARE(art->accessibleName(), QStringLiteral("Art blocks"));
        QCOMPARE(art->pos(), window.pageMap->pos());
        QCOMPARE(art->height(), window.pageMap->height());
        // Stacked, and so read out, in page order between the pictures and
        // the preview.
        const QObjectList pages = window.centralWidget()->children();
        // Gumps was made before Art, yet must come after it among the children, so a new list is
        // put in its page's place and not simply at the end.
        QVERIFY(pages.indexOf(window.pageStatics) < pages.indexOf(art));
        QVERIFY(pages.indexOf(art) < pages.indexOf(gumps));
        QVERIFY(pages.indexOf(gumps) < pages.indexOf(window.pagePreview));
    }

    void tinyWindowKeepsTheLastValidSizes()
    {
        TestPatch patch;
        frmStart window(patch.store);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int titleWidth = window.lblTitle->width();
        QVERIFY(titleWidth > 0);
        window.resize(60, 300);
        // A resize can take effect only after the window system has answered, so the condition is
        // retried. Once the central widget ends left of the title's start, the room for the title
        // is negative, and the title must keep its earlier width.
        QTRY_VERIFY(window.centralWidget()->width() < window.lblTitle->x());
        QCOMPARE(window.lblTitle->width(), titleWidth);
        QVERIFY(window.pageMap->width() >= 0 && window.twMenu->height() >= 0);
    }

    void waitDisplayDisablesTheWindowButNotTheBar()
    {
        TestPatch patch;
        frmStart window(patch.store);
        window.Wait_Start(QStringLiteral("first"));
        // A second start replaces the text and does not nest: the single Wait_Stop below ends the
        // wait completely.
        window.Wait_Start(QStringLiteral("Listing Art. Please wait."));
        QCOMPARE(window.sbStart->currentMessage(), QStringLiteral("Listing Art. Please wait."));
        QVERIFY(!window.twMenu->isEnabled());
        QVERIFY(!window.mnuOpen->isEnabled());
        QVERIFY(!window.ListOf(FileId::Art)->isEnabled());
        QVERIFY(window.pgProgress->isEnabled());
        QVERIFY(!window.pgProgress->isHidden());
        QVERIFY(window.tmrWait->isActive());
        QCOMPARE(window.tmrWait->interval(), 1000);
        UI().WaitProgress = 40;
        // The timer's handler is called directly to spare the test the 1000 ms interval; it copies
        // WaitProgress to the bar. Wait_Stop later sets both back to 0, so the next wait does not
        // start at 40.
        window.tmrWait_Timer();
        QCOMPARE(window.pgProgress->value(), 40);

        window.Wait_Stop();
        QCOMPARE(window.sbStart->currentMessage(), QString());
        QVERIFY(window.twMenu->isEnabled() && window.mnuOpen->isEnabled());
        QVERIFY(window.pgProgress->isHidden());
        QVERIFY(!window.tmrWait->isActive());
        QCOMPARE(window.pgProgress->value(), 0);
        QCOMPARE(UI().WaitProgress, 0);
    }

    // Before the operation lets the first event run, the status bar, the
    // bar and the greyed controls have been painted; a text that replaces
    // it while waiting is painted at once too.
    void waitStartPaintsAtOnce()
    {
        TestPatch patch;
        frmStart window(patch.store);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window's first paints are worked off before the recorder is installed, so what it
        // notes comes from Wait_Start alone.
        QCoreApplication::processEvents();
        PaintRecorder painted;
        for (QWidget* control :
             std::initializer_list<QWidget*>{window.sbStart, window.pgProgress, window.twMenu})
            control->installEventFilter(&painted);
        window.Wait_Start(QStringLiteral("Loading MUO. Please wait."));
        // No events are run between the start and this check, so the paint must have happened
        // inside Wait_Start. The list holds exactly one text, which also rules out a second paint
        // of the status bar.
        QCOMPARE(painted.statusTexts, QStringList{"Loading MUO. Please wait."});
        QVERIFY(painted.controls.contains(window.pgProgress));
        QVERIFY(painted.controls.contains(window.twMenu));
        QVERIFY(!window.twMenu->isEnabled());
        painted.statusTexts.clear();
        window.Wait_Start(QStringLiteral("Drawing map. Please wait."));
        QCOMPARE(painted.statusTexts, QStringList{"Drawing map. Please wait."});
        window.Wait_Stop();
    }

    void patchCommandsKeepCaptionAndFile()
    {
        TestPatch patch;
        frmStart window(patch.store);
        const QString title = QStringLiteral("Tidewater Patching Tool");
        const QString file = QFileInfo(patch.Path(QStringLiteral("one.muo"))).absoluteFilePath();
        Store(patch.store, FileId::Art, 7, 0, "abc");

        patch.ui.fileAnswers << file;
        window.mnuSave_Click(); // never saved: Save asks like Save As
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(window.CurrentPatchFile, file);
        // The "[*]" is Qt's placeholder for the modified mark; windowTitle() returns it as
        // written, while the title bar shows a star there or nothing.
        QCOMPARE(window.windowTitle(), title + " - " + QDir::toNativeSeparators(file) + "[*]");
        QCOMPARE(patch.ui.fileDialogs.size(), 1);
        QCOMPARE(patch.ui.fileDialogs.last(),
                 (QStringList{"Save MUO Patch", "MUO Patchfile (*.muo) |*.muo", FileIO().exepath}));

        // The file is removed so that its return proves the second save wrote it. The dialog count
        // staying at 1 shows that the known name was used without asking.
        QFile::remove(file);
        window.mnuSave_Click();
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(patch.ui.fileDialogs.size(), 1);

        window.mnuNew_Click();
        QCOMPARE(window.windowTitle(), title + " - New patch[*]");
        QCOMPARE(window.CurrentPatchFile, QString());
        QCOMPARE(patch.store.PresentBlocks(), 0);

        // No answer is queued, which counts as a cancelled dialog, and the new patch keeps its
        // title.
        window.mnuOpen_Click(); // cancelled
        QCOMPARE(window.windowTitle(), title + " - New patch[*]");
        // A file that does not exist must not become the current one, or a later Save would write
        // to that name without asking.
        patch.ui.fileAnswers << patch.Path(QStringLiteral("missing.muo"));
        window.mnuOpen_Click();
        QCOMPARE(window.CurrentPatchFile, QString());

        // The same file is opened twice in a row, one answer for each dialog, and the patch still
        // holds just block 7 with a count of 1.
        patch.ui.fileAnswers << file << file;
        window.mnuOpen_Click();
        window.mnuOpen_Click();
        QCOMPARE(PresentBlocks(patch.store, FileId::Art), QList<qint32>{7});
        QCOMPARE(Node(window.twMenu, "P4")->text(0), QStringLiteral("Art (1)"));
        QCOMPARE(window.windowTitle(), title + " - " + QDir::toNativeSeparators(file) + "[*]");
        QCOMPARE(patch.ui.fileDialogs.last(),
                 (QStringList{"Open MUO Patch", "MUO Patchfile (*.muo) |*.muo", FileIO().exepath}));
        QVERIFY(patch.ui.waits.contains(QStringLiteral("Loading MUO. Please wait.")));
        QVERIFY(patch.ui.waits.contains(QStringLiteral("Saving MUO. Please wait.")));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "test_ui_main.moc"
