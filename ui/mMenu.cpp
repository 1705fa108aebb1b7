#include "ui/mMenu.h"
#include "core/BlockCommands.h"
#include "core/BlockStore.h"
#include "core/Progress.h"
#include "pictures/mMap.h"
#include "pictures/mStatics.h"
#include "support/Failure.h"
#include "support/Services.h"
#include "ui/BlockListModel.h"
#include "ui/frmStart.h"
#include "ui/uScrollPicture.h"

#include <QAction>
#include <QCursor>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>

namespace mMenu
{

namespace
{

constexpr int kPatchIcon = 1;
constexpr int kPopupItems = 10;
constexpr int kShownPopupItems = 8;
constexpr int kColumnWidthTwips = 1500;
// Only the game's own files (FileIDs below 100) can go into verdata.mul;
// the map and statics (0 and 2) are shown as pictures, not as lists.
constexpr int kFirstNonVerdataId = 100;
constexpr int kLastPictureId = 2;

frmStart& MainWindowOrFail()
{
    frmStart* window = MainWindow();
    if (!window) Fail(QStringLiteral("there is no main window"));
    return *window;
}

BlockListModel* ListModel(const QTableView* list)
{
    BlockListModel* model = list ? qobject_cast<BlockListModel*>(list->model()) : nullptr;
    if (!model) Fail(QStringLiteral("the kind has no block list"));
    return model;
}

QTableView* ListOfKind(int fileId)
{
    return qobject_cast<QTableView*>(FileTypes[fileId].Page.data());
}

void SetUpColumns(QTableView* list)
{
    list->setColumnHidden(BlockListModel::KeyColumn, true);
    const int width = qRound(kColumnWidthTwips * list->logicalDpiX() / 1440.0);
    for (int column = BlockListModel::IdColumn; column < BlockListModel::ColumnCount; ++column)
        list->setColumnWidth(column, width);
}

// The block numbers of a run of rows: the rows list every present block in
// ascending order, so a run covers exactly the present blocks between its
// first and its last.
std::pair<qint32, qint32> BlocksOfRun(const BlockListModel* model, const std::pair<int, int>& run)
{
    return {model->BlockAt(run.first), model->BlockAt(run.second)};
}

void UpdateTreeOfMainWindow()
{
    if (frmStart* window = MainWindow()) TreeView_Update(window->twMenu, window->imMuls);
}

// The number after a command's word: leading blanks skipped, then decimal
// digits up to the first other character (none gives 0).
quint8 CommandFileId(const QString& command, int wordLength)
{
    int at = wordLength;
    while (at < command.size() && command[at] == QLatin1Char(' '))
        ++at;
    int value = 0;
    for (; at < command.size() && command[at].isDigit(); ++at) {
        value = value * 10 + command[at].digitValue();
        if (value >= kFileIdCount) Fail(QStringLiteral("no FileID"));
    }
    return quint8(value);
}

void DeleteCommand(quint8 fileId)
{
    if (fileId == FileId::Map) {
        const uScrollPicture* page = MainWindowOrFail().pageMap;
        mMap::Map_ClearBlocks(page->X1, page->Y1, page->X2, page->Y2);
        Pages_Update();
    } else if (fileId == FileId::Statics) {
        const uScrollPicture* page = MainWindowOrFail().pageStatics;
        mStatics::Statics_ClearBlocks(page->X1, page->Y1, page->X2, page->Y2);
        Pages_Update();
    } else {
        ListView_Delete(ListOfKind(fileId), fileId);
    }
}

void SetPopupItem(QAction* item, const QString& caption, const QString& command, bool enabled,
                  bool checked = false)
{
    item->setSeparator(caption == QLatin1String("-"));
    item->setText(caption);
    item->setData(command);
    item->setEnabled(enabled);
    item->setCheckable(checked);
    item->setChecked(checked);
}

void CreatePopupItems(frmStart& window)
{
    while (window.mnuPop.size() < kPopupItems) {
        QAction* item = window.mnuPopup->addAction(window.mnuPop.front()->text());
        item->setObjectName(window.mnuPop.front()->objectName());
        window.mnuPop.push_back(item);
    }
}

void FillPopupItems(std::vector<QAction*>& items, quint8 fileId)
{
    const QString name = FileTypes[fileId].Name;
    const QString id = QString::number(fileId);
    const QString separator = QStringLiteral("-");
    SetPopupItem(items[0], name, QString(), false);
    SetPopupItem(items[1], separator, QString(), false);
    SetPopupItem(items[2], QStringLiteral("Put ") + name + QStringLiteral(" in verdata"),
                 QStringLiteral("VERDATA ") + id, fileId < kFirstNonVerdataId,
                 FileTypes[fileId].InVerdata != 0);
    SetPopupItem(items[3], separator, QString(), false);
    SetPopupItem(items[4], QStringLiteral("Export to dat file"), QStringLiteral("EXPORT ") + id,
                 fileId > kLastPictureId);
    SetPopupItem(items[5], QStringLiteral("Import from dat file"), QStringLiteral("IMPORT ") + id,
                 fileId > kLastPictureId);
    SetPopupItem(items[6], separator, QString(), false);
    SetPopupItem(items[7], QStringLiteral("Delete"), QStringLiteral("DELETE ") + id, true);
}

QTreeWidgetItem* NodeWithKey(QTreeWidgetItem* root, const QString& key)
{
    if (root->data(0, KeyRole).toString() == key) return root;
    for (int child = 0; child < root->childCount(); ++child)
        if (root->child(child)->data(0, KeyRole).toString() == key) return root->child(child);
    return nullptr;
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
void TreeView_Update(QTreeWidget* tree, const QList<QIcon>& images)
{
    const QSignalBlocker quiet(tree);
    const QString currentKey =
        tree->currentItem() ? tree->currentItem()->data(0, KeyRole).toString() : QString();
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("Patch")});
    root->setData(0, KeyRole, RootKey());
    root->setIcon(0, images.value(kPatchIcon));
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        const FileType& kind = FileTypes[fileId];
        if (kind.Name.isEmpty()) continue;
        auto* node = new QTreeWidgetItem(root, {kind.Name + QStringLiteral(" (") +
                                                QString::number(Patches[fileId].Count) + QLatin1Char(')')});
        node->setData(0, KeyRole, KindKey(fileId));
        node->setIcon(0, images.value(kind.ImageIndex));
    }
    root->setExpanded(true);
    if (QTreeWidgetItem* current = currentKey.isEmpty() ? nullptr : NodeWithKey(root, currentKey))
        tree->setCurrentItem(current);
}

