/*
 * Keeps the window's tree, pictures and block lists in step with the patch, and turns the popup's
 * commands into block operations. A full refresh rebuilds the tree first, then draws the map and
 * statics and relists the other kinds under one shared wait. The popup is filled for one kind each
 * time it opens, and its command items carry strings such as "DELETE 4". PopupMenu_Run takes such
 * a string and runs it inside RecordChange when UndoAction has a name for it, so that it can be
 * undone; RunCommand then picks the operation by the word. Operations on lists turn the selected
 * rows into block ranges before they touch the patch, because rows move once blocks leave.
 */
#include "ui/mMenu.h"
#include "core/BlockCommands.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "pictures/BlockPicture.h"
#include "pictures/mMap.h"
#include "pictures/mStatics.h"
#include "support/Counts.h"
#include "support/Failure.h"
#include "support/Services.h"
#include "support/UserInterface.h"
#include "ui/BlockListModel.h"
#include "ui/Twips.h"
#include "ui/frmStart.h"
#include "ui/uScrollPicture.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>

namespace mMenu
{

namespace
{

constexpr int kPatchIcon = 1;
// Items 8 and 9 stay hidden; 10 and 11 export pictures and sounds, 12 to
// 15 author blocks.
constexpr int kPopupItems = 16;
// Counts items 0 to 7, which every kind shows. The items from 10 on are shown or hidden by the
// functions that fill them.
constexpr int kShownPopupItems = 8;
// A twip is 1/1440 inch, so 1500 twips are about 1.04 inch, or 100 pixels at 96 dpi.
constexpr int kColumnWidthTwips = 1500;
// Only the game's own files (FileIDs below 100) can go into verdata.mul;
// the map and statics (0 and 2) are shown as pictures, not as lists.
constexpr int kFirstNonVerdataId = 100;
// Serves as a bound as well: export and import are enabled only above 2, and the lists of a full
// refresh start at 3.
constexpr int kLastPictureId = 2;

BlockListModel* ListModel(const QTableView* list)
{
    // A null list and a list with some other model both end up at Fail, because the callers use
    // the result without a check of their own.
    BlockListModel* model = list ? qobject_cast<BlockListModel*>(list->model()) : nullptr;
    if (!model) Fail(QStringLiteral("the kind has no block list"));
    return model;
}

void SetUpColumns(QTableView* list)
{
    list->setColumnHidden(BlockListModel::KeyColumn, true);
    const int width = TwipsToPixels(list, kColumnWidthTwips);
    // The key column comes before these and stays hidden, so only the columns from IdColumn on get
    // a width.
    for (int column = BlockListModel::IdColumn; column < BlockListModel::ColumnCount; ++column)
        list->setColumnWidth(column, width);
}

// A row number is not a block number, since the list has rows only for blocks that are present;
// the model has to translate the runs.
mBlocks::BlockRanges BlocksOfRuns(const BlockListModel* model, const std::vector<std::pair<int, int>>& runs)
{
    return model->BlockRangesOfRows(runs);
}

// The number after a command's word: leading blanks skipped, then decimal
// digits up to the first other character (none gives 0).
quint8 CommandFileId(const QString& command, int wordLength)
{
    // wordLength may or may not count the blank after the word, as blanks are skipped here:
    // "VERDATA 12" gives 12 with 7 as well as with 8.
    int at = wordLength;
    while (at < command.size() && command[at] == QLatin1Char(' '))
        ++at;
    int value = 0;
    for (; at < command.size() && command[at].isDigit(); ++at) {
        value = value * 10 + command[at].digitValue();
        // Checked after every digit, not once at the end, so a long row of digits can neither
        // overflow the int nor be cut down to a wrong FileID by the cast to quint8.
        if (value >= kFileIdCount) Fail(QStringLiteral("no FileID"));
    }
    return quint8(value);
}

// The status bar says what a block command did ("Exported 10 blocks to
// .../export/"); a failure, already logged, is shown as well.
void ReportOutcome(frmStart& window, const mBlocks::Outcome& outcome, const QString& verb,
                   const QString& place = QString())
{
    // The count is reported even when the command failed, because the blocks handled before the
    // failure stay handled; the failure message repeats the same text.
    const QString done = verb + QLatin1Char(' ') + BlockCount(outcome.done) + place;
    window.sbStart->showMessage(done);
    if (!outcome.status)
        ShowFailure(QStringLiteral("The command stopped at a failure: %1.\r\n%2 before it.")
                        .arg(outcome.status.reason, done));
}

QString ShownFolder(const QString& folder)
{
    return QDir::toNativeSeparators(folder) + QDir::separator();
}

// The rectangle selected on the map or statics picture. Only its pixels
// change (the tree follows the patch's announcement), unless the picture
// became narrower with the last blocks of today's wider map.
void ClearPictureBlocks(frmStart& window, quint8 fileId)
{
    Patch& patch = window.CurrentPatch();
    // The count before is kept because the clearing functions' results are not used here: the
    // number of deleted blocks is the difference between the two counts, so places in the
    // rectangle that held no block are not counted.
    const qint32 before = patch.Patches[fileId].Count;
    const int widthBefore = PictureWidthOf(patch, fileId);
    uScrollPicture* page = fileId == FileId::Map ? window.pageMap : window.pageStatics;
    if (fileId == FileId::Map)
        mMap::Map_ClearBlocks(patch, page->X1, page->Y1, page->X2, page->Y2);
    else
        mStatics::Statics_ClearBlocks(patch, page->X1, page->Y1, page->X2, page->Y2);
    // With the width unchanged it is enough to clear the marked part of the page. Otherwise the
    // picture no longer fits the patch, and both pictures are drawn again.
    if (PictureWidthOf(patch, fileId) == widthBefore)
        page->ClearMarked();
    else
        Pictures_Update(window);
    window.sbStart->showMessage(QStringLiteral("Deleted ") +
                                BlockCount(before - patch.Patches[fileId].Count));
}

// The map and statics have a rectangle on a picture as their selection, the other kinds have rows
// in a list, so one DELETE word needs two ways.
void DeleteCommand(frmStart& window, quint8 fileId)
{
    if (fileId == FileId::Map || fileId == FileId::Statics)
        ClearPictureBlocks(window, fileId);
    else
        ListView_Delete(window, window.ListOf(fileId), fileId);
}

// Sets everything about an item except whether it is visible, which PopupMenu_Create decides. The
// items are reused for every kind, so each property is written each time and nothing is left over
// from the kind before.
void SetPopupItem(QAction* item, const QString& caption, const QString& command, bool enabled,
                  bool checked = false)
{
    const bool separator = caption == QLatin1String("-");
    item->setSeparator(separator);
    item->setText(separator ? QString() : caption);
    item->setData(command);
    item->setEnabled(enabled);
    // The item is checkable only while it is checked, so an unset flag shows no empty box. This
    // comes before setChecked because an action that is not checkable cannot show a check mark.
    item->setCheckable(checked);
    item->setChecked(checked);
}

// Adds items until there are 16, so only the first popup does any work. The window must bring at
// least one item, whose text and object name the new ones copy; as they share that name, address
// them by index.
void CreatePopupItems(frmStart& window)
{
    while (window.mnuPop.size() < kPopupItems) {
        QAction* item = window.mnuPopup->addAction(window.mnuPop.front()->text());
        item->setObjectName(window.mnuPop.front()->objectName());
        window.mnuPop.push_back(item);
    }
}

// The indices are fixed positions that PopupMenu_Create and kShownPopupItems rely on. The strings
// stored here must keep the words that RunCommand, RunAuthorCommand and UndoAction compare with.
void FillPopupItems(std::vector<QAction*>& items, const Patch& patch, quint8 fileId)
{
    const QString name = FileTypes[fileId].Name;
    const QString id = QString::number(fileId);
    const QString separator = QStringLiteral("-"); // drawn as a line, without text
    SetPopupItem(items[0], name, QString(), false);
    SetPopupItem(items[1], separator, QString(), false);
    // The check mark is read from the patch at each opening, so it is right after an undo too. For
    // a FileID of 100 or more the item is shown but greyed.
    SetPopupItem(items[2], QStringLiteral("&Put ") + name + QStringLiteral(" in verdata"),
                 QStringLiteral("VERDATA ") + id, fileId < kFirstNonVerdataId, patch.InVerdata[fileId] != 0);
    SetPopupItem(items[3], separator, QString(), false);
    SetPopupItem(items[4], QStringLiteral("&Export to dat file"), QStringLiteral("EXPORT ") + id,
                 fileId > kLastPictureId);
    SetPopupItem(items[5], QStringLiteral("&Import from dat file"), QStringLiteral("IMPORT ") + id,
                 fileId > kLastPictureId);
    SetPopupItem(items[6], separator, QString(), false);
    SetPopupItem(items[7], QStringLiteral("&Delete"), QStringLiteral("DELETE ") + id, true);
    FillFileExportItems(items[10], items[11], fileId);
    FillAuthorItems(items[12], items[13], items[14], items[15], fileId);
}

// Looks at the root and its direct children only, which is enough because the tree has just these
// two levels. Gives null when the key is not there.
QTreeWidgetItem* NodeWithKey(QTreeWidgetItem* root, const QString& key)
{
    if (root->data(0, KeyRole).toString() == key) return root;
    for (int child = 0; child < root->childCount(); ++child)
        if (root->child(child)->data(0, KeyRole).toString() == key) return root->child(child);
    return nullptr;
}

// The steps of a refresh, each behind its own wait text. One wait spans
// them, from the first step that waits to the end: each text replaces the
// one before, so the greyed window is painted once, not again for every
// step. A kind without blocks is drawn or listed at once, without a text.
class RefreshSteps
{
  public:
    explicit RefreshSteps(const Patch& patch) : m_patch(patch) {}

