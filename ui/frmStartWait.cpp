#include "support/UserInterface.h"
#include "ui/cWindow.h"
#include "ui/frmStart.h"

#include <QApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

void frmStart::Wait_Start(const QString& Text)
{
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
    // just closed left on the screen.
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
}

void frmStart::tmrWait_Timer()
{
    if (pgProgress->value() != UI().WaitProgress) pgProgress->setValue(UI().WaitProgress);
}