void Pages_Update()
{
    frmStart* window = MainWindow();
    if (!window) return;
    TreeView_Update(window->twMenu, window->imMuls);
    mWait::Wait_Start(QStringLiteral("Drawing map. Please wait."));
    window->pageMap->SetPicture(mMap::MapPicture());
    mWait::Wait_Stop();
    mWait::Wait_Start(QStringLiteral("Drawing statics. Please wait."));
    window->pageStatics->SetPicture(mStatics::StaticsPicture());
    mWait::Wait_Stop();
    for (int fileId = kLastPictureId + 1; fileId < kFileIdCount; ++fileId) {
        if (FileTypes[fileId].Name.isEmpty()) continue;
        mWait::Wait_Start(QStringLiteral("Listing ") + FileTypes[fileId].Name +
                          QStringLiteral(". Please wait."));
        ListView_Update(ListOfKind(fileId), quint8(fileId));
        mWait::Wait_Stop();
    }
}

void ListView_Update(QTableView* list, quint8 FileID)
{
    FailurePath(QStringLiteral("mMenu.ListView_Update"), [&] {
        ListModel(list)->Relist(FileID);
        SetUpColumns(list);
    });
}

void PopupMenu_Create(quint8 FileID)
{
    FailurePath(QStringLiteral("mMenu.PopupMenu_Create(") + QString::number(FileID) + QLatin1Char(')'), [&] {
        frmStart& window = MainWindowOrFail();
        CreatePopupItems(window);
        for (int item = 1; item < kPopupItems; ++item) {
            window.mnuPop[size_t(item)]->setVisible(false);
            window.mnuPop[size_t(item)]->setEnabled(true);
        }
        FillPopupItems(window.mnuPop, FileID);
        for (int item = 1; item < kShownPopupItems; ++item)
            window.mnuPop[size_t(item)]->setVisible(true);
        window.mnuPopup->popup(QCursor::pos());
    });
}

