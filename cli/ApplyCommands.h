#pragma once
// The command line's way into the game's own files: apply writes a patch's
// blocks into the files the clients read, restore undoes the last apply.

#include "cli/Commands.h"

Command ApplyCommand();
Command RestoreCommand();

// verify without a verdata file: the game's own files in --game (default:
// the game's folder the registry or the Wine prefix names). Exit 0 when it
// finds nothing, 1 with one line per finding, unreadable when there is no
// such folder.
int VerifyGameFolder(const QCommandLineParser& parser, int unreadable);