    template <class Update> void Behind(int fileId, const QString& text, Update update)
    {
        // An empty kind shows no text of its own but is still updated, so blocks that have gone
        // disappear from the page.
        if (m_patch.Patches[size_t(fileId)].Count > 0) {
            mWait::Wait_Start(text);
            m_waiting = true;
        }
        update();
    }
    void End()
    {
        // However many texts were shown, the wait is stopped once, and not at all if no step began
        // one. Call this after the last step.
        if (m_waiting) mWait::Wait_Stop();
    }

  private:
    const Patch& m_patch;
    bool m_waiting = false;
};

// The command's word and FileID: what the popup's item or a key asked for.
void RunCommand(frmStart& window, const QString& command)
{
        // The tests are independent, but no two of the words can begin the same command, so at
        // most one of them acts.
        const QString word = command.toUpper();
        if (word.startsWith(QLatin1String("DELETE "))) DeleteCommand(window, CommandFileId(command, 7));
        if (word.startsWith(QLatin1String("VERDATA "))) {
            // The flag is written straight into the patch, so NotePatchChanged has to be called by
            // hand to bring the window's modified mark up to date.
            quint8& flag = window.CurrentPatch().InVerdata[CommandFileId(command, 8)];
            flag = flag == 0 ? 1 : 0;
            window.NotePatchChanged();
        }
        if (word.startsWith(QLatin1String("EXPORT "))) {
            const quint8 fileId = CommandFileId(command, 7);
            ListView_Export(window, window.ListOf(fileId), fileId);
        }
        if (word.startsWith(QLatin1String("IMPORT "))) {
            const quint8 fileId = CommandFileId(command, 7);
            ListView_Import(window, window.ListOf(fileId), fileId);
        }
        if (word.startsWith(QLatin1String("PNG "))) {
            const quint8 fileId = CommandFileId(command, 4);
            ListView_ExportPng(window, window.ListOf(fileId), fileId);
        }
        if (word.startsWith(QLatin1String("WAV "))) {
            const quint8 fileId = CommandFileId(command, 4);
            ListView_ExportWav(window, window.ListOf(fileId), fileId);
        }
    // Called for every command, also after one of the words above has run; it ignores the words it
    // does not know.
    RunAuthorCommand(window, command);
}

// Does not end the wait, because Pages_Update goes on with the lists under the same steps; the
// caller calls End.
void DrawPictures(frmStart& window, RefreshSteps& steps)
{
    Patch& patch = window.CurrentPatch();
    steps.Behind(FileId::Map, QStringLiteral("Drawing map. Please wait."),
                 [&] { window.pageMap->SetPicture(mMap::MapPicture(patch)); });
    steps.Behind(FileId::Statics, QStringLiteral("Drawing statics. Please wait."),
                 [&] { window.pageStatics->SetPicture(mStatics::StaticsPicture(patch)); });
}

} // namespace

QString RootKey()
{
    return QStringLiteral("PATCHES");
}

QString KindKey(int fileId)
{
    return QLatin1Char('P') + QString::number(fileId);
}

// Rebuilding does not count as the user choosing a node: the page shown
// stays as it is.
void TreeView_Update(QTreeWidget* tree, const QList<QIcon>& images, const Patch& patch)
{
    const QSignalBlocker quiet(tree);
    // Read before clear(), which deletes the items. The key is kept rather than the pointer, so
    // the new node for the same kind can be found.
    const QString currentKey =
        tree->currentItem() ? tree->currentItem()->data(0, KeyRole).toString() : QString();
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("Patch")});
    root->setData(0, KeyRole, RootKey());
    root->setIcon(0, images.value(kPatchIcon));
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        const FileType& kind = FileTypes[fileId];
        // FileIDs without a name are not used for a kind and get no node.
        if (kind.Name.isEmpty()) continue;
        auto* node =
            new QTreeWidgetItem(root, {kind.Name + QStringLiteral(" (") +
                                       QString::number(patch.Patches[fileId].Count) + QLatin1Char(')')});
        node->setData(0, KeyRole, KindKey(fileId));
        node->setIcon(0, images.value(kind.ImageIndex));
    }
    root->setExpanded(true);
    if (QTreeWidgetItem* current = currentKey.isEmpty() ? nullptr : NodeWithKey(root, currentKey))
        tree->setCurrentItem(current);
}

