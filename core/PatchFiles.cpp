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

// Whether a record is stored. fieldValue is the FileID as the file holds
// it: the reserved values 252..255 never reach the store, whatever the MUO
// flag bit makes of them.
bool Keeps(const QString& proc, const ImportLimits& limits, int fieldValue, int fileId, qint32 block)
{
    if (block > FileTypes[fileId].MaxBlock) {
        ReportIllegalBlock(proc, fileId, block);
        return false;
    }
    return fieldValue < kFirstReservedFileId && limits.Contain(fileId, block);
}

void TakeRecord(Patch& patch, const QString& proc, const ImportLimits& limits, int fieldValue, int fileId,
                qint32 block, qint32 extra, const QByteArray& data, qint32 size)
{
    if (Keeps(proc, limits, fieldValue, fileId, block))
        patch.StoreBlock(fileId, block, extra, data.constData(), size);
}

int TakeVerdataFlag(Patch& patch, quint8 field)
{
    const int fileId = field & ~kNotInVerdataBit;
    patch.InVerdata[fileId] = (field & kNotInVerdataBit) ? 0 : 1;
    return fileId;
}

// Opens the source (a file name or a device), hands its cCount records to
// takeRecords(file, done, count), which takes some from record done on and
// returns how many (one at least), and closes it again; the kinds are
// recounted however the load ended.
template <class PatchFile, class Source, class TakeRecords>
Status LoadPatchFile(Patch& patch, const QString& proc, const Source& source, TakeRecords takeRecords)
{
    PatchFile file;
    const qint32 opened = file.cOpen(source);
    if (opened != FileResult::Success) return Status::Failed(proc, file.ErrorString());
    const Status loaded = FailurePath(proc, [&] {
        const qint32 count = file.cCount();
        for (qint32 done = 0; done < count;)
            done += takeRecords(file, done, count);
        patch.FlushStore();
    });
    file.cClose();
    patch.Recount(0, kLastCountedFileId);
    return loaded;
}

// One record the plain way: read into data, then stored.
template <class PatchFile, class TakeNextRecord>
qint32 TakeOneRecord(PatchFile& file, qint32 done, qint32 count, QByteArray& data,
                     TakeNextRecord takeNextRecord)
{
    takeNextRecord(file, data);
    if (ProgressDue(done + 1)) ReportProgress(done, count);
    return 1;
}

// A MUO is read in pieces of 1 MB or more, and the data of the records
// that a piece holds whole go from there into the data file's buffer in one
// batch, while the piece is in the processor's cache; then their entries
// are filled. A record that no piece holds (one the file cuts short, or a
// damaged one) is read on its own by cLoad, which refuses it as it should.
constexpr qint64 kMuoPiece = 1 << 20;

class MuoPieces
{
  public:
    MuoPieces(Patch& patch, const ImportLimits& limits) : m_patch(patch), m_limits(limits) {}

    // The records taken from the next piece, from record done on; 0 where
    // the next record goes on its own.
    qint32 Take(cMUO& file, qint32 done, qint32 count)
    {
        const qint64 start = file.cPosition();
        // A record larger than a piece comes in a piece of its own.
        const qint64 size = qMin(qMax(kMuoPiece, m_nextLength), file.cFileSize() - start);
        const char* bytes = size > 0 ? file.cView(size, m_spill) : nullptr;
        m_kept.clear();
        m_bytes = 0;
        qint64 at = 0;
        qint32 taken = 0;
        cMUO::Record record;
        for (; bytes && done + taken < count && cMUO::ParseRecord(bytes + at, size - at, record); ++taken) {
            Keep(record, bytes + at + cMUO::kRecordHeadSize);
            at += record.length;
        }
        m_nextLength = bytes && size - at >= cMUO::kRecordHeadSize ? record.length : 0;
        file.cSkipTo(start + at);
        StoreKept(bytes, at, taken);
        ForEachProgressDue(done, taken, [&](qint64 counted) { ReportProgress(counted - 1, count); });
        return taken;
    }

  private:
    struct Kept {
        int fileId;
        qint32 block;
        qint32 extra;
        qint32 size;
        const char* data;
    };

    void Keep(const cMUO::Record& record, const char* data)
    {
        // Records come in runs of one kind: its flag is taken once a run.
        if (record.fileIdField != m_field) {
            m_field = record.fileIdField;
            m_fileId = TakeVerdataFlag(m_patch, quint8(m_field));
        }
        if (!Keeps(m_proc, m_limits, m_field, m_fileId, record.block)) return;
        m_kept.push_back({m_fileId, record.block, record.extra, record.size, data});
        if (record.size > 0) m_bytes += record.size;
    }

