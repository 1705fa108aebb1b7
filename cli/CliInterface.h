#pragma once
#include "support/UserInterface.h"

// The terminal's face of the library: messages go to standard error with
// the window's texts; long operations show a progress line there when it is
// a terminal.
class CliInterface : public UserInterface
{
  public:
    CliInterface();
    void ShowMessage(const QString& text) override;
    void WaitStart(const QString& text) override;
    void WaitStop() override;
    void Breathe() override;

  private:
    void ClearProgressLine();

    bool m_terminal;
    bool m_progressShown = false;
    QString m_waitText;
};
