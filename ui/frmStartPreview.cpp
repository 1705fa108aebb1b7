// The main window's preview pane: the current row of the list on show,
// decoded beside the list. View > Preview hides it; the choice is kept in
// the window's section of the settings.
#include "core/Patch.h"
#include "pictures/mBlockPreview.h"
#include "support/AppTitle.h"
#include "support/Failure.h"
#include "ui/BlockListModel.h"
#include "ui/Twips.h"
#include "ui/frmStart.h"
#include "ui/uBlockPreview.h"
#include "ui/uScrollPicture.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTreeWidget>

namespace
{

constexpr int kPreviewGapTwips = 60;
// What a window never placed before grows by, so that its lists keep their
// columns beside the pane.
constexpr int kPreviewWidthTwips = 4500;

QString PreviewKey()
{
    return QStringLiteral("frmStart/Preview");
}

bool PreviewWanted()
{
    const QSettings settings(AppTitle(), QString());
    return settings.value(PreviewKey(), 1).toInt() != 0;
}

// The list's columns without squeezing, its scroll bar and its frame.
int WidthOfColumns(const QTableView* list)
{
    int width = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < list->model()->columnCount(); ++column)
        if (!list->isColumnHidden(column)) width += list->columnWidth(column);
    return width;
}

} // namespace

void frmStart::CreatePreview()
{
    QMenu* mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuPreview = mnuView->addAction(QStringLiteral("&Preview"));
    mnuPreview->setObjectName(QStringLiteral("mnuPreview"));
    mnuPreview->setCheckable(true);
    mnuPreview->setChecked(PreviewWanted());
    connect(mnuPreview, &QAction::toggled, this, &frmStart::mnuPreview_Click);
    CreateListViewItems(mnuView);
    // After twMenu_Click has shown the page of the node.
    connect(twMenu, &QTreeWidget::itemClicked, this, &frmStart::PlacePreview);
    connect(twMenu, &QTreeWidget::currentItemChanged, this, &frmStart::PlacePreview);
}

// The pane is made with the first list shown, in front of the pages.
void frmStart::CreatePreviewPane()
{
    pagePreview = new uBlockPreview(m_client);
    pagePreview->setObjectName(QStringLiteral("pagePreview"));
    pagePreview->hide();
}

void frmStart::PreviewFollows(const QTableView* list)
{
    const auto follow = [this, list] {
        if (!list->isHidden()) PreviewCurrentRow();
    };
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, follow);
    connect(list->model(), &QAbstractItemModel::modelReset, this, follow);
    connect(list->model(), &QAbstractItemModel::dataChanged, this, follow);
}

void frmStart::WidenForPreview()
{
    if (mnuPreview->isChecked()) resize(width() + TwipsToPixels(this, kPreviewWidthTwips), height());
}

void frmStart::mnuPreview_Click()
{
    FailurePath(QStringLiteral("frmStart.mnuPreview_Click"), [this] {
        QSettings settings(AppTitle(), QString());
        settings.setValue(PreviewKey(), mnuPreview->isChecked() ? 1 : 0);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            Fail(QStringLiteral("cannot write the settings file %1").arg(settings.fileName()));
    });
    PlacePreview();
}

QTableView* frmStart::ShownList() const
{
    for (QTableView* list : lvPage)
        if (list && !list->isHidden()) return list;
    return nullptr;
}

// The list keeps the width of its columns as long as the preview still
// gets a third of the page area; the preview takes the rest.
void frmStart::PlacePreview()
{
    const QRect area = pageMap->geometry();
    for (QTableView* list : lvPage)
        if (list) list->setGeometry(area);
    QTableView* list = ShownList();
    if (list && !pagePreview) CreatePreviewPane();
    const int fileId = list ? KindOfList(list) : -1;
    if (!mnuPreview->isChecked() || fileId < 0 || !mBlockPreview::HasPreview(fileId)) {
        if (pagePreview) {
            pagePreview->hide();
            pagePreview->Clear();
        }
        return;
    }
    const int gap = TwipsToPixels(this, kPreviewGapTwips);
    const int listWidth = qMin(WidthOfColumns(list), area.width() * 2 / 3);
    list->resize(listWidth, area.height());
    pagePreview->setGeometry(area.x() + listWidth + gap, area.y(), qMax(area.width() - listWidth - gap, 0),
                             area.height());
    pagePreview->show();
    PreviewCurrentRow();
}

void frmStart::PreviewCurrentRow()
{
    QTableView* list = ShownList();
    if (!pagePreview || pagePreview->isHidden() || !list) return;
    const QModelIndex row = list->currentIndex();
    if (!row.isValid()) {
        pagePreview->Clear();
        return;
    }
    const auto* model = static_cast<const BlockListModel*>(list->model());
    pagePreview->ShowBlock(m_patch, model->FileId(), model->BlockAt(row.row()));
}
