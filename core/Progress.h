#pragma once
#include <QString>

// Long operations report a percentage 0..100 to the user interface's
// WaitProgress and let it breathe once every kProgressStep items; the wait
// display reads it.
constexpr qint64 kProgressStep = 20000;

// True for every kProgressStep-th item counted (count starting at 1).
inline bool ProgressDue(qint64 counted)
{
    return counted > 0 && counted % kProgressStep == 0;
}

// A run of items handled at once (a copy of many blocks) counts as each of
// them: due(n) is called for every n in counted + 1 .. counted + items for
// which ProgressDue(n) holds.
template <class Due> void ForEachProgressDue(qint64 counted, qint64 items, Due due)
{
    for (qint64 n = (counted / kProgressStep + 1) * kProgressStep; n <= counted + items; n += kProgressStep)
        due(n);
}

// Lets pending events of the user interface run once.
void LetInterfaceBreathe();

// WaitProgress = the integer part of done / total * 100, then breathe.
void ReportProgress(qint64 done, qint64 total);

namespace mWait
{
// Frame every long operation the user starts: a text, a progress bar and a
// disabled main window while it runs.
void Wait_Start(const QString& text);
void Wait_Stop();
} // namespace mWait
