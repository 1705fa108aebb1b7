#pragma once
#include <QString>

// The program's title: window caption, message boxes, log file name and the
// settings key of the window placement.
inline QString AppTitle()
{
    return QStringLiteral("Tidewater Patching Tool");
}
