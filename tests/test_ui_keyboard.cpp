/*
 * Sends key events to the main window and its dialogs and checks what follows: focus, selection,
 * status texts, recorded dialogs and the blocks left in the store. Tests that need a window build
 * a fresh TestPatch and frmStart, so blocks and focus do not carry over; the settings folder is
 * the shared state. The helpers bring a window on screen and active first, because focus only
 * reaches widgets of an active window. Where a call blocks in a modal dialog or asks for an
 * answer, the reaction or answer is set up before the key or call that needs it.
 */
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "core/Patch.h"
#include "ui/QtUserInterface.h"
#include "ui/frmExport.h"
#include "ui/frmImport.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"
#include "ui/uBlockPreview.h"
#include "ui/uScrollPicture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace
{

using Answer = UserInterface::Answer;

// Gives each listed block the same two bytes, since these tests care about which blocks exist and
// not what they hold. Recount runs once after the loop instead of once per block.
void Store(Patch& patch, int fileId, const QList<qint32>& blocks)
{
    for (qint32 block : blocks)
        patch.StoreBlock(fileId, block, 0, "ab", 2);
    patch.Recount(fileId, fileId);
}

// The access keys of a menu's items that take commands; empty for an item
// without one.
QStringList AccessKeys(const QMenu* menu)
{
    // The result follows the order of the menu's actions, and "&New" yields "Alt+N". An item
    // without an access key still adds an empty string, so a missing key shows up in a comparison.
    // Disabled and hidden items add nothing, so the result depends on the state of the window at
    // the time of the call.
    QStringList keys;
    for (const QAction* item : menu->actions())
        if (!item->isSeparator() && item->isEnabled() && item->isVisible())
            keys << QKeySequence::mnemonic(item->text()).toString();
    return keys;
}

// The controls Tab walks through, starting at the first.
QStringList TabWalk(QWidget* dialog, QWidget* first, int steps)
{
    // Returns steps + 1 names, the starting control included. If the window never becomes active,
    // the single entry "not active" comes back, which makes the caller's comparison fail with a
    // readable reason.
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog)) return {QStringLiteral("not active")};
    first->setFocus();
    QStringList walked{QApplication::focusWidget()->objectName()};
    for (int step = 0; step < steps; ++step) {
        // The focus widget is asked for anew at each step, because the previous Tab has moved it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    return walked;
}

// A window on the screen and active, a kind's page shown.
bool ShowActive(frmStart& window, int fileId)
{
    // Returns false instead of using QVERIFY here, because a failing QVERIFY leaves only the
    // function it stands in; callers wrap the result in their own QVERIFY. The page gets focus
    // last, once it is the one shown.
    mMenu::Pages_Update(window);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) return false;
    ShowKind(window, fileId);
    window.PageOf(fileId)->setFocus();
    return true;
}

// Runs react on the next message box as soon as it shows.
void OnNextMessageBox(QObject* context, std::function<void(QMessageBox*)> react)
{
    // A message box runs its own event loop and blocks the code that opened it, so this must be
    // called before that code; the timer then fires inside the box's loop. One call serves one
    // box. Without a box the timer keeps polling for as long as context lives, and anything react
    // captures by reference must still exist when it runs.
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, react] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // The timer is deleted later because this lambda, with its copy of react, belongs to the
        // timer's connection and is still running. Stopping it first keeps another tick from
        // handling a second box.
        poll->deleteLater();
        poll->stop();
        react(box);
    });
    poll->start(10);
}

// Put on the status bar before a search; if it is still there afterwards, no search ran. None of
// the searches in the table produces this text, so it cannot be mistaken for a result.
const QString kEarlierStatus = QStringLiteral("No block from FFFF on is in the list.");

