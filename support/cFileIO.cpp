/*
 * Resolves and describes paths, picks the folder the program keeps its files in, and does small
 * file operations through cFileIO. WorkingFolder and RunsInstalled share one test for an installed
 * copy, so their answers agree. Of the cFileIO operations, Rename and ByteArrayToFile log a
 * failure through Error() and return false; the others leave no line in the log.
 */
#include "support/cFileIO.h"
#include "support/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

namespace
{

bool HasWildcards(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// The ordinary, visible files that a name with wildcards matches.
QStringList MatchingFiles(const QString& pattern)
{
    // Only the last part of the path works as a pattern; a wildcard in a folder name is taken
    // literally. Without QDir::Hidden the listing leaves hidden files out.
    const QFileInfo info(pattern);
    QDir dir = info.dir();
    QStringList files;
    for (const QString& name : dir.entryList({info.fileName()}, QDir::Files))
        files << dir.filePath(name);
    return files;
}

// As the system does: a longer chain of links is a loop.
constexpr int kLongestLinkChain = 40;

} // namespace

QString FinalTarget(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int link = 0; link < kLongestLinkChain; ++link) {
        const QFileInfo info(current);
        // Links among the folders are resolved before the name is added, so that a relative link
        // starts from its real folder. With /a/l leading to /b/c, /a/l/f becomes /b/c/f; if that
        // links to ../g, the next round starts at /b/g, not /a/g. A folder that does not exist
        // gives an empty text and current stays as it is.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (!folder.isEmpty()) current = QDir(folder).filePath(info.fileName());
        const QFileInfo resolved(current);
        if (!resolved.isSymLink()) return current;
        current = resolved.symLinkTarget();
    }
    // Reached only when the chain is used up: the result is then the last link target read, with
    // no sign of the loop.
    return current;
}

QString WhyNotAFile(const QString& path)
{
    if (path.isEmpty()) return QStringLiteral("no file name");
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat target {};
    if (::stat(name.constData(), &target) != 0) {
        // Kept at once, because the lstat below may overwrite errno. stat follows links and lstat
        // does not, which tells a dangling link from a name that is absent.
        const int failure = errno;
        if (failure == ELOOP) return QStringLiteral("a loop of symbolic links");
        struct stat link {};
        if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return QStringLiteral("a symbolic link that leads to no file");
        if (failure == EACCES) return QStringLiteral("cannot be reached (permission denied)");
        if (failure == ENOTDIR) return QStringLiteral("no such file (a part of the path is no folder)");
        return QStringLiteral("no such file");
    }
    if (S_ISREG(target.st_mode)) return QString();
    if (S_ISDIR(target.st_mode)) return QStringLiteral("a folder, not a file");
    if (S_ISFIFO(target.st_mode)) return QStringLiteral("a named pipe (FIFO), not a file");
    if (S_ISSOCK(target.st_mode)) return QStringLiteral("a socket, not a file");
    if (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode)) return QStringLiteral("a device, not a file");
    return QStringLiteral("not a regular file");
#else
    const QFileInfo info(path);
    if (info.isFile()) return QString();
    if (info.isDir()) return QStringLiteral("a folder, not a file");
    if (info.isSymLink()) return QStringLiteral("a symbolic link that leads to no file");
    return info.exists() ? QStringLiteral("not a regular file") : QStringLiteral("no such file");
#endif
}

QString ProgramFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    // An empty folder must stay empty: with a separator added it would name the root folder.
    if (dir.isEmpty()) return QString();
    return QDir::toNativeSeparators(dir) + QDir::separator();
}