    // A piece whose every record is kept, and whose bytes are mostly block
    // data, goes into the data file as it is, record heads and all: one
    // write without a copy. A data file too full for all of them takes them
    // one by one, up to the one that does not fit.
    void StoreKept(const char* records, qint64 size, qint32 taken)
    {
        ExpectKept();
        const bool mostlyData = m_bytes >= size - size / 8;
        if (qint32(m_kept.size()) == taken && mostlyData && size >= BufferedWriter::kWorthWritingThrough &&
            m_patch.DataFileHasRoomFor(size)) {
            const BufferedWriter::Piece whole{records, size};
            const qint32 start = m_patch.AppendPiecesToDataFile(&whole, 1, size);
            for (const Kept& kept : m_kept)
                m_patch.StoreAppended(kept.fileId, kept.block, kept.extra,
                                      kept.size > 0 ? start + qint32(kept.data - records) : 0, kept.size);
            return;
        }
        if (m_bytes > 0 && !m_patch.DataFileHasRoomFor(m_bytes)) {
            for (const Kept& kept : m_kept)
                m_patch.StoreBlock(kept.fileId, kept.block, kept.extra, kept.data, kept.size);
            return;
        }
        m_pieces.clear();
        for (const Kept& kept : m_kept)
            if (kept.size > 0) m_pieces.push_back({kept.data, kept.size});
        qint32 offset =
            m_bytes > 0 ? m_patch.AppendPiecesToDataFile(m_pieces.data(), qint64(m_pieces.size()), m_bytes)
                        : 0;
        for (const Kept& kept : m_kept) {
            m_patch.StoreAppended(kept.fileId, kept.block, kept.extra, kept.size > 0 ? offset : 0, kept.size);
            if (kept.size > 0) offset += kept.size;
        }
    }

    // The kept records come in runs of one kind, each mostly in block order.
    void ExpectKept()
    {
        for (size_t first = 0, end = 0; first < m_kept.size(); first = end) {
            qint32 lowest = m_kept[first].block;
            qint32 highest = lowest;
            for (end = first; end < m_kept.size() && m_kept[end].fileId == m_kept[first].fileId; ++end) {
                lowest = qMin(lowest, m_kept[end].block);
                highest = qMax(highest, m_kept[end].block);
            }
            m_patch.ExpectStores(m_kept[first].fileId, lowest, highest, qint64(end - first));
        }
    }

    Patch& m_patch;
    const ImportLimits& m_limits;
    const QString m_proc = MuoProc();
    qint64 m_nextLength = 0;
    qint32 m_field = -1; // the FileID field of the record before, and its kind
    int m_fileId = 0;
    QByteArray m_spill;
    std::vector<Kept> m_kept;
    std::vector<BufferedWriter::Piece> m_pieces;
    qint64 m_bytes = 0;
};

qint32 MuoFileIdField(const Patch& patch, int fileId)
{
    return mPatch::MuoFileIdField(fileId, patch.InVerdata[fileId] != 0);
}

// Every present block in ascending FileID and block number, its bytes going
// from the data file's read-ahead window into the MUO file's buffer.
void WriteBlocks(Patch& patch, cMUO& file, qint64 total)
{
    QByteArray spill;
    qint64 written = 0;
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        if (patch.Patches[fileId].Count <= 0) continue;
        patch.ForEachPresent(fileId, 0, INT32_MAX, [&](qint32 block, const BlockEntry& entry) {
            const char* bytes = patch.ViewBlock(fileId, block, spill);
            file.cSave(MuoFileIdField(patch, fileId), block, entry.Extra, bytes, entry.Size);
            if (ProgressDue(++written)) ReportProgress(written - 1, total);
        });
    }
}

void Check(qint32 code, const QString& step, const cMUO& file)
{
    if (code != FileResult::Success)
        Fail(QStringLiteral("%1: %2").arg(step, file.ErrorString()), QStringLiteral("result %1").arg(code));
}

template <class Source> Status LoadMuoFrom(Patch& patch, const Source& source, const ImportLimits& limits)
{
    QByteArray data;
    MuoPieces pieces(patch, limits);
    return LoadPatchFile<cMUO>(patch, MuoProc(), source, [&](cMUO& file, qint32 done, qint32 count) {
        if (const qint32 taken = pieces.Take(file, done, count)) return taken;
        return TakeOneRecord(file, done, count, data, [&](cMUO& muo, QByteArray& bytes) {
            quint8 field = 0;
            qint32 block = 0, extra = 0, size = 0;
            muo.cLoad(field, block, extra, bytes, size);
            TakeRecord(patch, MuoProc(), limits, field, TakeVerdataFlag(patch, field), block, extra, bytes,
                       size);
        });
    });
}

