#include "gamefiles/mVerdata.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/cVerdata.h"
#include "support/Failure.h"
#include "support/KernelCopy.h"
#include "support/ReadAhead.h"
#include "support/Services.h"
#include "support/SyncToDisk.h"
#include "support/UserInterface.h"
#include "support/WriterLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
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

// FileID 255 has no blocks, so an import recounts the kinds below it.
constexpr int kLastRecountedFileID = 254;

// A run's entries are kept until its copy is done.
constexpr qint32 kMostRunEntries = 1 << 16;

// Entries that follow each other in a table and whose data follow each
// other in the file, bytes in all from position on: their data are copied
// in one piece where the kernel can.
struct EntryRun {
    std::vector<cVerdata::RawEntry> entries;
    qint64 position = 0;
    qint64 bytes = 0;
};

// The run from entry first on, of entries of a FileID 0..255 that
// take(entry) accepts: entries without data, and entries whose data the
// file holds right behind the run's so far, up to KernelCopy::kMostAtOnce bytes.
template <class Take> void FindRun(cVerdata& verdata, qint32 first, EntryRun& run, Take take)
{
    run.entries.clear();
    run.entries.reserve(size_t(kMostRunEntries));
    run.position = 0;
    run.bytes = 0;
    const qint32 end = qint32(qMin<qint64>(verdata.cCount(), qint64(first) + kMostRunEntries));
    for (qint32 index = first; index < end; ++index) {
        const cVerdata::RawEntry entry = verdata.cEntry(index);
        if (entry.fileId < 0 || entry.fileId > 255 || !take(entry)) return;
        if (entry.length > 0) {
            if (run.bytes == 0) run.position = entry.position;
            if (entry.position != run.position + run.bytes || !verdata.DataHeld(entry) ||
                run.bytes + entry.length > KernelCopy::kMostAtOnce)
                return;
            run.bytes += entry.length;
        }
        run.entries.push_back(entry);
    }
}

