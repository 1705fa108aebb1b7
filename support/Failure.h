#pragma once
// The program's failure convention: an operation that fails stops at the
// failing step, writes one line to the log under its own name and returns
// normally. Inside an operation a failure travels as a Failure exception;
// FailurePath is the operation's boundary that turns it into the log line.

#include <QString>
#include <new>
#include <stdexcept>

class Failure : public std::runtime_error
{
  public:
    explicit Failure(const QString& description) : std::runtime_error(description.toStdString()) {}
    QString Description() const { return QString::fromStdString(what()); }
};

[[noreturn]] inline void Fail(const QString& description)
{
    throw Failure(description);
}

// The error-trapping switch of the log service and its Log, without pulling
// the service headers into every format file.
bool ErrorTrappingOn();
void LogFailure(const QString& proc, const QString& description);

// Runs body; a failure inside it is logged as "Proc: description" and the
// call returns false. With the error-trapping switch off the failure travels
// on to the caller instead. Returns true when body finished.
template <class Body> bool FailurePath(const QString& proc, Body&& body)
{
    if (!ErrorTrappingOn()) {
        body();
        return true;
    }
    try {
        body();
        return true;
    } catch (const Failure& failure) {
        LogFailure(proc, failure.Description());
    } catch (const std::bad_alloc&) {
        LogFailure(proc, QStringLiteral("out of memory"));
    }
    return false;
}