// The anchor corner comes first, then the moving one, in one list so that a single comparison
// covers all four values.
QList<int> Corners(const uScrollPicture* picture)
{
    return {picture->X1, picture->Y1, picture->X2, picture->Y2};
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row.
class KeyboardTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    // Runs once before the first test, so the settings are redirected before a window exists. The
    // temporary folder is a member so that it lasts until the test object is destroyed.
    void initTestCase() { IsolateSettings(m_settings); }

    void menusHaveStandardKeysAndAccessKeys()
    {
        TestPatch patch;
        frmStart window(patch.store);
        QCOMPARE(window.mnuNew->shortcuts(), QKeySequence::keyBindings(QKeySequence::New));
        QCOMPARE(window.mnuOpen->shortcuts(), QKeySequence::keyBindings(QKeySequence::Open));
        QCOMPARE(window.mnuSave->shortcuts(), QKeySequence::keyBindings(QKeySequence::Save));
        const QStringList file = AccessKeys(window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuFile")));
        // The order counts as well as the keys, so moving an item in the menu means changing this
        // list. The extra parentheses are needed because the macro would otherwise split its
        // arguments at the commas inside the braces.
        QCOMPARE(file, (QStringList{"Alt+N", "Alt+O", "Alt+R", "Alt+S", "Alt+A", "Alt+I", "Alt+D", "Alt+E", "Alt+G", "Alt+F", "Alt+Q"}));
        QCOMPARE(AccessKeys(window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuView"))),
                 (QStringList{"Alt+P", "Alt+W"}));
        mMenu::PopupMenu_Create(window, FileId::Art);
        QCOMPARE(AccessKeys(window.mnuPopup), (QStringList{"Alt+P", "Alt+E", "Alt+I", "Alt+D", "Alt+N", "Alt+R", "Alt+X", "Alt+F"}));
        window.mnuPopup->hide();
    }

    // Save As and Quit have keys also where the platform names none.
    // The unsaved-changes question: every button has its own access key,
    // and Alt with Discard's gives Discard.
    void questionButtonsHaveAccessKeys()
    {
        // Uses the real Qt dialogs instead of the recording interface of TestPatch, because the
        // button texts are what is tested.
        QtUserInterface ui;
        QStringList keys;
        OnNextMessageBox(this, [&keys](QMessageBox* box) {
            QAbstractButton* discard = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                keys << QKeySequence::mnemonic(button->text()).toString();
                if (keys.last() == QStringLiteral("Alt+D")) discard = button;
            }
            // If no button has Alt+D, the box is rejected so that Ask returns and the comparison
            // below fails, instead of the test hanging in the open box.
            if (discard) discard->click();
            else box->reject();
        });
        const UserInterface::Answer answer =
            ui.Ask(QStringLiteral("Save changes?"), {Answer::Save, Answer::Discard, Answer::Cancel}, Answer::Save);
        QCOMPARE(answer, Answer::Discard);
        // Sorted so that the order of the buttons in the box does not matter. A key used twice
        // would still appear twice and fail the comparison.
        keys.sort();
        QCOMPARE(keys, (QStringList{"Alt+C", "Alt+D", "Alt+S"}));
    }

    // Failures and warnings come with their own icon, news with the
    // information icon.
    void messagesShowTheIconOfTheirKind()
    {
        QtUserInterface ui;
        QList<QMessageBox::Icon> icons;
        // Has to be called again before each message, as one call handles just one box.
        const auto readNextBox = [&] {
            OnNextMessageBox(this, [&icons](QMessageBox* box) {
                icons << box->icon();
                box->accept();
            });
        };
        readNextBox();
        ui.ShowMessage(QStringLiteral("Installed."));
        readNextBox();
        ui.Tell(QStringLiteral("1 of 2 blocks could not be exported"), UserInterface::MessageKind::Warning);
        readNextBox();
        ui.Tell(QStringLiteral("The patch cannot be saved"), UserInterface::MessageKind::Failure);
        QCOMPARE(icons, (QList<QMessageBox::Icon>{QMessageBox::Information, QMessageBox::Warning,
                                                  QMessageBox::Critical}));
    }

    void shortcutsReachTheCommands_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("dialog"); // empty: the window closes
        QTest::newRow("open") << QKeySequence(QStringLiteral("Ctrl+O")) << "Open MUO Patch";
        // A new patch has no file to write to yet, so Save is expected to ask for one with the
        // same dialog as Save As.
        QTest::newRow("save of a new patch") << QKeySequence(QStringLiteral("Ctrl+S")) << "Save MUO Patch";
        QTest::newRow("save as") << QKeySequence(QStringLiteral("Ctrl+Shift+S")) << "Save MUO Patch";
        QTest::newRow("quit") << QKeySequence(QStringLiteral("Ctrl+Q")) << "";
    }

    void shortcutsReachTheCommands()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, dialog);
        TestPatch patch;
        frmStart window(patch.store);
        QVERIFY(ShowActive(window, FileId::Art));
        QTest::keySequence(&window, keys);
        // The two kinds of row exclude each other: a command with a dialog leaves the window open
        // and records one dialog, while Quit closes the window and records none.
        QCOMPARE(window.isVisible(), !dialog.isEmpty());
        QCOMPARE(patch.ui.fileDialogs.size(), dialog.isEmpty() ? 0 : 1);
        if (!dialog.isEmpty()) QCOMPARE(patch.ui.fileDialogs.first().first(), dialog);
    }

    void dialogsTabInTheirVisualOrder_data()
    {
        // Each order begins and ends with cboMULType, which shows that Tab wraps round after
        // cmdCancel. The chosen source decides the middle part: a patch file has the two file ID
        // fields, Art has the index file and its button.
        QTest::addColumn<QString>("source"); // empty: the export dialog
        QTest::addColumn<QStringList>("order");
        QTest::newRow("import from a patch")
            << "MUO Patchfile (*.MUO)"
            << QStringList{"cboMULType",   "txtMUL",     "cmdMUL",    "txtFileIDFrom", "txtFileIDTo",
                           "txtBlockFrom", "txtBlockTo", "cmdImport", "cmdCancel",     "cboMULType"};
        QTest::newRow("import from a kind with an index")
            << "Art (4)" << QStringList{"cboMULType",   "txtMUL",     "cmdMUL",    "txtIDX",    "cmdIDX",
                                        "txtBlockFrom", "txtBlockTo", "cmdImport", "cmdCancel", "cboMULType"};
        QTest::newRow("export") << QString()
                                << QStringList{"cboMULType", "txtFolder", "cmdFolder", "chkAppend",
                                               "cmdExport",  "cmdCancel", "cboMULType"};
    }

    void dialogsTabInTheirVisualOrder()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, order);
        TestPatch patch;
        frmStart window(patch.store);
        if (source.isEmpty()) {
            frmExport dialog(window);
            // The walk takes one step fewer than there are names, because the start is listed too:
            // the 7 names of the export dialog need 6 steps.
            QCOMPARE(TabWalk(&dialog, dialog.cboMULType, int(order.size()) - 1), order);
            return;
        }
        frmImport dialog(window);
        // The source has to be chosen before the walk, since it decides which fields Tab can stop
        // at.
        dialog.cboMULType->setCurrentIndex(dialog.cboMULType->findText(source));
        QCOMPARE(TabWalk(&dialog, dialog.cboMULType, int(order.size()) - 1), order);
    }

    // Enter in a field imports, Enter on a "..." button browses, Escape
    // closes the dialog without importing.
    // Tab goes from the tree into the list shown and on to the preview
    // beside it, whichever list was shown first.
    void tabGoesFromTheTreeThroughTheListToThePreview()
    {
        TestPatch patch;
        frmStart window(patch.store);
        Store(patch.store, FileId::Gumps, {1});
        Store(patch.store, FileId::Skills, {2, 4});
        // Gumps is shown before Skills on purpose: Tab must reach the list shown now and not the
        // one shown first.
        QVERIFY(ShowActive(window, FileId::Gumps));
        QVERIFY(ShowActive(window, FileId::Skills));
        QTableView* skills = window.ListOf(FileId::Skills);
        skills->setCurrentIndex(skills->model()->index(0, 1));
        // Waits for the preview's table to appear, because Tab skips hidden widgets and the walk
        // would miss it.
        QTRY_VERIFY(window.pagePreview->lvTable->isVisible());
        const QStringList walk = TabWalk(&window, window.twMenu, 3);
        // Three steps give four names. This comparison also guards the access to walk[3] below: a
        // window that is not active gives one name and the test ends here.
        QCOMPARE(walk.mid(0, 3), (QStringList{"twMenu", "lvPage", "lvTable"}));
        QVERIFY2(walk[3] != QLatin1String("lvTable"), qPrintable(walk.join(u' ')));
    }

    void enterRunsTheMainButtonAndEscapeCancels()
    {
        TestPatch patch;
        frmStart window(patch.store);
        patch.WriteFile(QStringLiteral("a.muo"), MuoBytes({{FileId::Art, 3, "art"}}));
        frmImport cancelled(window);
        cancelled.show();
        QVERIFY(QTest::qWaitForWindowActive(&cancelled));
        cancelled.txtMUL->setText(patch.Path(QStringLiteral("a.muo")));
        cancelled.cmdMUL->setFocus();
        QTest::keyClick(cancelled.cmdMUL, Qt::Key_Return);
        // One file dialog and a form that is still open show that Enter pressed the browse button
        // itself and not the import button.
        QCOMPARE(patch.ui.fileDialogs.size(), 1);
        QVERIFY(cancelled.isVisible());
        QTest::keyClick(cancelled.txtBlockTo, Qt::Key_Escape);
        QVERIFY(!cancelled.isVisible());
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        // The path was already filled in when Escape was pressed, so an empty store shows that
        // closing this way imports nothing.
        QCOMPARE(patch.store.PresentBlocks(), 0);

        frmImport dialog(window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.txtMUL->setText(patch.Path(QStringLiteral("a.muo")));
        dialog.txtBlockTo->setFocus();
        // Enter is pressed in a plain field this time, so it must reach the import button: the
        // dialog is accepted and block 3 from the file arrives in the store.
        QTest::keyClick(dialog.txtBlockTo, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(PresentBlocks(patch.store, FileId::Art), QList<qint32>{3});
    }

    void listKeys()
    {
        TestPatch patch;
        frmStart window(patch.store);
        Store(patch.store, FileId::Art, {2, 4, 6, 8});
        QVERIFY(ShowActive(window, FileId::Art));
        QTableView* list = window.ListOf(FileId::Art);
        // Reads the block number from column 1 of the current row, whichever column the cursor is
        // in.
        const auto currentBlock = [&] { return list->currentIndex().siblingAtColumn(1).data().toString(); };
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(currentBlock(), QStringLiteral("8"));
        QCOMPARE(window.lblPageStatus->text(), QStringLiteral("1 of 4 blocks selected"));
        // Shift keeps the anchor at block 8, where End left it, so Home selects all four rows. The
        // plain End that follows drops the selection to one row again.
        QTest::keyClick(list, Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(currentBlock(), QStringLiteral("2"));
        QCOMPARE(window.lblPageStatus->text(), QStringLiteral("4 of 4 blocks selected"));
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(window.lblPageStatus->text(), QStringLiteral("1 of 4 blocks selected"));
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(currentBlock(), QStringLiteral("2"));

        QString caption;
        CloseNextModal(&window, caption);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(caption, QStringLiteral("Art block 2"));
        // Empties block 2 while its row is still current, so the same key must now explain itself
        // on the status bar instead of opening a dialog.
        patch.store.StoreBlock(FileId::Art, 2, 0, nullptr, 0);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(window.sbStart->currentMessage(),
                 QStringLiteral("Art block 2 holds no data: there are no bytes to show."));

        for (const auto& [key, modifiers] :
             {std::pair(Qt::Key_Menu, Qt::NoModifier), std::pair(Qt::Key_F10, Qt::ShiftModifier)}) {
            QTest::keyClick(list, key, modifiers);
            QVERIFY(window.mnuPopup->isVisible());
            QCOMPARE(window.mnuPop[0]->text(), QStringLiteral("Art"));
            // Hidden again so that the next pass checks a menu opened by its own key, and so that
            // the keys after the loop go to the list.
            window.mnuPopup->hide();
        }
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(PresentBlocks(patch.store, FileId::Art), (QList<qint32>{4, 6, 8}));
        // Qt reports Shift+Tab as Key_Backtab with Shift. A table can also use it to step between
        // cells, so the check is that focus goes back to the tree.
        QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier); // Tab leaves the list
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(window.twMenu));
    }

    // The rows are read against a list holding 2, 1F4 and 200 with the cursor on 2, so "2" as the
    // result means the cursor did not move. For example, 1F5 is missing and the next higher block
    // is 200, while nothing follows 201. An empty answer counts as cancelled and gives no message.
    void goToBlock_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("a listed block") << "1F4"
                                        << "1F4"
                                        << "" << QStringList();
        QTest::newRow("with its prefix") << "0x1f4"
                                         << "1F4"
                                         << "" << QStringList();
        QTest::newRow("between two") << "1F5"
                                     << "200"
                                     << "Block 1F5 is not in the list; 200 follows it." << QStringList();
        QTest::newRow("beyond the last") << "201"
                                         << "2"
                                         << "No block from 201 on is in the list." << QStringList();
        QTest::newRow("no number") << "1G"
                                   << "2" << kEarlierStatus
                                   << QStringList{"\"1G\" is no hexadecimal number, such as 1F4."};
        QTest::newRow("cancelled") << ""
                                   << "2" << kEarlierStatus << QStringList();
    }

    void goToBlock()
    {
        QFETCH(QString, typed);
        QFETCH(QString, current);
        QFETCH(QString, status);
        QFETCH(QStringList, messages);
        TestPatch patch;
        frmStart window(patch.store);
        Store(patch.store, FileId::Gumps, {2, 0x1F4, 0x200});
        QVERIFY(ShowActive(window, FileId::Gumps));
        QTableView* list = window.ListOf(FileId::Gumps);
        list->setCurrentIndex(list->model()->index(0, 1));
        window.sbStart->showMessage(kEarlierStatus); // replaced once a search ran
        // The answer is queued before the key is pressed, because the prompt takes it while the
        // key is being handled.
        patch.ui.textAnswers << typed;
        QTest::keyClick(list, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(patch.ui.prompts, QStringList{"Block number (hexadecimal):"});
        QCOMPARE(list->currentIndex().siblingAtColumn(1).data().toString(), current);
        // The selection must move with the cursor; otherwise commands on selected rows would act
        // on the old place.
        QVERIFY(list->selectionModel()->isRowSelected(list->currentIndex().row()));
        QCOMPARE(window.sbStart->currentMessage(), status);
        QCOMPARE(patch.ui.messages, messages);
    }

    // The cursor marks what a click would, Shift stretches the mark as a
    // drag would, Delete deletes it; a wait leaves the keyboard where it was.
    void pictureKeys()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // Blocks are numbered down each column, 512 to a column: x 2, y 2 gives 2 * 512 + 2 =
        // 1026, which is 402 in hexadecimal as in the status text below. A block spans 8 units
        // each way, hence x 16, y 16.
        const auto block = [](int x, int y) { return qint32(x * 512 + y); };
        Store(patch.store, FileId::Map, {block(2, 0), block(2, 1), block(2, 2), block(3, 0)});
        QVERIFY(ShowActive(window, FileId::Map));
        uScrollPicture* map = window.pageMap;
        QTest::keyClick(map, Qt::Key_Right);
        QTest::keyClick(map, Qt::Key_Right);
        QCOMPARE(Corners(map), (QList<int>{2, 0, 2, 0}));
        // Shift holds the first corner at 2, 0 while the cursor and second corner go down to 2, 2,
        // so the mark covers three blocks.
        QTest::keyClick(map, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(map, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(Corners(map), (QList<int>{2, 0, 2, 2}));
        QCOMPARE(map->Cursor(), QPoint(2, 2));
        QCOMPARE(window.lblPageStatus->text(), QStringLiteral("Block 402 at x 16, y 16 (map 6144 x 4096)"));

        QTest::keyClick(map, Qt::Key_Menu);
        QVERIFY(window.mnuPopup->isVisible());
        QCOMPARE(window.mnuPop[0]->text(), QStringLiteral("Map"));
        window.mnuPopup->hide();

        QTest::keyClick(map, Qt::Key_Delete);
        // Block 3, 0 lies just outside the mark and has to survive, which shows that the deletion
        // keeps to the marked column.
        QCOMPARE(PresentBlocks(patch.store, FileId::Map), QList<qint32>{block(3, 0)});
        QCOMPARE(window.sbStart->currentMessage(), QStringLiteral("Deleted 3 blocks"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(map));
        // With Ctrl an arrow moves 8 blocks instead of 1: x goes from 2 to 10 and y stays.
        QTest::keyClick(map, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(map->Cursor(), QPoint(10, 2));
    }

    // A wait disables every control; the keyboard goes back where it was,
    // and to the tree after the start-up's waits, which come before any
    // control has it.
    void waitsGiveTheKeyboardBack()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // Nothing has focus before the window is shown, so the first wait has no control to
        // remember and falls back to the tree.
        QCOMPARE(window.focusWidget(), nullptr);
        window.Wait_Start(QStringLiteral("Loading radar colors"));
        window.Wait_Stop();
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(window.twMenu));

        QVERIFY(ShowActive(window, FileId::Art));
        window.Wait_Start(QStringLiteral("Drawing map. Please wait."));
        QCOMPARE(QApplication::focusWidget(), nullptr);
        // A second wait begins before the first has ended, at a moment when no control has focus.
        // It must not replace the remembered list with nothing, and the single Wait_Stop must
        // bring the focus back there.
        window.Wait_Start(QStringLiteral("Drawing statics. Please wait."));
        window.Wait_Stop();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.ListOf(FileId::Art)));
    }
};

// Creates the QApplication that widgets need and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(KeyboardTest)
#include "test_ui_keyboard.moc"
