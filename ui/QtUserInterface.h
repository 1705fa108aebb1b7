#pragma once
#include "support/UserInterface.h"

// The windows' face of the library: message boxes with the information icon
// and the program's title, the main window's wait display, the common file
// dialogs and processEvents as the breathing hook.
class frmStart;

class QtUserInterface : public UserInterface
{
  public:
    // The window whose wait display frames long operations; none: no display.
    void SetMainWindow(frmStart* window) { m_mainWindow = window; }

    void ShowMessage(const QString& text) override;
    void WaitStart(const QString& text) override;
    void WaitStop() override;
    void Breathe() override;
    QString OpenFile(const QString& title, const QString& filter, const QString& folder) override;
    QString SaveFile(const QString& title, const QString& filter, const QString& folder) override;

    // "MUO Patchfile (*.muo) |*.muo|..." as the dialogs' "MUO Patchfile (*.muo);;...".
    static QString DialogFilter(const QString& filter);

  private:
    frmStart* m_mainWindow = nullptr;
};
