#pragma once
#include <QString>

// The failure sink: appends "date time Proc: description" lines to
// "<title>.log" in the program's folder. The file is opened and closed per
// line so that the user can read or delete it while the program runs.
class cError
{
  public:
    explicit cError(const QString& programFolder);

    bool isIDE = false;   // never true in a built program
    bool isNotIDE = true; // the error-trapping switch

    void Log(const QString& proc, const QString& description = QString()) const;
    QString LogFileName() const { return m_logFile; }
    // "Proc: description" of the last line logged, for callers that tell the
    // user why an operation failed (the command line).
    QString LastFailure() const { return m_lastFailure; }

  private:
    QString m_logFile;
    mutable QString m_lastFailure;
};
