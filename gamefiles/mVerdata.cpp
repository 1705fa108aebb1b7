#include "gamefiles/mVerdata.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/cVerdata.h"
#include "gamefiles/mVerdataRuns.h"
#include "support/Failure.h"
#include "support/KernelCopy.h"
#include "support/Services.h"
#include "support/UserInterface.h"

#include <QFileInfo>
#include <array>
#include <limits>

namespace mVerdata
{

void RequireEveryEntry(const cVerdata& verdata, const QString& Filename)
{
    if (verdata.cHeaderCount() < 0)
        Fail(QStringLiteral("%1 has a negative entry count in its header (%2)")
                 .arg(Filename)
                 .arg(verdata.cHeaderCount()));
    if (verdata.cHeaderCount() != verdata.cCount())
        Fail(QStringLiteral("%1 counts %2 entries in its header, but holds %3")
                 .arg(Filename)
                 .arg(verdata.cHeaderCount())
                 .arg(verdata.cCount()));
}

namespace
{

QString LoadProc()
{
    return QStringLiteral("mVerdata.LoadVerdata");
}

// FileID 255 has no blocks, so an import recounts the kinds below it.
constexpr int kLastRecountedFileID = 254;

// The entries of the run into the patch; false, with nothing stored, where
// they go entry by entry.
bool StoreEntryRun(Patch& patch, cVerdata& verdata, const EntryRun& run)
{
    if (run.bytes < KernelCopy::kLeastWorthCopying || !patch.DataFileHasRoomFor(run.bytes)) return false;
    const qint32 offset = patch.CopyIntoDataFile(*verdata.Device(), run.position, qint32(run.bytes));
    if (offset == 0) return false;
    // A verdata.mul's keys come in any order, so nearly every entry lands
    // on a line of the tables not in the cache: the lines of the entries a
    // little ahead are fetched while this one is stored.
    constexpr size_t kFetchedAhead = 16;
    const size_t count = run.entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kFetchedAhead < count) {
            const cVerdata::RawEntry& ahead = run.entries[i + kFetchedAhead];
            __builtin_prefetch(&patch.Entry(ahead.fileId, ahead.block), 1);
        }
        const cVerdata::RawEntry& entry = run.entries[i];
        patch.StoreAppended(entry.fileId, entry.block, entry.extra,
                            entry.length > 0 ? qint32(offset + (entry.position - run.position)) : 0,
                            entry.length);
    }
    return true;
}

void ImportEntry(Patch& patch, cVerdata& verdata, qint32 Index, const mPatch::ImportLimits& range,
                 QByteArray& data)
{
    quint8 FileID = 0;
    qint32 Block = 0;
    qint32 Extra = 0;
    qint32 ByteArraySize = 0;
    verdata.cLoad(Index, FileID, Block, Extra, data, ByteArraySize);
    if (Block > FileTypes[FileID].MaxBlock)
        mPatch::ReportIllegalBlock(LoadProc(), FileID, Block);
    else if (range.Contain(FileID, Block))
        patch.StoreBlock(FileID, Block, Extra, data.constData(), ByteArraySize);
}

// A verdata.mul's entries lie anywhere in their tables, in any order: the
// stretch of each kind's table that a run's entries fall in is told to the
// patch before they are stored. A short run's stretches are too small to
// be worth it.
constexpr size_t kLeastExpectedRun = 64;

void ExpectRun(Patch& patch, const EntryRun& run)
{
    if (run.entries.size() < kLeastExpectedRun) return;
    struct Stretch {
        qint32 lowest = std::numeric_limits<qint32>::max();
        qint32 highest = -1;
        qint64 count = 0;
    };
    std::array<Stretch, kFileIdCount> stretches{};
    for (const cVerdata::RawEntry& entry : run.entries) {
        Stretch& stretch = stretches[size_t(entry.fileId)];
        stretch.lowest = qMin(stretch.lowest, entry.block);
        stretch.highest = qMax(stretch.highest, entry.block);
        ++stretch.count;
    }
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        const Stretch& stretch = stretches[size_t(fileId)];
        if (stretch.count > 0) patch.ExpectStores(fileId, stretch.lowest, stretch.highest, stretch.count);
    }
}

// The illegal block numbers are reported whatever the range, so that the
// user learns that the file holds them. Runs hold only entries that are
// stored.
void ImportEntries(Patch& patch, cVerdata& verdata, const mPatch::ImportLimits& range)
{
    QByteArray data;
    EntryRun run;
    const auto stored = [&](const cVerdata::RawEntry& entry) {
        return entry.block <= FileTypes[size_t(entry.fileId)].MaxBlock &&
               range.Contain(entry.fileId, entry.block) && patch.IsStorable(entry.fileId, entry.block);
    };
    for (qint32 Index = 0; Index < verdata.cCount();) {
        FindRun(verdata, Index, run, stored);
        ExpectRun(patch, run);
        if (StoreEntryRun(patch, verdata, run)) {
            ForEachProgressDue(Index, qint64(run.entries.size()), [](qint64) { LetInterfaceBreathe(); });
            Index += qint32(run.entries.size());
            continue;
        }
        for (const qint32 stop = Index + qMax<qint32>(qint32(run.entries.size()), 1); Index < stop; ++Index) {
            ImportEntry(patch, verdata, Index, range, data);
            if (ProgressDue(qint64(Index) + 1)) LetInterfaceBreathe();
        }
    }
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
    // Hidden files are the window's rule, which asks before it imports.
    if (!QFileInfo(Filename).isFile()) return Status::Failed(LoadProc(), WhyNotAFile(Filename));
    return LoadVerdataFrom(patch, Filename, Filename, {FileIDFrom, FileIDTo, BlockFrom, BlockTo});
}

Status LoadVerdata(Patch& patch, QIODevice* device, quint8 FileIDFrom, quint8 FileIDTo, qint32 BlockFrom,
                   qint32 BlockTo)
{
    return LoadVerdataFrom(patch, device, DeviceName(*device), {FileIDFrom, FileIDTo, BlockFrom, BlockTo});
}

} // namespace mVerdata
