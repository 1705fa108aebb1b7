#pragma once
#include <QPointer>
#include <vector>

class QAction;
class QWidget;

// Window placement and the enabling of a window's controls; one instance for
// the whole run, created at start-up after the file utilities. Placement is
// kept in the per-user settings under the program's title, one section per
// window (its objectName), positions and sizes in twips.
class cWindow
{
  public:
    // Saves the window's state, then its normal-state position and size.
    void wSave(QWidget* window);
    // Restores them (the size only with restoreSize); a window never saved
    // keeps its designed placement.
    void wLoad(QWidget* window, bool restoreSize);
    // Switch every control of the window off or on: its widgets, its menu
    // entries (actions) and its own timers. Enable switches on the controls
    // the window's last Disable found, without looking for them again.
    void Disable(QWidget* window);
    void Enable(QWidget* window);

  private:
    void FindControls(QWidget* window);

    QPointer<QWidget> m_disabledWindow;
    std::vector<QPointer<QWidget>> m_widgets;
    std::vector<QPointer<QAction>> m_actions;
};

// Start-up creates the instance after the file utilities.
void CreateWindowService();
// The instance start-up created (or one made on first use).
cWindow& Window();
