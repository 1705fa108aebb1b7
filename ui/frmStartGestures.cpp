#include "core/Patch.h"
#include "pictures/BlockPicture.h"
#include "support/Counts.h"
#include "support/Failure.h"
#include "ui/BlockListModel.h"
#include "ui/HexNumberPrompt.h"
#include "ui/KeyGestures.h"
#include "ui/frmHexView.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"
#include "ui/uScrollPicture.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>
#include <QWidget>

namespace
{

// A map or statics block covers 8 x 8 tiles of the game's map.
constexpr int kTilesPerBlock = 8;

QString Hex(qint64 value)
{
    return QString::number(value, 16).toUpper();
}

// Where the popup key opens a list's popup: at its current row, or at its
// corner when that row is out of sight.
QPoint PopupPlace(const QTableView* list)
{
    const QRect row = list->visualRect(list->currentIndex());
    const QPoint place = list->viewport()->rect().contains(row.center()) ? row.center() : QPoint(0, 0);
    return list->viewport()->mapToGlobal(place);
}

QString SelectionStatus(const QTableView* list)
{
    qint64 selected = 0;
    for (const auto& [first, last] : mMenu::SelectedRowRuns(list))
        selected += last - first + 1;
    return QStringLiteral("%1 of %2 selected").arg(selected).arg(BlockCount(list->model()->rowCount()));
}

// Blocks are numbered down the columns of the picture, 512 to a column. The
// picture's width tells which map it is: today's, 7168 tiles wide, or the
// older one of 6144.
QString PictureStatus(const uScrollPicture* picture)
{
    const QPoint pixel = picture->Pointed();
    const QString map = QStringLiteral("map %1 x %2")
                            .arg(picture->PictureWidth() * kTilesPerBlock)
                            .arg(kPictureHeight * kTilesPerBlock);
    if (pixel.x() < 0) return map;
    return QStringLiteral("Block %1 at x %2, y %3 (%4)")
        .arg(Hex(qint64(pixel.x()) * kPictureHeight + pixel.y()))
        .arg(pixel.x() * kTilesPerBlock)
        .arg(pixel.y() * kTilesPerBlock)
        .arg(map);
}

} // namespace

// Shows the bytes of the block in the double-clicked list's current row.
void frmStart::lvPage_DblClick(int index)
{
    QTableView* list = lvPage[size_t(index)];
    const int fileId = KindOfList(list); // -1 for a list not made
    if (fileId < 0) return;
    const QModelIndex row = list->currentIndex();
    if (!row.isValid() || !list->selectionModel()->isSelected(row)) return;
    const qint32 block = static_cast<const BlockListModel*>(list->model())->BlockAt(row.row());
    if (!m_patch.IsStorable(fileId, block)) return;
    if (m_patch.Entry(fileId, block).Size < 1) {
        sbStart->showMessage(QStringLiteral("%1 block %2 holds no data: there are no bytes to show.")
                                 .arg(FileTypes[fileId].Name, Hex(block)));
        return;
    }
    QByteArray bytes;
    bool read = false;
    FailurePath(QStringLiteral("frmStart.lvPage_DblClick"),
                [&] { read = m_patch.ReadBlock(fileId, block, bytes); });
    if (!read) return;
    frmHexView hexView(this);
    hexView.LoadData(bytes, FileTypes[fileId].Name + QStringLiteral(" block ") + Hex(block));
    hexView.LoadPreview(fileId, block, m_patch.Entry(fileId, block).Extra, bytes);
    hexView.exec();
}

bool frmStart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Resize) Form_Resize();
    if (watched == sbStart && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        PlaceProgressBar();
    for (QTableView* list : lvPage)
        if (list && (watched == list || watched == list->viewport())) return ListGesture(list, event);
    return QMainWindow::eventFilter(watched, event);
}

