#pragma once
#include <QFile>
#include <QString>

// Waits until the bytes written to file are on the disk itself, not only in
// the system's cache: a file that is about to replace the user's only copy
// of something must survive a power cut. QFile has no call for it.
// False, with the system's reason when asked for, when it fails.
bool SyncToDisk(QFile& file, QString* reason = nullptr);

// The same for a folder's list of names: after a file was renamed into
// place, the new name survives a power cut only once its folder is on disk
// too. A file system that keeps no such list to sync (or Windows, whose
// renames are journaled) counts as done.
bool SyncFolder(const QString& folder, QString* reason = nullptr);

// After many new files written into folder: their bytes and names on disk
// in one wait instead of one per file. Where the system has a call for it
// (kOneSyncForManyFiles: Linux's syncfs, which puts the folder's whole file
// system on disk), the files need no sync of their own; elsewhere each is
// synced as it is written, and this syncs the folder.
#ifdef Q_OS_LINUX
constexpr bool kOneSyncForManyFiles = true;
#else
constexpr bool kOneSyncForManyFiles = false;
#endif
bool SyncNewFiles(const QString& folder, QString* reason = nullptr);
