#pragma once
// The service objects of one run, created once at start-up in this order:
// the log, the file utilities, (the window state, on the window side) and
// the game location. Tests and the command line create them with their own
// program folder.

#include "support/cError.h"
#include "support/cFileIO.h"
#include "support/cUO.h"

void CreateErrorService(const QString& programFolder);
void CreateFileIOService(const QString& programFolder);
void CreateUOService();

// All three for a given program folder (ending in a separator).
void CreateServices(const QString& programFolder);

// Each accessor creates its service for the program's own folder on first
// use if start-up has not done so.
cError& Error();
cFileIO& FileIO();
cUO& UO();