void Pictures_Update(frmStart& window)
{
    RefreshSteps steps(window.CurrentPatch());
    DrawPictures(window, steps);
    steps.End();
}

void Pages_Update(frmStart& window)
{
    Patch& patch = window.CurrentPatch();
    TreeView_Update(window.twMenu, window.imMuls, patch);
    RefreshSteps steps(patch);
    DrawPictures(window, steps);
    for (int fileId = kLastPictureId + 1; fileId < kFileIdCount; ++fileId) {
        if (FileTypes[fileId].Name.isEmpty()) continue;
        // A list not made yet lists its kind when it is made.
        if (!window.HasPage(fileId) && patch.Patches[size_t(fileId)].Count == 0) continue;
        steps.Behind(fileId,
                     QStringLiteral("Listing ") + FileTypes[fileId].Name + QStringLiteral(". Please wait."),
                     [&] { ListView_Update(window.ListOf(fileId), quint8(fileId)); });
    }
    steps.End();
}

void ListView_Update(QTableView* list, quint8 FileID)
{
    // The columns are set up again after every relisting, inside the same failure path, so a list
    // without the right model gets as far as neither step.
    FailurePath(QStringLiteral("mMenu.ListView_Update"), [&] {
        ListModel(list)->Relist(FileID);
        SetUpColumns(list);
    });
}