// The entries of the run into the patch; false, with nothing stored, where
// they go entry by entry.
bool StoreEntryRun(Patch& patch, cVerdata& verdata, const EntryRun& run)
{
    if (run.bytes < KernelCopy::kLeastWorthCopying || !patch.DataFileHasRoomFor(run.bytes)) return false;
    const qint32 offset = patch.CopyIntoDataFile(*verdata.Device(), run.position, qint32(run.bytes));
    if (offset == 0) return false;
    for (const cVerdata::RawEntry& entry : run.entries)
        patch.StoreAppended(entry.fileId, entry.block, entry.extra,
                            entry.length > 0 ? qint32(offset + (entry.position - run.position)) : 0,
                            entry.length);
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

// The files of an install beside any verdata file: its name with the
// suffixes .tmp, .bak and .bak.new (verdata.mul: those of the install).
InstallFiles InstallFilesBeside(const QString& Filename)
{
    const QFileInfo info(Filename);
    const QString stem = QDir(info.path()).filePath(info.completeBaseName());
    return {Filename, stem + QStringLiteral(".tmp"), stem + QStringLiteral(".bak"),
            stem + QStringLiteral(".bak.new")};
}

// A file named like its own temporary file or backup would be deleted or
// replaced by the steps that keep it safe.
bool NamedLikeItsHelpers(const InstallFiles& files)
{
    const QString mul = QFileInfo(files.mul).absoluteFilePath();
    for (const QString& helper : {files.tmp, files.bak, files.bakNew})
        if (QFileInfo(helper).absoluteFilePath().compare(mul, Qt::CaseInsensitive) == 0) return true;
    return false;
}

std::filesystem::path FileSystemPath(const QString& name)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

// The entries of the run into the new file; false, with nothing written,
// where they go entry by entry.
bool CopyEntryRun(cVerdata& previous, cVerdata& fresh, const EntryRun& run)
{
    if (run.bytes < KernelCopy::kLeastWorthCopying) return false;
    const qint64 position = fresh.cSaveCopy(*previous.Device(), run.position, run.bytes);
    if (position < 0) return false;
    for (const cVerdata::RawEntry& entry : run.entries)
        fresh.cSaveEntry(entry.fileId, entry.block, entry.extra,
                         entry.length > 0 ? position + (entry.position - run.position) : 0, entry.length);
    return true;
}

void CopyEntries(cVerdata& previous, cVerdata& fresh, qint64 total)
{
    QByteArray data;
    EntryRun run;
    quint8 FileID = 0;
    qint32 Block = 0;
    qint32 Extra = 0;
    qint32 ByteArraySize = 0;
    for (qint32 Index = 0; Index < previous.cCount();) {
        FindRun(previous, Index, run, [](const cVerdata::RawEntry&) { return true; });
        if (CopyEntryRun(previous, fresh, run)) {
            ForEachProgressDue(Index, qint64(run.entries.size()),
                               [&](qint64 counted) { ReportProgress(counted, total); });
            Index += qint32(run.entries.size());
            continue;
        }
        for (const qint32 stop = Index + qMax<qint32>(qint32(run.entries.size()), 1); Index < stop; ++Index) {
            const qint32 length = previous.cLoad(Index, FileID, Block, Extra, data, ByteArraySize);
            fresh.cSave(FileID, Block, Extra, data, length);
            if (ProgressDue(qint64(Index) + 1)) ReportProgress(qint64(Index) + 1, total);
        }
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

// Slots block .. block + slots - 1 of one kind whose present blocks' bytes
// follow each other in the data file, bytes in all from 1-based offset on.
struct SlotRun {
    qint32 slotCount = 0;
    qint64 present = 0;
    qint32 offset = 0;
    qint64 bytes = 0;
};

SlotRun SlotRunFrom(const BlockTable& blocks, qint32 block, qint32 end)
{
    SlotRun run;
    for (; block < end; ++block, ++run.slotCount) {
        const BlockEntry& entry = blocks[size_t(block)];
        if (!entry.IsPresent()) continue;
        if (entry.HasData()) {
            if (run.bytes == 0) run.offset = entry.Offset;
            if (entry.Offset != run.offset + run.bytes || run.bytes + entry.Size > KernelCopy::kMostAtOnce)
                break;
            run.bytes += entry.Size;
        }
        ++run.present;
    }
    return run;
}

// The present blocks of the run into the new file; false, with nothing
// written, where they go block by block.
bool InstallRun(Patch& patch, cVerdata& fresh, int FileID, qint32 Block, const SlotRun& run)
{
    if (run.bytes < KernelCopy::kLeastWorthCopying) return false;
    QIODevice* dataFile = patch.DataFileHolding(run.offset, run.bytes);
    if (!dataFile) return false;
    const qint64 position = fresh.cSaveCopy(*dataFile, run.offset - 1, run.bytes);
    if (position < 0) return false;
    const BlockTable& blocks = patch.Patches[size_t(FileID)].Blocks;
    for (qint32 block = Block; block < Block + run.slotCount; ++block) {
        const BlockEntry& entry = blocks[size_t(block)];
        if (!entry.IsPresent()) continue;
        fresh.cSaveEntry(FileID, block, entry.Extra,
                         entry.HasData() ? position + (entry.Offset - run.offset) : 0,
                         entry.HasData() ? entry.Size : -1);
    }
    return true;
}

void AppendPatch(Patch& patch, cVerdata& fresh, qint64 written, qint64 total)
{
    QByteArray data;
    qint64 visited = 0;
    for (int FileID = 0; FileID <= kLastInstalledFileID; ++FileID) {
        if (FileTypes[FileID].Name.isEmpty()) continue;
        const BlockTable& blocks = patch.Patches[FileID].Blocks;
        const qint32 count = static_cast<qint32>(blocks.size());
        for (qint32 Block = 0; Block < count;) {
            const SlotRun run = SlotRunFrom(blocks, Block, count);
            if (InstallRun(patch, fresh, FileID, Block, run)) {
                ForEachProgressDue(visited, run.slotCount,
                                   [&](qint64) { ReportProgress(written + run.present, total); });
                Block += run.slotCount;
                written += run.present;
                visited += run.slotCount;
                continue;
            }
            for (const qint32 stop = Block + qMax(run.slotCount, 1); Block < stop; ++Block) {
                written += InstallBlock(patch, fresh, FileID, Block, data);
                if (ProgressDue(++visited)) ReportProgress(written, total);
            }
        }
    }
}

// The old entries that a compact install keeps, found in the old table
// before the new file's table is reserved.
struct CompactPlan {
    std::vector<cVerdata::RawEntry> winners;   // per key the patch does not hold, the last; in key order
    std::vector<cVerdata::RawEntry> unclaimed; // entries of no kind, in their old order

    qint64 Count() const { return qint64(winners.size() + unclaimed.size()); }
};

quint64 KeyOf(qint32 fileId, qint32 block)
{
    return quint64(quint32(fileId)) << 32 | quint32(block);
}

quint64 KeyOf(const cVerdata::RawEntry& entry)
{
    return KeyOf(entry.fileId, entry.block);
}

// A key the patch could hold, and so one the install sorts in.
bool IsClaimed(const cVerdata::RawEntry& entry)
{
    return entry.fileId >= 0 && entry.fileId <= kLastInstalledFileID &&
           !FileTypes[size_t(entry.fileId)].Name.isEmpty() && entry.block >= 0 &&
           entry.block <= FileTypes[size_t(entry.fileId)].MaxBlock;
}

bool PatchHolds(const Patch& patch, qint32 fileId, qint32 block)
{
    return patch.IsStorable(fileId, block) && patch.Entry(fileId, block).IsPresent();
}

CompactPlan PlanCompact(const Patch& patch, cVerdata& previous, const QString& Filename)
{
    CompactPlan plan;
    std::vector<cVerdata::RawEntry> claimed;
    for (qint32 Index = 0; Index < previous.cCount(); ++Index) {
        const cVerdata::RawEntry entry = previous.cEntry(Index);
        if (entry.fileId < 0)
            Fail(QStringLiteral("entry %1 of %2 has the FileID %3")
                     .arg(Index)
                     .arg(Filename)
                     .arg(entry.fileId));
        if (!IsClaimed(entry))
            plan.unclaimed.push_back(entry);
        else if (!PatchHolds(patch, entry.fileId, entry.block))
            claimed.push_back(entry);
    }
    // The old table's order decides among the entries of one key: the
    // last one wins, as the game's clients take it.
    std::sort(claimed.begin(), claimed.end(), [](const cVerdata::RawEntry& a, const cVerdata::RawEntry& b) {
        return KeyOf(a) < KeyOf(b) || (KeyOf(a) == KeyOf(b) && a.index < b.index);
    });
    for (size_t i = 0; i < claimed.size(); ++i)
        if (i + 1 == claimed.size() || KeyOf(claimed[i + 1]) != KeyOf(claimed[i]))
            plan.winners.push_back(claimed[i]);
    return plan;
}

// Writes the patch's blocks and the old entries the plan keeps, each key
// once in key order, then the unclaimed old entries.
class MergedWriter
{
  public:
    MergedWriter(cVerdata& previous, cVerdata& fresh, qint64 total)
        : m_previous(previous), m_fresh(fresh), m_total(total)
    {
    }

    void Write(Patch& patch, const CompactPlan& plan)
    {
        m_next = plan.winners.begin();
        m_end = plan.winners.end();
        for (int FileID = 0; FileID <= kLastInstalledFileID; ++FileID) {
            if (FileTypes[FileID].Name.isEmpty()) continue;
            const qint32 blocks = static_cast<qint32>(patch.Patches[FileID].Blocks.size());
            for (qint32 Block = 0; Block < blocks; ++Block) {
                if (patch.Patches[FileID].Blocks[Block].IsPresent()) {
                    OldEntriesBefore(KeyOf(FileID, Block));
                    m_written += InstallBlock(patch, m_fresh, FileID, Block, m_data);
                }
                Step();
            }
        }
        OldEntriesBefore(std::numeric_limits<quint64>::max());
        for (const cVerdata::RawEntry& entry : plan.unclaimed)
            WriteOld(entry);
    }

  private:
    void OldEntriesBefore(quint64 key)
    {
        for (; m_next != m_end && KeyOf(*m_next) < key; ++m_next)
            WriteOld(*m_next);
    }

    void WriteOld(const cVerdata::RawEntry& entry)
    {
        m_previous.cLoadData(entry, m_data);
        m_fresh.cSave(entry.fileId, entry.block, entry.extra, m_data, entry.length);
        ++m_written;
        Step();
    }

    void Step()
    {
        if (ProgressDue(++m_steps)) ReportProgress(m_written, m_total);
    }

    cVerdata& m_previous;
    cVerdata& m_fresh;
    qint64 m_total;
    qint64 m_written = 0;
    qint64 m_steps = 0;
    QByteArray m_data;
    std::vector<cVerdata::RawEntry>::const_iterator m_next;
    std::vector<cVerdata::RawEntry>::const_iterator m_end;
};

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

// Writes verdata.tmp from the old entries and the patch as layout says. Not
// ok for a failure that has its own message, which has been shown.
Status WriteNewVerdata(Patch& patch, const InstallFiles& files, qint64 patchBlocks, InstallLayout layout)
{
    cVerdata previous;
    if (previous.cOpen(files.mul) != FileResult::Success) return Shown(CannotOpenMessage(files));
    RequireEveryEntry(previous, files.mul);
    const bool compact = layout == InstallLayout::OneEntryPerBlock;
    const CompactPlan plan = compact ? PlanCompact(patch, previous, files.mul) : CompactPlan();
    const qint64 oldEntries = compact ? plan.Count() : previous.cCount();
    const qint64 total = oldEntries + patchBlocks;
    cVerdata fresh;
    if (fresh.cCreate(files.tmp, static_cast<qint32>(total)) != FileResult::Success) {
        Error().Log(ExportProc(), QStringLiteral("cannot create %1: %2").arg(files.tmp, fresh.ErrorString()));
        return Shown(QStringLiteral("Unable to create the new verdata.mul"), true);
    }
    TakePermissions(files);
    if (compact) {
        MergedWriter(previous, fresh, total).Write(patch, plan);
        previous.cClose();
    } else {
        CopyEntries(previous, fresh, total);
        previous.cClose();
        AppendPatch(patch, fresh, oldEntries, total);
    }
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

// Writes verdata.tmp and puts it in the place of files.mul, keeping that as
// files.bak.
Status ReplaceVerdata(Patch& patch, const InstallFiles& files, qint64 patchBlocks, InstallLayout layout);

} // namespace

Status LoadVerdata(Patch& patch, const QString& Filename, quint8 FileIDFrom, quint8 FileIDTo,
                   qint32 BlockFrom, qint32 BlockTo)
{
    // Hidden files are the window's rule, which asks before it imports.
    if (!QFileInfo(Filename).isFile()) return Status::Failed(LoadProc(), QStringLiteral("no such file"));
    return LoadVerdataFrom(patch, Filename, Filename, {FileIDFrom, FileIDTo, BlockFrom, BlockTo});
}

Status LoadVerdata(Patch& patch, QIODevice* device, quint8 FileIDFrom, quint8 FileIDTo, qint32 BlockFrom,
                   qint32 BlockTo)
{
    return LoadVerdataFrom(patch, device, DeviceName(*device), {FileIDFrom, FileIDTo, BlockFrom, BlockTo});
}

Status ExportVerdata(Patch& patch, InstallLayout layout)
{
    return ExportVerdata(patch, FileIO().exepath, layout);
}

Status ExportVerdata(Patch& patch, const QString& folder, InstallLayout layout)
{
    const qint64 patchBlocks = patch.PresentBlocks(0, kLastInstalledFileID);
    if (patchBlocks == 0) return Refused(QStringLiteral("There are no blocks in the patch to save."));
    const InstallFiles files = InstallFilesIn(folder);
    if (!FileIO().FileExist(files.mul))
        return Refused(QStringLiteral("Cannot find verdata.mul in the directory you run Mendkit."));
    return ReplaceVerdata(patch, files, patchBlocks, layout);
}

Status CompactVerdata(const QString& Filename)
{
    if (!QFileInfo(Filename).isFile()) return Refused(QStringLiteral("Cannot find %1.").arg(Filename));
    const InstallFiles files = InstallFilesBeside(Filename);
    if (NamedLikeItsHelpers(files))
        return Refused(QStringLiteral("Unable to compact %1 in place: its name is the one its temporary file "
                                      "or backup takes. Copy it to a .mul file first.")
                           .arg(Filename));
    Patch none;
    return ReplaceVerdata(none, files, 0, InstallLayout::OneEntryPerBlock);
}

namespace
{

Status ReplaceVerdata(Patch& patch, const InstallFiles& files, qint64 patchBlocks, InstallLayout layout)
{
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
            refusal = WriteNewVerdata(patch, files, patchBlocks, layout);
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

} // namespace

} // namespace mVerdata