void PopupMenu_Run(const QString& command)
{
    FailurePath(QStringLiteral("mMenu.PopupMenu_Run(") + command + QLatin1Char(')'), [&] {
        const QString word = command.toUpper();
        if (word.startsWith(QLatin1String("DELETE "))) DeleteCommand(CommandFileId(command, 7));
        if (word.startsWith(QLatin1String("VERDATA "))) {
            FileType& kind = FileTypes[CommandFileId(command, 8)];
            kind.InVerdata = kind.InVerdata == 0 ? 1 : 0;
        }
        if (word.startsWith(QLatin1String("EXPORT "))) {
            const quint8 fileId = CommandFileId(command, 7);
            ListView_Export(ListOfKind(fileId), fileId);
        }
        if (word.startsWith(QLatin1String("IMPORT "))) {
            const quint8 fileId = CommandFileId(command, 7);
            ListView_Import(ListOfKind(fileId), fileId);
        }
    });
}

// Deleted rows are taken out of the list in place; only the small tree is
// rebuilt, for the new count.
void ListView_Delete(QTableView* list, quint8 FileID)
{
    FailurePath(QStringLiteral("mMenu.ListView_Delete"), [&] {
        BlockListModel* model = ListModel(list);
        const std::vector<std::pair<int, int>> runs = SelectedRowRuns(list);
        std::vector<std::pair<int, int>> deleted;
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const auto [first, last] = BlocksOfRun(model, *run);
            if (!mBlocks::DeleteBlocks(FileID, first, last).ok) break;
            deleted.push_back(*run);
        }
        std::reverse(deleted.begin(), deleted.end());
        model->RemoveRowRanges(deleted);
        if (deleted.size() == runs.size()) UpdateTreeOfMainWindow();
    });
}

void ListView_Export(QTableView* list, quint8 FileID)
{
    FailurePath(QStringLiteral("mMenu.ListView_Export"), [&] {
        mBlocks::CreateDatFolders();
        const BlockListModel* model = ListModel(list);
        const std::vector<std::pair<int, int>> runs = SelectedRowRuns(list);
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const auto [first, last] = BlocksOfRun(model, *run);
            if (!mBlocks::ExportDat(FileID, first, last, mBlocks::ExportFolder()).ok) return;
        }
    });
}

// Imported blocks change sizes and flags, and an emptied block leaves the
// patch; the kind is relisted behind its wait text (so nothing else can
// reach the store meanwhile) and the tree shows the recounted kind.
void ListView_Import(QTableView* list, quint8 FileID)
{
    bool imported = false;
    FailurePath(QStringLiteral("mMenu.ListView_Import"), [&] {
        mBlocks::CreateDatFolders();
        const BlockListModel* model = ListModel(list);
        const std::vector<std::pair<int, int>> runs = SelectedRowRuns(list);
        imported = true;
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const auto [first, last] = BlocksOfRun(model, *run);
            if (!mBlocks::ImportDat(FileID, first, last, mBlocks::ImportFolder()).ok) return;
        }
    });
    if (!imported) return;
    mWait::Wait_Start(QStringLiteral("Listing ") + FileTypes[FileID].Name + QStringLiteral(". Please wait."));
    ListView_Update(list, FileID);
    mWait::Wait_Stop();
    UpdateTreeOfMainWindow();
}

std::vector<std::pair<int, int>> SelectedRowRuns(const QTableView* list)
{
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : list->selectionModel()->selection())
        spans.emplace_back(range.top(), range.bottom());
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> runs;
    for (const auto& span : spans) {
        if (!runs.empty() && span.first <= runs.back().second + 1)
            runs.back().second = std::max(runs.back().second, span.second);
        else
            runs.push_back(span);
    }
    return runs;
}

} // namespace mMenu
