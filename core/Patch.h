#pragma once
// The one patch open at a time: its block store and its data file, from
// InitPatch to ReleasePatch.

#include "core/DataFile.h"

#include <QString>
#include <memory>

extern QString DataFileName; // full path of the current data file
extern std::unique_ptr<DataFile> DataFileHandle;

namespace mPatch
{

// Where data files are made: the system's temporary folder unless set.
void SetDataFileFolder(const QString& folder);
QString DataFileFolder();

// Eight letters "a" to "y" and ".dat".
QString NewDataFileName();

// A new, empty patch: store, data file, radar colours.
void InitPatch();
// Closes and deletes the data file.
void ReleasePatch();

// Interrupted (Ctrl+C, a terminal closed, the session ending), the program
// still deletes its data file before it ends.
void RemoveDataFileOnTermination();

} // namespace mPatch
