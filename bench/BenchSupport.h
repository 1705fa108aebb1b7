#pragma once
// Helpers shared by the benchmarks.

#include "support/UserInterface.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <functional>

// Messages go to standard error; any message means the run is not clean.
class BenchInterface : public UserInterface
{
  public:
    void ShowMessage(const QString& text) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++messages;
    }
    int messages = 0;
};

// Resident memory of this process in kB (Linux), or -1.
inline qint64 ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Microseconds per call, the best of 5 rounds of that many calls.
inline double BestMicroseconds(int calls, const std::function<void()>& work)
{
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            work();
        best = qMin(best, timer.nsecsElapsed() / 1e3 / calls);
    }
    return best;
}