// The Delete key (on its release, whatever shift keys are held) deletes the
// selected blocks; the right button opens the kind's popup. The press still
// reaches the list, so a right click on an unselected row selects it.
bool frmStart::ListGesture(QTableView* list, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && ListKey(list, static_cast<QKeyEvent*>(event))) return true;
    const bool deleteKey = event->type() == QEvent::KeyRelease &&
                           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
                           !static_cast<QKeyEvent*>(event)->isAutoRepeat();
    const bool rightButton = event->type() == QEvent::MouseButtonPress &&
                             static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    const int fileId = deleteKey || rightButton ? KindOfList(list) : -1;
    if (fileId < 0) return false;
    if (deleteKey) {
        mMenu::PopupMenu_Run(*this, QStringLiteral("DELETE ") + QString::number(fileId));
        return true;
    }
    mMenu::PopupMenu_Create(*this, quint8(fileId));
    return false;
}

// The keyboard's ways to the list's gestures: the popup key opens the popup
// at the current row, Enter shows the block as a double click does, Ctrl+G
// goes to a block.
bool frmStart::ListKey(QTableView* list, const QKeyEvent* key)
{
    const int fileId = KindOfList(list);
    if (fileId < 0) return false;
    if (IsPopupKey(key)) {
        mMenu::PopupMenu_Create(*this, quint8(fileId), PopupPlace(list));
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        lvPage_DblClick(list->property("Index").toInt());
        return true;
    }
    if (IsGoToKey(key)) {
        GoToBlock(list);
        return true;
    }
    return false;
}

// To the row of the block typed, or to the next block the list holds.
void frmStart::GoToBlock(QTableView* list)
{
    const std::optional<qint64> block =
        AskHexNumber(QStringLiteral("Go to block"), QStringLiteral("Block number (hexadecimal):"));
    if (!block) return;
    sbStart->clearMessage(); // what an earlier search said no longer holds
    const auto* model = static_cast<const BlockListModel*>(list->model());
    const int row = model->RowAtOrAfter(*block);
    if (row >= model->rowCount()) {
        sbStart->showMessage(QStringLiteral("No block from %1 on is in the list.").arg(Hex(*block)));
        return;
    }
    const QModelIndex found = model->index(row, BlockListModel::IdColumn);
    list->setCurrentIndex(found);
    list->scrollTo(found);
    if (model->BlockAt(row) != *block)
        sbStart->showMessage(QStringLiteral("Block %1 is not in the list; %2 follows it.")
                                 .arg(Hex(*block), Hex(model->BlockAt(row))));
}

// The pictures' keys: the popup key opens the popup at the block cursor,
// Delete deletes the marked blocks as the popup's Delete does.
void frmStart::FollowPictureKeys()
{
    for (uScrollPicture* picture : {pageMap, pageStatics}) {
        const quint8 fileId = picture == pageMap ? FileId::Map : FileId::Statics;
        connect(picture, &uScrollPicture::MenuKey, this, [this, picture, fileId] {
            mMenu::PopupMenu_Create(*this, fileId, picture->CursorOnScreen());
        });
        connect(picture, &uScrollPicture::DeleteKey, this, [this, fileId] {
            mMenu::PopupMenu_Run(*this, QStringLiteral("DELETE ") + QString::number(fileId));
        });
        connect(picture, &uScrollPicture::PixelPointed, this, &frmStart::ShowPageStatus);
    }
}

// The status bar's right end follows the page shown: its selection, or the
// block pointed at.
void frmStart::FollowPageStatus()
{
    connect(twMenu, &QTreeWidget::currentItemChanged, this, &frmStart::ShowPageStatus);
}

void frmStart::FollowListStatus(const QTableView* list)
{
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &frmStart::ShowPageStatus);
    connect(list->model(), &QAbstractItemModel::modelReset, this, &frmStart::ShowPageStatus);
    connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &frmStart::ShowPageStatus);
}

void frmStart::ShowPageStatus()
{
    lblPageStatus->setText(PageStatus());
}

QString frmStart::PageStatus() const
{
    for (const uScrollPicture* picture : {pageMap, pageStatics})
        if (!picture->isHidden()) return PictureStatus(picture);
    for (const QTableView* list : lvPage)
        if (list && !list->isHidden()) return SelectionStatus(list);
    return QString();
}
