// What the View menu does to the block lists: leaving out the blocks
// without data, a choice kept in the settings.
#include "support/AppTitle.h"
#include "ui/BlockListModel.h"
#include "ui/frmStart.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTableView>

namespace
{

const QString kHideEmptyKey = QStringLiteral("frmStart/HideBlocksWithoutData");

} // namespace

void frmStart::CreateListViewItems(QMenu* mnuView)
{
    mnuHideEmpty = mnuView->addAction(QStringLiteral("Hide Blocks &Without Data"));
    mnuHideEmpty->setObjectName(QStringLiteral("mnuHideEmpty"));
    mnuHideEmpty->setCheckable(true);
    mnuHideEmpty->setChecked(QSettings(AppTitle(), QString()).value(kHideEmptyKey, false).toBool());
    connect(mnuHideEmpty, &QAction::toggled, this, &frmStart::mnuHideEmpty_Click);
}

void frmStart::mnuHideEmpty_Click()
{
    QSettings(AppTitle(), QString()).setValue(kHideEmptyKey, mnuHideEmpty->isChecked());
    for (QTableView* list : lvPage)
        if (list) static_cast<BlockListModel*>(list->model())->SetHidingEmpty(mnuHideEmpty->isChecked());
    ShowPageStatus();
}
