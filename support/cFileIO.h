#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// File and folder chores shared by the windows and the loaders.
class cFileIO
{
  public:
    // programFolder: where the log, export/, import/ and verdata.mul live.
    explicit cFileIO(const QString& programFolder);

    QString exepath; // the program's folder, ending in the platform's separator

    void CreateDir(const QString& folder) const;
    bool KillFile(const QString& fileName) const;
    // True for an ordinary, visible file; a name with wildcards is true when
    // any ordinary file matches. Folders and hidden files count as absent.
    bool FileExist(const QString& fileName) const;
    bool Rename(const QString& fromFileName, const QString& toFileName) const;
    qint32 FileToByteArray(const QString& fileName, QByteArray& bytes) const;
    // Replaces the file only once the new content is completely on disk. A
    // symbolic link of that name is replaced too, never written through:
    // the export folder is the program's own.
    bool ByteArrayToFile(const QByteArray& bytes, const QString& fileName) const;
};

// The file that path finally names, as an absolute path: symbolic links are
// followed one after the other, a relative one from the folder the link
// really lies in (not from the path as written). Saving there replaces the
// file and keeps the links that lead to it.
QString FinalTarget(const QString& path);

// Why path is no regular file to read, in words ("a folder, not a file",
// "a named pipe (FIFO), not a file", "a loop of symbolic links", "no such
// file", ...); empty for a regular file, also one reached through links.
QString WhyNotAFile(const QString& path);

// The folder of the running program, ending in the platform's separator.
QString ProgramFolder();

// Where the log, export/, import/ and verdata.mul live: the program's folder
// when the user can write there (a build folder, a portable copy), else the
// per-user data folder (an installed program in /usr/bin). Both end in the
// platform's separator.
QString WorkingFolder();
QString ChooseWorkingFolder(const QString& programFolder, const QStringList& installedBinFolders,
                            const QString& userDataFolder);
// True when this run is an installed copy, which keeps its files in the
// per-user data folder.
bool RunsInstalled();
