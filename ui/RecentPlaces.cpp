/*
 * Keeps a short list of patch names and one folder per dialog title in the program's settings.
 * Nothing is cached: each call reads the settings or writes them back. The file dialogs ask
 * DialogFolder where to start, hand over to the user interface service and store the folder of
 * what was chosen.
 */
#include "ui/RecentPlaces.h"
#include "support/AppTitle.h"
#include "support/Services.h"
#include "support/UserInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace RecentPlaces
{

namespace
{

const QString kPatchesKey = QStringLiteral("Recent/Patches");

QString FolderKey(const QString& title)
{
    return QStringLiteral("Folders/") + title;
}

QSettings ProgramSettings()
{
    return QSettings(AppTitle(), QString());
}

void SetPatches(const QStringList& patches)
{
    ProgramSettings().setValue(kPatchesKey, patches);
}

QString FirstDialogFolder()
{
    if (!RunsInstalled()) return FileIO().exepath;
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) +
           QDir::separator();
}

} // namespace

void RememberFolderOf(const QString& title, const QString& fileName)
{
    if (fileName.isEmpty()) return;
    // Stores the folder alone, ending in a separator: "C:/Maps/a.muo" becomes "C:\Maps\" on
    // Windows.
    ProgramSettings().setValue(
        FolderKey(title), QDir::toNativeSeparators(QFileInfo(fileName).absolutePath()) + QDir::separator());
}

QStringList Patches()
{
    return ProgramSettings().value(kPatchesKey).toStringList().mid(0, kRecentPatches);
}

void AddPatch(const QString& fileName)
{
    // Removing the name first moves a known patch to the front instead of listing it twice. With
    // eight others stored, the new name makes nine and the cut drops the oldest. Names match as
    // exact strings, so another spelling of the same path is a second entry.
    QStringList patches = Patches();
    patches.removeAll(fileName);
    patches.prepend(fileName);
    SetPatches(patches.mid(0, kRecentPatches));
}

void ForgetPatch(const QString& fileName)
{
    QStringList patches = Patches();
    // An unlisted name leaves the settings unwritten.
    if (patches.removeAll(fileName) > 0) SetPatches(patches);
}

QString DialogFolder(const QString& title, const QString& firstFolder)
{
    const QString folder = ProgramSettings().value(FolderKey(title)).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    if (!firstFolder.isEmpty() && QFileInfo(firstFolder).isDir()) return QDir::toNativeSeparators(firstFolder);
    return FirstDialogFolder();
}

QString OpenFile(const QString& title, const QString& filter, const QString& firstFolder)
{
    return OpenFileIn(title, filter, DialogFolder(title, firstFolder));
}

QString OpenFileIn(const QString& title, const QString& filter, const QString& folder)
{
    const QString fileName = UI().OpenFile(title, filter, folder);
    RememberFolderOf(title, fileName);
    return fileName;
}

QString SaveFile(const QString& title, const QString& filter)
{
    const QString fileName = UI().SaveFile(title, filter, DialogFolder(title));
    RememberFolderOf(title, fileName);
    return fileName;
}

QString OpenFolder(const QString& title)
{
    const QString folder = UI().OpenFolder(title, DialogFolder(title));
    // The chosen folder itself is stored; RememberFolderOf would keep its parent.
    if (!folder.isEmpty())
        ProgramSettings().setValue(FolderKey(title), QDir::toNativeSeparators(folder) + QDir::separator());
    return folder;
}

} // namespace RecentPlaces
