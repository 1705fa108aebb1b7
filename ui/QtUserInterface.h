#pragma once
#include "support/UserInterface.h"

// The windows' face of the library: message boxes with the information icon
// and the program's title, and processEvents as the breathing hook.
class QtUserInterface : public UserInterface
{
  public:
    void ShowMessage(const QString& text) override;
    void Breathe() override;
};