void PopupMenu_Create(frmStart& window, quint8 FileID)
{
    PopupMenu_Create(window, FileID, QCursor::pos());
}

void PopupMenu_Create(frmStart& window, quint8 FileID, const QPoint& place)
{
    FailurePath(QStringLiteral("mMenu.PopupMenu_Create(") + QString::number(FileID) + QLatin1Char(')'), [&] {
        CreatePopupItems(window);
        // The order matters: everything after item 0 is hidden first, filling then shows the items
        // from 10 on that suit the kind, and the last loop shows 1 to 7. Hiding after the filling
        // would lose the choices made there.
        for (int item = 1; item < kPopupItems; ++item) {
            window.mnuPop[size_t(item)]->setVisible(false);
            window.mnuPop[size_t(item)]->setEnabled(true);
        }
        FillPopupItems(window.mnuPop, window.CurrentPatch(), FileID);
        for (int item = 1; item < kShownPopupItems; ++item)
            window.mnuPop[size_t(item)]->setVisible(true);
        // popup() returns at once and does not wait for a choice, so the command runs later, from
        // the item's own data.
        window.mnuPopup->popup(place);
    });
}

void PopupMenu_Run(frmStart& window, const QString& command)
{
    FailurePath(QStringLiteral("mMenu.PopupMenu_Run(") + command + QLatin1Char(')'), [&] {
        const QString word = command.section(QLatin1Char(' '), 0, 0).toUpper();
        // The FileID is read before anything runs, so a number that is too large fails here with
        // the patch untouched.
        const QString action = UndoAction(word, CommandFileId(command, int(word.size())));
        // Words that only read the patch, such as EXPORT, have no action name and leave no undo
        // entry. A recorded command that is cancelled in its dialog changes nothing, and
        // RecordChange then pushes nothing.
        if (action.isEmpty())
            RunCommand(window, command);
        else
            window.RecordChange(action, CommandFileId(command, int(word.size())),
                                [&] { RunCommand(window, command); });
    });
}

