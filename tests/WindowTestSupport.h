#pragma once
// What the window tests share: reaching a kind's page, selecting rows and
// answering a modal window.

#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

// The window on the kind's page, as a click on its tree node leaves it.
inline void ShowKind(frmStart& window, int fileId)
{
    QTreeWidgetItem* root = window.twMenu->topLevelItem(0);
    for (int child = 0; child < root->childCount(); ++child)
        if (root->child(child)->data(0, mMenu::KeyRole).toString() == mMenu::KindKey(fileId))
            window.twMenu->setCurrentItem(root->child(child));
}

inline void SelectRows(QTableView* list, const QList<int>& rows)
{
    list->clearSelection();
    for (int row : rows)
        list->selectionModel()->select(list->model()->index(row, 1),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Closes the next modal window as soon as it shows, keeping its caption.
inline void CloseNextModal(QObject* context, QString& caption)
{
    QTimer::singleShot(0, context, [&caption] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            caption = modal->windowTitle();
            modal->close();
        }
    });
}
