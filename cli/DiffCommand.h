#pragma once
// diff: what differs between two patch files, game files or client folders.

#include "cli/Commands.h"

Command DiffCommand();
