#pragma once
// The program's failure convention: an operation that fails stops at the
// failing step, writes one line to the log under its own name and returns
// normally. Inside an operation a failure travels as a Failure exception;
// FailurePath is the operation's boundary that turns it into the log line.

#include "support/Status.h"

#include <QString>
#include <new>
#include <stdexcept>

class Failure : public std::runtime_error
{
  public:
    // logNote: what only the log keeps beside the description (a file
    // class's result code); the user reads the description alone.
    explicit Failure(const QString& description, const QString& logNote = QString())
        : std::runtime_error(description.toStdString()), m_logNote(logNote)
    {
    }
    QString Description() const { return QString::fromStdString(what()); }
    QString LogNote() const { return m_logNote; }

  private:
    QString m_logNote;
};

[[noreturn]] inline void Fail(const QString& description, const QString& logNote = QString())
{
    throw Failure(description, logNote);
}

// The error-trapping switch of the log service and its Log, without pulling
// the service headers into every format file.
bool ErrorTrappingOn();
void LogFailure(const QString& proc, const QString& description);

// Runs body; a failure inside it comes back as the status, with no log
// line: for work that may run on any thread, whose caller tells the user.
template <class Body> Status FailureStatus(const QString& proc, Body&& body)
{
    try {
        body();
        return Status::Ok();
    } catch (const Failure& failure) {
        return Status::Failed(proc, failure.Description());
    } catch (const std::bad_alloc&) {
        return Status::Failed(proc, QStringLiteral("out of memory"));
    }
}

// Runs body; a failure inside it is logged as "Proc: description" and the
// result carries proc and the description. With the error-trapping switch
// off the failure travels on to the caller instead.
template <class Body> Status FailurePath(const QString& proc, Body&& body)
{
    if (!ErrorTrappingOn()) {
        body();
        return Status::Ok();
    }
    QString logNote;
    Status status = FailureStatus(proc, [&] {
        try {
            body();
        } catch (const Failure& failure) {
            logNote = failure.LogNote();
            throw;
        }
    });
    if (!status) {
        LogFailure(proc, logNote.isEmpty() ? status.reason : status.reason + QStringLiteral(" (") + logNote + ')');
        status.logged = true;
    }
    return status;
}
