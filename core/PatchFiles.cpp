#include "core/PatchFiles.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "core/cMUO.h"
#include "core/cUOP.h"
#include "support/Failure.h"
#include "support/Services.h"
#include "support/SyncToDisk.h"
#include "support/UserInterface.h"

#include <QDir>
#include <QFileInfo>

namespace mPatch
{

namespace
{

QString MuoProc()
{
    return QStringLiteral("mPatch.LoadMUO");
}
QString UopProc()
{
    return QStringLiteral("mPatch.LoadUOP");
}

constexpr int kLastCountedFileId = 254;
constexpr int kFirstReservedFileId = 252;
// Set in a MUO FileID field when the kind's InVerdata flag is 0.
constexpr quint8 kNotInVerdataBit = 0x40;

// fieldValue is the FileID as the file holds it: the reserved values 252..255
// never reach the store, whatever the MUO flag bit makes of them.
void TakeRecord(Patch& patch, const QString& proc, const ImportLimits& limits, int fieldValue, int fileId,
                qint32 block, qint32 extra, const QByteArray& data, qint32 size)
{
    if (block > FileTypes[fileId].MaxBlock) {
        ReportIllegalBlock(proc, fileId, block);
        return;
    }
    if (fieldValue >= kFirstReservedFileId || !limits.Contain(fileId, block)) return;
    patch.StoreBlock(fileId, block, extra, data.constData(), size);
}

int TakeVerdataFlag(Patch& patch, quint8 field)
{
    const int fileId = field & ~kNotInVerdataBit;
    patch.InVerdata[fileId] = (field & kNotInVerdataBit) ? 0 : 1;
    return fileId;
}

// Opens the source (a file name or a device), hands its cCount records one
// by one to takeNextRecord and closes it again; the kinds are recounted
// however the load ended.
template <class PatchFile, class Source, class TakeNextRecord>
Status LoadPatchFile(Patch& patch, const QString& proc, const Source& source, TakeNextRecord takeNextRecord)
{
    PatchFile file;
    const qint32 opened = file.cOpen(source);
    if (opened != FileResult::Success) return Status::Failed(proc, file.ErrorString());
    const Status loaded = FailurePath(proc, [&] {
        const qint32 count = file.cCount();
        QByteArray data;
        for (qint32 done = 0; done < count; ++done) {
            takeNextRecord(file, data);
            if (ProgressDue(done + 1)) ReportProgress(done, count);
        }
        patch.FlushStore();
    });
    file.cClose();
    patch.Recount(0, kLastCountedFileId);
    return loaded;
}

qint32 MuoFileIdField(const Patch& patch, int fileId)
{
    return patch.InVerdata[fileId] != 0 ? fileId : fileId + kNotInVerdataBit;
}

// Every present block in ascending FileID and block number, its bytes going
// from the data file to the MUO file through one buffer.
void WriteBlocks(Patch& patch, cMUO& file, qint64 total)
{
    static const QByteArray noData;
    QByteArray data;
    qint64 written = 0;
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        if (patch.Patches[fileId].Count <= 0) continue;
        patch.ForEachPresent(fileId, 0, INT32_MAX, [&](qint32 block, const BlockEntry& entry) {
            const bool hasData = patch.ReadBlock(fileId, block, data);
            file.cSave(MuoFileIdField(patch, fileId), block, entry.Extra, hasData ? data : noData,
                       entry.Size);
            if (ProgressDue(++written)) ReportProgress(written - 1, total);
        });
    }
}

void Check(qint32 code, const QString& step, const cMUO& file)
{
    if (code != FileResult::Success)
        Fail(QStringLiteral("%1 (%2): %3").arg(step).arg(code).arg(file.ErrorString()));
}

template <class Source> Status LoadMuoFrom(Patch& patch, const Source& source, const ImportLimits& limits)
{
    return LoadPatchFile<cMUO>(patch, MuoProc(), source, [&](cMUO& file, QByteArray& data) {
        quint8 field = 0;
        qint32 block = 0, extra = 0, size = 0;
        file.cLoad(field, block, extra, data, size);
        TakeRecord(patch, MuoProc(), limits, field, TakeVerdataFlag(patch, field), block, extra, data, size);
    });
}

template <class Source> Status LoadUopFrom(Patch& patch, const Source& source, const ImportLimits& limits)
{
    return LoadPatchFile<cUOP>(patch, UopProc(), source, [&](cUOP& file, QByteArray& data) {
        quint8 fileId = 0;
        qint32 block = 0, extra = 0, size = 0;
        file.cLoad(fileId, block, extra, data, size);
        TakeRecord(patch, UopProc(), limits, fileId, fileId, block, extra, data, size);
    });
}

// Hidden files are the window's rule, which asks before it loads; a name
// given on the command line is loaded as it is.
bool Missing(const QString& patchFileName)
{
    return patchFileName.isEmpty() || !QFileInfo(patchFileName).isFile();
}

// The saved file has its name only once its folder is on disk as well. The
// file itself is complete and in place: a folder that cannot be synced is
// told, and the save still counts as done.
void KeepTheNewName(const QString& target)
{
    QString reason;
    if (SyncFolder(QFileInfo(target).absolutePath(), &reason)) return;
    Error().Log(QStringLiteral("mPatch.SaveMUO"), QStringLiteral("cannot put the folder of %1 on disk: %2")
                                                      .arg(QDir::toNativeSeparators(target), reason));
    ShowMessage(
        QStringLiteral("The patch is saved, but its folder could not be put on disk (%1). A power cut "
                       "now may undo the save.")
            .arg(reason));
}

} // namespace

