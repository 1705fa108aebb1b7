#pragma once
// The command line as the tests run it: a copy of the build's program and
// its picture module in a temporary folder, which is its working folder and
// holds its settings: a game folder the user set in the window never
// reaches a test (TestPatch clears the environment's).

#include "TestSupport.h"
#include "support/cUO.h"

#include <QFile>

inline QString CliProgram()
{
    static const ProgramCopy copy(QStringLiteral(MENDKIT_CLI), {QStringLiteral(MENDKIT_PICTURE_MODULE)});
    static const bool isolated = qputenv("XDG_CONFIG_HOME", QFile::encodeName(copy.Folder()));
    (void)isolated;
    return copy.Program();
}
