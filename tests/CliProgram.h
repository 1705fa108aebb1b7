#pragma once
// The command line as the tests run it: a copy of the build's program and
// its picture module in a temporary folder, which is its working folder.

#include "TestSupport.h"

inline QString CliProgram()
{
    static const ProgramCopy copy(QStringLiteral(MENDKIT_CLI), {QStringLiteral(MENDKIT_PICTURE_MODULE)});
    return copy.Program();
}
