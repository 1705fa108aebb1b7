#include "gamefiles/mVerdata.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/cVerdata.h"
#include "support/Failure.h"
#include "support/ReadAhead.h"
#include "support/Services.h"
#include "support/SyncToDisk.h"
#include "support/UserInterface.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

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
            mPatch::ReportIllegalBlock(LoadProc(), FileID, Block);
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

// Writes verdata.tmp: the old entries as they were, then the patch. Not ok
// for a failure that has its own message, which has been shown.
Status WriteNewVerdata(Patch& patch, const InstallFiles& files, qint64 patchBlocks)
{
    cVerdata previous;
    if (previous.cOpen(files.mul) != FileResult::Success)
        return Shown(QStringLiteral("Unable to open the verdata.mul. It is maybe in use or read only."));
    RequireEveryEntry(previous, files.mul);
    const qint64 oldEntries = previous.cCount();
    const qint64 total = oldEntries + patchBlocks;
    cVerdata fresh;
    if (fresh.cCreate(files.tmp, static_cast<qint32>(total)) != FileResult::Success) {
        Error().Log(ExportProc(), QStringLiteral("cannot create %1: %2").arg(files.tmp, fresh.ErrorString()));
        return Shown(QStringLiteral("Unable to create the new verdata.mul"), true);
    }
    CopyEntries(previous, fresh, total);
    previous.cClose();
    AppendPatch(patch, fresh, oldEntries, total);
    if (fresh.cClose() != FileResult::Success) Fail(fresh.ErrorString());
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
    std::filesystem::remove(FileSystemPath(files.bakNew), error); // left by an interrupted run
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

template <class Source>
Status LoadVerdataFrom(Patch& patch, const Source& source, const QString& name,
                       const mPatch::ImportLimits& limits)
{
    cVerdata verdata;
    if (verdata.cOpen(source) != FileResult::Success)
        return Status::Failed(LoadProc(), verdata.ErrorString());
    const Status loaded = FailurePath(LoadProc(), [&] {
        ImportEntries(patch, verdata, limits);
        patch.FlushStore();
        RequireEveryEntry(verdata, name);
    });
    verdata.cClose();
    patch.Recount(0, kLastRecountedFileID);
    return loaded;
}

} // namespace

Status LoadVerdata(Patch& patch, const QString& Filename, quint8 FileIDFrom, quint8 FileIDTo,
                   qint32 BlockFrom, qint32 BlockTo)
{
    if (!FileIO().FileExist(Filename)) return Status::Failed(LoadProc(), QStringLiteral("no such file"));
    return LoadVerdataFrom(patch, Filename, Filename, {FileIDFrom, FileIDTo, BlockFrom, BlockTo});
}

Status LoadVerdata(Patch& patch, QIODevice* device, quint8 FileIDFrom, quint8 FileIDTo, qint32 BlockFrom,
                   qint32 BlockTo)
{
    return LoadVerdataFrom(patch, device, DeviceName(*device), {FileIDFrom, FileIDTo, BlockFrom, BlockTo});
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
    FileIO().KillFile(files.tmp);
    bool installed = false;
    bool newInPlace = false;
    QString reason;
    Status refusal;
    Status status = FailurePath(ExportProc(), [&] {
        KeepingReason(reason, [&] {
            refusal = WriteNewVerdata(patch, files, patchBlocks);
            if (!refusal) return;
            PutInPlace(files, newInPlace);
            installed = true;
        });
    });
    if (installed) return Status::Ok();
    if (!newInPlace) {
        FileIO().KillFile(files.tmp);
        FileIO().KillFile(files.bakNew);
    }
    if (status) return refusal;
    status.reason = InstallFailedMessage(reason, newInPlace);
    ShowMessage(status.reason);
    return status;
}

} // namespace mVerdata
