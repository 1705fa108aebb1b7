#pragma once
// The command line's way into the game's own files: apply writes a patch's
// blocks into the files the clients read, restore undoes the last apply.

#include "cli/Commands.h"

Command ApplyCommand();
Command RestoreCommand();
