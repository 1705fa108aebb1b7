#pragma once
#include <QTableView>

// A block list as the keyboard walks it: Tab leaves the list (a plain table
// walks its cells with it), Home and End go to the first and the last row (a
// plain table goes to the row's first and last column), with Shift
// extending the selection as the arrows do.
class BlockListView : public QTableView
{
  public:
    explicit BlockListView(QWidget* parent = nullptr) : QTableView(parent) { setTabKeyNavigation(false); }

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
        return QTableView::moveCursor(action, modifiers);
    }
};
