#pragma once
// Where the user has been, kept in the program's settings beside the window
// placement: the patches opened or saved last, and the folder each file
// dialog was last used in.

#include <QString>
#include <QStringList>

namespace RecentPlaces
{

constexpr int kRecentPatches = 8;

// The last patches, the latest first. A file that has gone stays listed
// until the user tries to open it.
QStringList Patches();
void AddPatch(const QString& fileName);
void ForgetPatch(const QString& fileName);

// The common file dialogs, each starting in the folder it was last used in
// (the title tells the dialogs apart). The first time, and when that folder
// has gone, they start in firstFolder when it is one (the import's in the
// game's folder), else in the program's folder for a portable copy and in
// the user's documents folder for an installed one. A chosen file's folder
// is remembered; a cancelled dialog gives an empty name.
QString OpenFile(const QString& title, const QString& filter, const QString& firstFolder = QString());
QString SaveFile(const QString& title, const QString& filter);
QString DialogFolder(const QString& title, const QString& firstFolder = QString());
// A dialog that starts in folder whatever it remembers (the index file's,
// beside the data file), and remembers the folder chosen.
QString OpenFileIn(const QString& title, const QString& filter, const QString& folder);
// Where the dialog of that title starts next time: fileName's folder.
void RememberFolderOf(const QString& title, const QString& fileName);
// The folder dialog likewise; the chosen folder is where it starts next time.
QString OpenFolder(const QString& title);

} // namespace RecentPlaces
