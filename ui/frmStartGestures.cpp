#include "core/Patch.h"
#include "support/Failure.h"
#include "ui/BlockListModel.h"
#include "ui/frmHexView.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTableView>
#include <QWidget>

// Shows the bytes of the block in the double-clicked list's current row.
void frmStart::lvPage_DblClick(int index)
{
    QTableView* list = lvPage[size_t(index)];
    const int fileId = KindOfList(list);
    const QModelIndex row = list->currentIndex();
    if (fileId < 0 || !row.isValid() || !list->selectionModel()->isSelected(row)) return;
    const qint32 block = static_cast<const BlockListModel*>(list->model())->BlockAt(row.row());
    if (!m_patch.IsStorable(fileId, block) || m_patch.Entry(fileId, block).Size < 1) return;
    QByteArray bytes;
    bool read = false;
    FailurePath(QStringLiteral("frmStart.lvPage_DblClick"),
                [&] { read = m_patch.ReadBlock(fileId, block, bytes); });
    if (!read) return;
    frmHexView hexView(this);
    hexView.LoadData(bytes, FileTypes[fileId].Name + QStringLiteral(" block ") +
                                QString::number(quint32(block), 16).toUpper());
    hexView.LoadPreview(fileId, block, m_patch.Entry(fileId, block).Extra, bytes);
    hexView.exec();
}

bool frmStart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Resize) Form_Resize();
    if (watched == sbStart && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        PlaceProgressBar();
    for (QTableView* list : lvPage)
        if (watched == list || watched == list->viewport()) return ListGesture(list, event);
    return QMainWindow::eventFilter(watched, event);
}

// The Delete key (on its release, whatever shift keys are held) deletes the
// selected blocks; the right button opens the kind's popup. The press still
// reaches the list, so a right click on an unselected row selects it.
bool frmStart::ListGesture(QTableView* list, QEvent* event)
{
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
