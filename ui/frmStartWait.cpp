#include "support/UserInterface.h"
#include "ui/cWindow.h"
#include "ui/frmStart.h"

#include <QApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

void frmStart::Wait_Start(const QString& Text)
{
    // Disabling takes the keyboard away from its control; it goes back there
    // when the wait ends.
    const bool greyed = m_waiting;
    if (!m_waiting) m_focusBeforeWait = focusWidget();
    sbStart->showMessage(Text);
    UI().WaitProgress = 0;
    pgProgress->setValue(0);
    Window().Disable(this);
    // Disabling took the bar too; it has to stay readable and moving.
    pgProgress->setEnabled(true);
    tmrWait->start();
    pgProgress->show();
    pgProgress->raise();
    if (!m_waiting) QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waiting = true;
    // An operation lets events run only every 20000 items: the text, the bar
    // and the greyed controls are painted now, over whatever a dialog that
    // just closed left on the screen. A text that replaces another's finds
    // the controls greyed there already: the status bar is painted, with
    // what the step before changed.
    if (greyed)
        sbStart->repaint();
    else
        repaint();
}

void frmStart::Wait_Stop()
{
    Window().Enable(this);
    sbStart->clearMessage();
    pgProgress->setValue(0);
    tmrWait->stop();
    pgProgress->hide();
    UI().WaitProgress = 0;
    if (m_waiting) QApplication::restoreOverrideCursor();
    m_waiting = false;
    ShowUndoState(); // enabling took the undo items too
    // A wait that came before any control had the keyboard (at start-up)
    // gives it to the tree, where the work starts.
    if (m_focusBeforeWait && m_focusBeforeWait->isVisible())
        m_focusBeforeWait->setFocus();
    else if (!focusWidget())
        twMenu->setFocus();
    m_focusBeforeWait = nullptr;
}

void frmStart::tmrWait_Timer()
{
    if (pgProgress->value() != UI().WaitProgress) pgProgress->setValue(UI().WaitProgress);
}
