#pragma once
#include <QString>

// What a public operation reports to its caller: ok, or the operation's log
// name and the reason in words. logged tells whether a line went to the log,
// so that a caller only points the user there when there is something to
// read.
struct Status {
    bool ok = true;
    QString operation;
    QString reason;
    bool logged = false;

    static Status Ok() { return {}; }
    static Status Failed(const QString& operation, const QString& reason, bool logged = false)
    {
        return {false, operation, reason, logged};
    }

    explicit operator bool() const { return ok; }
};
