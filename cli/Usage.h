#pragma once
#include <QStringList>

// mendkit-cli: arguments[0] is the program's name, arguments[1] the command.
// Returns the exit code.
int RunCli(const QStringList& arguments);