template <class Source> Status LoadUopFrom(Patch& patch, const Source& source, const ImportLimits& limits)
{
    QByteArray data;
    return LoadPatchFile<cUOP>(patch, UopProc(), source, [&](cUOP& file, qint32 done, qint32 count) {
        return TakeOneRecord(file, done, count, data, [&](cUOP& uop, QByteArray& bytes) {
            quint8 fileId = 0;
            qint32 block = 0, extra = 0, size = 0;
            uop.cLoad(fileId, block, extra, bytes, size);
            TakeRecord(patch, UopProc(), limits, fileId, fileId, block, extra, bytes, size);
        });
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
    ShowWarning(
        QStringLiteral("The patch is saved, but its folder could not be put on disk (%1). A power cut "
                       "now may undo the save.")
            .arg(reason));
}

} // namespace

Status LoadMUO(Patch& patch, const QString& patchFileName, quint8 fileIdFrom, quint8 fileIdTo,
               qint32 blockFrom, qint32 blockTo)
{
    if (Missing(patchFileName)) return Status::Failed(MuoProc(), WhyNotAFile(patchFileName));
    return LoadMuoFrom(patch, patchFileName, {fileIdFrom, fileIdTo, blockFrom, blockTo});
}

Status LoadMUO(Patch& patch, QIODevice* device, quint8 fileIdFrom, quint8 fileIdTo, qint32 blockFrom,
               qint32 blockTo)
{
    return LoadMuoFrom(patch, device, {fileIdFrom, fileIdTo, blockFrom, blockTo});
}

void MuoHeads::Store(int fileId, qint32 block, qint32 extra, qint32 size)
{
    // A load fails on the same record, where the patch has no slot for it.
    if (FileTypes[size_t(fileId)].MaxBlock <= 0) Fail(QStringLiteral("FileID %1 has no block table").arg(fileId));
    BlockTable& blocks = m_kinds[size_t(fileId)].Blocks;
    if (blocks.empty()) blocks.resize(size_t(FileTypes[size_t(fileId)].MaxBlock) + 1);
    BlockEntry& entry = blocks[size_t(block)];
    m_kinds[size_t(fileId)].Count += !entry.IsPresent();
    entry = {size, extra, size > 0 ? 1 : 0};
}

template <class Source> Status ReadMuoHeadsFrom(const Source& source, MuoHeads& heads)
{
    cMUO file;
    if (file.cOpen(source) != FileResult::Success) return Status::Failed(MuoProc(), file.ErrorString());
    const Status read = FailurePath(MuoProc(), [&] {
        for (qint32 done = 0; done < file.cCount(); ++done) {
            const cMUO::Record record = file.cLoadHead();
            const int fileId = record.fileIdField & ~kNotInVerdataBit;
            if (Keeps(MuoProc(), kOpenLimits, record.fileIdField, fileId, record.block))
                heads.Store(fileId, record.block, record.extra, record.size);
        }
    });
    file.cClose();
    return read;
}

Status ReadMuoHeads(const QString& patchFileName, MuoHeads& heads)
{
    if (Missing(patchFileName)) return Status::Failed(MuoProc(), QStringLiteral("no such file"));
    return ReadMuoHeadsFrom(patchFileName, heads);
}

Status ReadMuoHeads(QIODevice* device, MuoHeads& heads)
{
    return ReadMuoHeadsFrom(device, heads);
}

Status LoadUOP(Patch& patch, const QString& patchFileName, quint8 fileIdFrom, quint8 fileIdTo,
               qint32 blockFrom, qint32 blockTo)
{
    if (Missing(patchFileName)) return Status::Failed(UopProc(), WhyNotAFile(patchFileName));
    return LoadUopFrom(patch, patchFileName, {fileIdFrom, fileIdTo, blockFrom, blockTo});
}

Status LoadUOP(Patch& patch, QIODevice* device, quint8 fileIdFrom, quint8 fileIdTo, qint32 blockFrom,
               qint32 blockTo)
{
    return LoadUopFrom(patch, device, {fileIdFrom, fileIdTo, blockFrom, blockTo});
}

qint32 MuoFileIdField(int fileId, bool inVerdata)
{
    return inVerdata ? fileId : fileId + kNotInVerdataBit;
}

void WriteMUO(const QString& patchFileName, const std::function<void(cMUO&)>& writeRecords)
{
    cMUO file;
    const QString shownName = QDir::toNativeSeparators(patchFileName);
    const QString target = FinalTarget(patchFileName);
    Check(file.cCreate(target), QStringLiteral("cannot create %1").arg(shownName), file);
    writeRecords(file);
    Check(file.cClose(), QStringLiteral("cannot complete %1").arg(shownName), file);
    KeepTheNewName(target);
}

Status SaveMUO(Patch& patch, const QString& patchFileName)
{
    return FailurePath(QStringLiteral("mPatch.SaveMUO"), [&] {
        patch.Recount(0, kLastCountedFileId);
        const qint64 total = patch.PresentBlocks(0, kLastCountedFileId);
        WriteMUO(patchFileName, [&](cMUO& file) { WriteBlocks(patch, file, total); });
    });
}

} // namespace mPatch
