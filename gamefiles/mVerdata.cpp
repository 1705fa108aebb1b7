#include "gamefiles/mVerdata.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/cVerdata.h"
#include "support/Failure.h"
#include "support/Services.h"
#include "support/SyncToDisk.h"
#include "support/UserInterface.h"
#include "support/WriterLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mVerdata
{

namespace
{

QString LoadProc()
{
    return QStringLiteral("mVerdata.LoadVerdata");
}
QString ExportProc()
{
    return QStringLiteral("mVerdata.ExportVerdata");
}

// A refusal the user is shown at once; logged tells whether its reason went
// to the log as well.
Status Shown(const QString& message, bool logged = false)
{
    ShowMessage(message);
    return Status::Failed(ExportProc(), message, logged);
}

// FileIDs 251..255 never take part in an installation.
constexpr int kLastInstalledFileID = 250;
// FileID 255 has no blocks, so an import recounts the kinds below it.
constexpr int kLastRecountedFileID = 254;

// The illegal block numbers are reported whatever the range, so that the
// user learns that the file holds them.
void ImportEntries(Patch& patch, cVerdata& verdata, const mPatch::ImportLimits& range)
{
    QByteArray data;
    quint8 FileID = 0;
    qint32 Block = 0;
    qint32 Extra = 0;
    qint32 ByteArraySize = 0;
    for (qint32 Index = 0; Index < verdata.cCount(); ++Index) {
        verdata.cLoad(Index, FileID, Block, Extra, data, ByteArraySize);
        if (Block > FileTypes[FileID].MaxBlock)
            ShowMessage(mPatch::IllegalBlockMessage(FileID, Block));
        else if (range.Contain(FileID, Block))
            patch.StoreBlock(FileID, Block, Extra, data.constData(), ByteArraySize);
        if (ProgressDue(qint64(Index) + 1)) LetInterfaceBreathe();
    }
}

// cOpen counts only the entries the file holds in full; a header that
// claims more marks a damaged file, whose remaining entries are lost.
void RequireEveryEntry(const cVerdata& verdata, const QString& Filename)
{
    if (verdata.cHeaderCount() != verdata.cCount())
        Fail(QStringLiteral("%1 counts %2 entries in its header, but holds %3")
                 .arg(Filename)
                 .arg(verdata.cHeaderCount())
                 .arg(verdata.cCount()));
}

struct InstallFiles {
    QString mul;
    QString tmp;
    QString bak;
    QString bakNew; // the backup while it is made, until it becomes verdata.bak
};

InstallFiles InstallFilesIn(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return {folder + QStringLiteral("verdata.mul"), folder + QStringLiteral("verdata.tmp"),
            folder + QStringLiteral("verdata.bak"), folder + QStringLiteral("verdata.bak.new")};
}

std::filesystem::path FileSystemPath(const QString& name)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

void CopyEntries(cVerdata& previous, cVerdata& fresh, qint64 total)
{
    QByteArray data;
    quint8 FileID = 0;
    qint32 Block = 0;
    qint32 Extra = 0;
    qint32 ByteArraySize = 0;
    for (qint32 Index = 0; Index < previous.cCount(); ++Index) {
        const qint32 length = previous.cLoad(Index, FileID, Block, Extra, data, ByteArraySize);
        fresh.cSave(FileID, Block, Extra, data, length);
        if (ProgressDue(qint64(Index) + 1)) ReportProgress(qint64(Index) + 1, total);
    }
}

// True when the block is in the patch and so was written.
bool InstallBlock(Patch& patch, cVerdata& fresh, int FileID, qint32 Block, QByteArray& data)
{
    const BlockEntry entry = patch.Patches[FileID].Blocks[Block];
    if (!entry.IsPresent()) return false;
    const bool hasData = patch.ReadBlock(FileID, Block, data);
    fresh.cSave(static_cast<quint8>(FileID), Block, entry.Extra, data, hasData ? entry.Size : -1);
    return true;
}

void AppendPatch(Patch& patch, cVerdata& fresh, qint64 written, qint64 total)
{
    QByteArray data;
    qint64 visited = 0;
    for (int FileID = 0; FileID <= kLastInstalledFileID; ++FileID) {
        if (FileTypes[FileID].Name.isEmpty()) continue;
        const qint32 blocks = static_cast<qint32>(patch.Patches[FileID].Blocks.size());
        for (qint32 Block = 0; Block < blocks; ++Block) {
            written += InstallBlock(patch, fresh, FileID, Block, data);
            if (ProgressDue(++visited)) ReportProgress(written, total);
        }
    }
}

// A file too short for its entry count opens well enough: it is damaged,
// not in use.
QString CannotOpenMessage(const InstallFiles& files)
{
    if (QFileInfo(files.mul).size() < cVerdata::kHeaderSize)
        return QStringLiteral("Unable to read the verdata.mul: it is too short to hold its entry count.");
    return QStringLiteral("Unable to open the verdata.mul. It is maybe in use or read only.");
}

// The new file takes the permissions of the one it replaces, and its group
// where the user may give it that: a file that only its owner could read,
// or one that a group shares, stays so. Set before any block is written.
void TakePermissions(const InstallFiles& files)
{
    std::error_code error;
    const std::filesystem::file_status previous = std::filesystem::status(FileSystemPath(files.mul), error);
    if (!error)
        std::filesystem::permissions(FileSystemPath(files.tmp),
                                     previous.permissions() & std::filesystem::perms::all, error);
    if (error)
        Fail(QStringLiteral("cannot give %1 the permissions of %2: %3")
                 .arg(files.tmp, files.mul, QString::fromLocal8Bit(error.message().c_str())));
#ifdef Q_OS_UNIX
    struct stat status {
    };
    if (::stat(QFile::encodeName(files.mul).constData(), &status) == 0 &&
        ::chown(QFile::encodeName(files.tmp).constData(), uid_t(-1), status.st_gid) != 0) {
        // not a member of that group: the file keeps the user's own
    }
#endif
}

// Writes verdata.tmp: the old entries as they were, then the patch. Not ok
// for a failure that has its own message, which has been shown.
Status WriteNewVerdata(Patch& patch, const InstallFiles& files, qint64 patchBlocks)
{
    cVerdata previous;
    if (previous.cOpen(files.mul) != cVerdata::kSuccess) return Shown(CannotOpenMessage(files));
    RequireEveryEntry(previous, files.mul);
    const qint64 oldEntries = previous.cCount();
    const qint64 total = oldEntries + patchBlocks;
    cVerdata fresh;
    if (fresh.cCreate(files.tmp, static_cast<qint32>(total)) != cVerdata::kSuccess) {
        Error().Log(ExportProc(), QStringLiteral("cannot create %1: %2").arg(files.tmp, fresh.ErrorString()));
        return Shown(QStringLiteral("Unable to create the new verdata.mul"), true);
    }
    TakePermissions(files);
    CopyEntries(previous, fresh, total);
    previous.cClose();
    AppendPatch(patch, fresh, oldEntries, total);
    if (fresh.cClose() != cVerdata::kSuccess) Fail(fresh.ErrorString());
    return Status::Ok();
}

// Empty when the file now has the new name, which it replaced in one step.
QString ReplaceFile(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(FileSystemPath(from), FileSystemPath(to), error);
    if (!error) return QString();
    return QStringLiteral("cannot rename %1 to %2: %3")
        .arg(from, to, QString::fromLocal8Bit(error.message().c_str()));
}

// verdata.mul stays in place while its backup is made: a second name for
// the same file where the file system has them, a copy on disk otherwise.
void MakeBackup(const InstallFiles& files)
{
    std::error_code error;
    std::filesystem::create_hard_link(FileSystemPath(files.mul), FileSystemPath(files.bakNew), error);
    if (!error) return;
    QFile original(files.mul);
    if (!original.copy(files.bakNew))
        Fail(QStringLiteral("cannot copy %1 to %2: %3").arg(files.mul, files.bakNew, original.errorString()));
    QFile copy(files.bakNew);
    QString reason;
    if (!copy.open(QIODevice::ReadWrite))
        reason = copy.errorString();
    else if (SyncToDisk(copy, &reason))
        return;
    Fail(QStringLiteral("cannot put %1 on disk: %2").arg(files.bakNew, reason));
}

// Each rename replaces its target in one step, so the folder always has a
// verdata.mul and never loses the previous one. When the backup cannot
// become verdata.bak, the previous file goes back to verdata.mul.
void PutInPlace(const InstallFiles& files, bool& newInPlace)
{
    MakeBackup(files);
    const QString installFailure = ReplaceFile(files.tmp, files.mul);
    if (!installFailure.isEmpty()) Fail(installFailure);
    newInPlace = true;
    const QString backupFailure = ReplaceFile(files.bakNew, files.bak);
    if (backupFailure.isEmpty()) return;
    newInPlace = !ReplaceFile(files.bakNew, files.mul).isEmpty();
    Fail(backupFailure);
}

// verdata.bak with the date and time added, under a name not yet taken.
QString DatedBackupName(const InstallFiles& files)
{
    const QString dated = files.bak + QLatin1Char('.') +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = dated;
    for (int number = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++number)
        name = dated + QLatin1Char('-') + QString::number(number);
    return name;
}

// verdata.bak.new is left by an install that was stopped or whose last
// rename failed. Where it is still verdata.mul itself (a second name of it,
// or a link) it goes. Where it is another file, an earlier install kept the
// verdata.mul before it there: that generation is set aside under a dated
// name, and the user told, never deleted.
void SetAsideEarlierBackup(const InstallFiles& files)
{
    const std::filesystem::path bakNew = FileSystemPath(files.bakNew);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(bakNew, error);
    if (std::filesystem::is_symlink(status) ||
        std::filesystem::equivalent(bakNew, FileSystemPath(files.mul), error)) {
        std::filesystem::remove(bakNew, error);
        return;
    }
    if (!std::filesystem::is_regular_file(status)) return; // none, or a folder that the backup then fails on
    const QString dated = DatedBackupName(files);
    const QString failure = ReplaceFile(files.bakNew, dated);
    if (!failure.isEmpty())
        Fail(QStringLiteral("%1 holds the verdata.mul that an earlier install replaced, and it cannot be set "
                            "aside (%2); move it away and install again")
                 .arg(QDir::toNativeSeparators(files.bakNew), failure));
    ShowMessage(
        QStringLiteral("An earlier install kept the verdata.mul it replaced as verdata.bak.new. It is "
                       "now %1.")
            .arg(QFileInfo(dated).fileName()));
}

// The renames are done; they survive a power cut only once the folder is on
// disk too. The new file is in place either way: a folder that cannot be
// synced is told, and the install still counts as done.
void KeepTheNewNames(const InstallFiles& files)
{
    QString reason;
    if (SyncFolder(QFileInfo(files.mul).absolutePath(), &reason)) return;
    Error().Log(ExportProc(),
                QStringLiteral("cannot put the folder of %1 on disk: %2").arg(files.mul, reason));
    ShowMessage(
        QStringLiteral("The new verdata.mul is installed, but its folder could not be put on disk (%1). "
                       "A power cut now may undo the install.")
            .arg(reason));
}

template <class Step> void KeepingReason(QString& reason, Step&& step)
{
    try {
        step();
    } catch (const Failure& failure) {
        reason = failure.Description();
        throw;
    }
}

QString InstallFailedMessage(QString reason, bool newInPlace)
{
    if (reason.isEmpty()) reason = QStringLiteral("out of memory");
    if (newInPlace)
        return QStringLiteral("The new verdata.mul is installed, but the previous one could not become "
                              "verdata.bak: %1. It is kept as verdata.bak.new.")
            .arg(reason);
    return QStringLiteral("Unable to install the new verdata.mul: %1. Your verdata.mul is unchanged.")
        .arg(reason);
}

Status Refused(const QString& message)
{
    ShowMessage(message);
    return Status::Failed(ExportProc(), message);
}

} // namespace

Status LoadVerdata(Patch& patch, const QString& Filename, quint8 FileIDFrom, quint8 FileIDTo,
                   qint32 BlockFrom, qint32 BlockTo)
{
    // Hidden files are the window's rule, which asks before it imports.
    if (!QFileInfo(Filename).isFile()) return Status::Failed(LoadProc(), QStringLiteral("no such file"));
    cVerdata verdata;
    if (verdata.cOpen(Filename) != cVerdata::kSuccess)
        return Status::Failed(LoadProc(), verdata.ErrorString());
    const Status loaded = FailurePath(LoadProc(), [&] {
        ImportEntries(patch, verdata, {FileIDFrom, FileIDTo, BlockFrom, BlockTo});
        patch.FlushStore();
        RequireEveryEntry(verdata, Filename);
    });
    verdata.cClose();
    patch.Recount(0, kLastRecountedFileID);
    return loaded;
}

Status ExportVerdata(Patch& patch)
{
    return ExportVerdata(patch, FileIO().exepath);
}

Status ExportVerdata(Patch& patch, const QString& folder)
{
    const qint64 patchBlocks = patch.PresentBlocks(0, kLastInstalledFileID);
    if (patchBlocks == 0) return Refused(QStringLiteral("There are no blocks in the patch to save."));
    const InstallFiles files = InstallFilesIn(folder);
    if (!FileIO().FileExist(files.mul))
        return Refused(QStringLiteral("Cannot find verdata.mul in the directory you run Mendkit."));
    // Another run's verdata.tmp is its own until that run has finished.
    WriterLock lock(files.mul);
    if (!lock.Acquire()) return Refused(lock.Refusal());
    FileIO().KillFile(files.tmp);
    bool installed = false;
    bool newInPlace = false;
    QString reason;
    Status refusal;
    Status status = FailurePath(ExportProc(), [&] {
        KeepingReason(reason, [&] {
            SetAsideEarlierBackup(files);
            refusal = WriteNewVerdata(patch, files, patchBlocks);
            if (!refusal) return;
            PutInPlace(files, newInPlace);
            installed = true;
        });
    });
    if (installed || newInPlace) KeepTheNewNames(files);
    if (installed) return Status::Ok();
    // Installed all the same: only the previous file has kept another name.
    if (newInPlace) {
        ShowMessage(InstallFailedMessage(reason, newInPlace));
        return Status::Ok();
    }
    FileIO().KillFile(files.tmp);
    FileIO().KillFile(files.bakNew);
    if (status) return refusal;
    status.reason = InstallFailedMessage(reason, newInPlace);
    ShowMessage(status.reason);
    return status;
}

} // namespace mVerdata
