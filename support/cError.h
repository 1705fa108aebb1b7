#pragma once
#include <QString>

// The failure sink: appends "date time Proc: description" lines to
// "<title>.log" in the program's folder. The file is opened and closed per
// line so that the user can read or delete it while the program runs. A
// description is cut to a few thousand characters; a log that would pass
// kLargestLogSize becomes "<title>.old.log" (replacing the older one) and a
// new log begins.
class cError
{
  public:
    static constexpr qint64 kLargestLogSize = 2 << 20;

    explicit cError(const QString& programFolder);

    bool isIDE = false;   // never true in a built program
    bool isNotIDE = true; // the error-trapping switch

    void Log(const QString& proc, const QString& description = QString()) const;
    QString LogFileName() const { return m_logFile; }
    // "Proc: description" of the last line logged, for callers that tell the
    // user why an operation failed (the command line).
    QString LastFailure() const { return m_lastFailure; }

  private:
    bool Append(const QByteArray& line) const;

    QString m_logFile;
    QString m_olderLogFile;
    mutable QString m_lastFailure;
};
