/*
 * Passes percentages and wait texts on to the user interface object.
 */
#include "core/Progress.h"
#include "support/UserInterface.h"

void LetInterfaceBreathe()
{
    UI().Breathe();
}

void ReportProgress(qint64 done, qint64 total)
{
    // Multiplied before dividing: 1 of 3 gives 33, while 1 / 3 alone would give 0.
    UI().WaitProgress = total > 0 ? static_cast<qint32>(done * 100 / total) : 0;
    LetInterfaceBreathe();
}

namespace mWait
{

void Wait_Start(const QString& text)
{
    UI().WaitProgress = 0;
    UI().WaitStart(text);
}

void Wait_Stop()
{
    UI().WaitStop();
    UI().WaitProgress = 0;
}

} // namespace mWait
