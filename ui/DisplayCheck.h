#pragma once
// Qt ends a window program that finds no display with an abort (exit code
// 134) and lines about platform plugins. Around the application's creation
// this says instead, in one line on standard error, that the window needs a
// display and why none could be opened, and exits with kNoDisplayExitCode.

class DisplayCheck
{
  public:
    static constexpr int kNoDisplayExitCode = 1;

    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // The application exists: Qt's messages held back so far are passed on.
    void Passed();
};