namespace
{
QString WithSeparator(const QString& folder)
{
    // cleanPath drops a trailing slash first, so "/opt/x" and "/opt/x/" both end in one separator.
    return QDir::toNativeSeparators(QDir::cleanPath(folder)) + QDir::separator();
}

// Run from one of the system's program folders, or from one the user cannot
// write to.
bool IsInstalledCopy(const QString& programFolder, const QStringList& installedBinFolders)
{
    // The cleaned paths are compared as text; links are not resolved here.
    const bool inBinFolder =
        std::any_of(installedBinFolders.begin(), installedBinFolders.end(), [&](const QString& bin) {
            return QDir::cleanPath(programFolder) == QDir::cleanPath(bin);
        });
    return inBinFolder || !QFileInfo(programFolder).isWritable();
}

// Root can write to /usr/bin too: an installed program never litters it.
QStringList InstalledBinFolders()
{
    return {QStringLiteral(MENDKIT_INSTALLED_BINDIR), QStringLiteral("/usr/bin"),
            QStringLiteral("/usr/local/bin")};
}
} // namespace

QString ChooseWorkingFolder(const QString& programFolder, const QStringList& installedBinFolders,
                            const QString& userDataFolder)
{
    if (!IsInstalledCopy(programFolder, installedBinFolders)) return WithSeparator(programFolder);
    // The per-user folder may not exist on a first start; mkpath makes missing parents too.
    QDir().mkpath(userDataFolder);
    return WithSeparator(userDataFolder);
}

QString WorkingFolder()
{
    return ChooseWorkingFolder(QCoreApplication::applicationDirPath(), InstalledBinFolders(),
                               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

bool RunsInstalled()
{
    return IsInstalledCopy(QCoreApplication::applicationDirPath(), InstalledBinFolders());
}

cFileIO::cFileIO(const QString& programFolder) : exepath(programFolder) {}

void cFileIO::CreateDir(const QString& folder) const
{
    // Makes only the last folder of the path, so its parent must exist already; a failure is not
    // reported.
    QDir().mkdir(folder);
}

// The result is true whatever happened, so it does not tell that a file is gone. A pattern spares
// hidden files, while a plain name removes a hidden file too.
bool cFileIO::KillFile(const QString& fileName) const
{
    if (HasWildcards(fileName)) {
        for (const QString& file : MatchingFiles(fileName))
            QFile::remove(file);
    } else if (!fileName.isEmpty()) {
        QFile::remove(fileName);
    }
    return true;
}

bool cFileIO::FileExist(const QString& fileName) const
{
    if (fileName.isEmpty()) return false;
    if (HasWildcards(fileName)) return !MatchingFiles(fileName).isEmpty();
    const QFileInfo info(fileName);
    return info.isFile() && !info.isHidden();
}

bool cFileIO::Rename(const QString& fromFileName, const QString& toFileName) const
{
    QFile file(fromFileName);
    // QFile::rename does not overwrite: it fails when the new name is already taken.
    if (file.rename(toFileName)) return true;
    Error().Log(QStringLiteral("cFileIO.Rename('%1', '%2')").arg(fromFileName, toFileName),
                file.errorString());
    return false;
}

qint32 cFileIO::FileToByteArray(const QString& fileName, QByteArray& bytes) const
{
    QFile file(fileName);
    const qint64 length = file.size();
    // The length is returned as a qint32, so a file above 2147483647 bytes gives 0, as an empty or
    // unreadable one does; bytes is untouched in these cases.
    if (length <= 0 || length > std::numeric_limits<qint32>::max() || !file.open(QIODevice::ReadOnly))
        return 0;
    // From here on bytes has the new size even if the read falls short, so callers must go by the
    // returned length.
    bytes.resize(length);
    // A file that shrank or failed under us gives no block rather than zeros.
    if (file.read(bytes.data(), length) != length) return 0;
    return static_cast<qint32>(length);
}

bool cFileIO::ByteArrayToFile(const QByteArray& bytes, const QString& fileName) const
{
    // QSaveFile would follow the link and replace the file behind it, so the link is removed
    // first.
    if (QFileInfo(fileName).isSymLink()) QFile::remove(fileName);
    QSaveFile file(fileName);
    // The bytes go to a temporary file that takes the name only in commit. When an earlier step
    // fails, commit is not reached and the old file stays.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    Error().Log(QStringLiteral("cFileIO.ByteArrayToFile(ByteArray(), '%1')").arg(fileName),
                file.errorString());
    return false;
}