Status LoadMUO(Patch& patch, const QString& patchFileName, quint8 fileIdFrom, quint8 fileIdTo,
               qint32 blockFrom, qint32 blockTo)
{
    if (Missing(patchFileName)) return Status::Failed(MuoProc(), QStringLiteral("no such file"));
    return LoadMuoFrom(patch, patchFileName, {fileIdFrom, fileIdTo, blockFrom, blockTo});
}

Status LoadMUO(Patch& patch, QIODevice* device, quint8 fileIdFrom, quint8 fileIdTo, qint32 blockFrom,
               qint32 blockTo)
{
    return LoadMuoFrom(patch, device, {fileIdFrom, fileIdTo, blockFrom, blockTo});
}

Status LoadUOP(Patch& patch, const QString& patchFileName, quint8 fileIdFrom, quint8 fileIdTo,
               qint32 blockFrom, qint32 blockTo)
{
    if (Missing(patchFileName)) return Status::Failed(UopProc(), QStringLiteral("no such file"));
    return LoadUopFrom(patch, patchFileName, {fileIdFrom, fileIdTo, blockFrom, blockTo});
}

Status LoadUOP(Patch& patch, QIODevice* device, quint8 fileIdFrom, quint8 fileIdTo, qint32 blockFrom,
               qint32 blockTo)
{
    return LoadUopFrom(patch, device, {fileIdFrom, fileIdTo, blockFrom, blockTo});
}

Status SaveMUO(Patch& patch, const QString& patchFileName)
{
    return FailurePath(QStringLiteral("mPatch.SaveMUO"), [&] {
        patch.Recount(0, kLastCountedFileId);
        const qint64 total = patch.PresentBlocks(0, kLastCountedFileId);
        cMUO file;
        const QString shownName = QDir::toNativeSeparators(patchFileName);
        const QString target = FinalTarget(patchFileName);
        Check(file.cCreate(target), QStringLiteral("cannot create %1").arg(shownName), file);
        WriteBlocks(patch, file, total);
        Check(file.cClose(), QStringLiteral("cannot complete %1").arg(shownName), file);
        KeepTheNewName(target);
    });
}

} // namespace mPatch