// The list and the tree follow the patch's announcement of the change: the
// deleted rows leave the list in place.
void ListView_Delete(frmStart& window, QTableView* list, quint8 FileID)
{
    FailurePath(QStringLiteral("mMenu.ListView_Delete"), [&] {
        // The ranges are complete before the first block is deleted; rows looked up during the
        // deletion would already have moved.
        const mBlocks::BlockRanges ranges = BlocksOfRuns(ListModel(list), SelectedRowRuns(list));
        ReportOutcome(window, mBlocks::DeleteBlocks(window.CurrentPatch(), FileID, ranges),
                      QStringLiteral("Deleted"));
    });
}

void ListView_Export(frmStart& window, QTableView* list, quint8 FileID)
{
    FailurePath(QStringLiteral("mMenu.ListView_Export"), [&] {
        mBlocks::CreateDatFolders();
        const mBlocks::BlockRanges ranges = BlocksOfRuns(ListModel(list), SelectedRowRuns(list));
        const QString folder = mBlocks::ExportFolder();
        ReportOutcome(window, mBlocks::ExportDat(window.CurrentPatch(), FileID, ranges, folder),
                      QStringLiteral("Exported"), QStringLiteral(" to ") + ShownFolder(folder));
    });
}

// Imported blocks change sizes and flags, and an emptied block leaves the
// patch; the list and the tree follow the patch's announcement. The import
// runs behind the kind's listing text, so nothing else can reach the store
// meanwhile.
void ListView_Import(frmStart& window, QTableView* list, quint8 FileID)
{
    const QString folder = mBlocks::ImportFolder();
    mBlocks::Outcome outcome;
    mWait::Wait_Start(QStringLiteral("Listing ") + FileTypes[FileID].Name + QStringLiteral(". Please wait."));
    const Status run = FailurePath(QStringLiteral("mMenu.ListView_Import"), [&] {
        mBlocks::CreateDatFolders();
        const mBlocks::BlockRanges ranges = BlocksOfRuns(ListModel(list), SelectedRowRuns(list));
        outcome = mBlocks::ImportDat(window.CurrentPatch(), FileID, ranges, folder);
    });
    // Stands outside the failure path so that a failed import ends the wait too. It also comes
    // before the report, because frmStart::Wait_Stop clears the status bar and would wipe the
    // text.
    mWait::Wait_Stop();
    // A failure caught by the path replaces the status in the outcome, so ReportOutcome shows both
    // sorts of failure in the same way.
    if (!run) outcome.status = run;
    ReportOutcome(window, outcome, QStringLiteral("Imported"),
                  QStringLiteral(" from ") + ShownFolder(folder));
    if (!outcome.warnings.isEmpty()) ShowMessage(outcome.warnings.join(QLatin1Char('\n')));
}

std::vector<std::pair<int, int>> SelectedRowRuns(const QTableView* list)
{
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : list->selectionModel()->selection())
        spans.emplace_back(range.top(), range.bottom());
    // The selection comes in no fixed order and may hold the same rows more than once. Sorting by
    // first row lets a single pass join them.
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> runs;
    for (const auto& span : spans) {
        // The + 1 joins runs that merely touch: (5,7), (0,2), (3,3) become (0,3), (5,7), since 3
        // <= 2 + 1 but 5 > 3 + 1. The max keeps a long run from being shortened by one inside it:
        // (0,9) and (2,4) stay (0,9).
        if (!runs.empty() && span.first <= runs.back().second + 1)
            runs.back().second = std::max(runs.back().second, span.second);
        else
            runs.push_back(span);
    }
    return runs;
}

} // namespace mMenu
