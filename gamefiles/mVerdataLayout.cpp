#include "gamefiles/mVerdataLayout.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/mVerdataRuns.h"
#include "support/Failure.h"
#include "support/KernelCopy.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace mVerdata
{

namespace
{

// The entries of the run into the new file; false, with nothing written,
// where they go entry by entry.
bool CopyEntryRun(cVerdata& previous, cVerdata& fresh, const EntryRun& run)
{
    if (run.bytes < KernelCopy::kLeastWorthCopying) return false;
    const qint64 position = fresh.cSaveCopy(*previous.Device(), run.position, run.bytes);
    if (position < 0) return false;
    for (const cVerdata::RawEntry& entry : run.entries)
        fresh.cSaveEntry(entry.fileId, entry.block, entry.extra, position + (entry.position - run.position),
                         entry.length);
    return true;
}

bool HasData(const cVerdata::RawEntry& entry)
{
    return entry.length > 0;
}

// Every old entry with data, in the old order.
void CopyEntries(cVerdata& previous, cVerdata& fresh, qint64 total)
{
    QByteArray data;
    EntryRun run;
    qint64 written = 0;
    for (qint32 Index = 0; Index < previous.cCount();) {
        FindRun(previous, Index, run, HasData);
        if (CopyEntryRun(previous, fresh, run)) {
            written += qint64(run.entries.size());
            ForEachProgressDue(Index, qint64(run.entries.size()), [&](qint64) { ReportProgress(written, total); });
            Index += qint32(run.entries.size());
            continue;
        }
        for (const qint32 stop = Index + qMax<qint32>(qint32(run.entries.size()), 1); Index < stop; ++Index) {
            const cVerdata::RawEntry entry = previous.cEntry(Index);
            if (HasData(entry)) {
                previous.cLoadData(entry, data);
                fresh.cSave(entry.fileId, entry.block, entry.extra, data, entry.length);
                ++written;
            }
            if (ProgressDue(qint64(Index) + 1)) ReportProgress(written, total);
        }
    }
}

// True when the block is in the patch with data and so was written.
bool InstallBlock(Patch& patch, cVerdata& fresh, int FileID, qint32 Block, QByteArray& data)
{
    const BlockEntry entry = patch.Patches[FileID].Blocks[Block];
    if (!entry.HasData() || !patch.ReadBlock(FileID, Block, data)) return false;
    fresh.cSave(static_cast<quint8>(FileID), Block, entry.Extra, data, entry.Size);
    return true;
}

// Slots block .. block + slots - 1 of one kind whose blocks with data
// follow each other in the data file, bytes in all from 1-based offset on.
struct SlotRun {
    qint32 slotCount = 0;
    qint64 withData = 0;
    qint32 offset = 0;
    qint64 bytes = 0;
};

SlotRun SlotRunFrom(const BlockTable& blocks, qint32 block, qint32 end)
{
    SlotRun run;
    for (; block < end; ++block, ++run.slotCount) {
        const BlockEntry& entry = blocks[size_t(block)];
        if (!entry.HasData()) continue;
        if (run.bytes == 0) run.offset = entry.Offset;
        if (entry.Offset != run.offset + run.bytes || run.bytes + entry.Size > KernelCopy::kMostAtOnce) break;
        run.bytes += entry.Size;
        ++run.withData;
    }
    return run;
}

// The blocks with data of the run into the new file; false, with nothing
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
        if (entry.HasData())
            fresh.cSaveEntry(FileID, block, entry.Extra, position + (entry.Offset - run.offset), entry.Size);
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
                                   [&](qint64) { ReportProgress(written + run.withData, total); });
                Block += run.slotCount;
                written += run.withData;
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

// The claimed entries in the order of their keys, those of one key in the
// order they came (the old table's): a radix sort in three passes of 13
// bits over the FileID's 8 and the block number's 31, which costs an old
// table of 100,000 entries about a millisecond where a comparison sort
// took seven.
void SortByKey(std::vector<cVerdata::RawEntry>& entries)
{
    constexpr int kDigitBits = 13;
    constexpr size_t kDigits = size_t(1) << kDigitBits;
    const auto key = [](const cVerdata::RawEntry& entry) {
        return quint64(quint32(entry.fileId)) << 31 | quint32(entry.block);
    };
    std::vector<cVerdata::RawEntry> sorted(entries.size());
    std::vector<size_t> starts(kDigits);
    for (int shift = 0; shift < 3 * kDigitBits; shift += kDigitBits) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const cVerdata::RawEntry& entry : entries)
            ++starts[(key(entry) >> shift) & (kDigits - 1)];
        size_t start = 0;
        for (size_t& digitStart : starts)
            start += std::exchange(digitStart, start);
        for (const cVerdata::RawEntry& entry : entries)
            sorted[starts[(key(entry) >> shift) & (kDigits - 1)]++] = entry;
        entries.swap(sorted);
    }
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
        if (!IsClaimed(entry)) {
            if (HasData(entry))
                plan.unclaimed.push_back(entry);
            else
                ++plan.withoutData;
        } else if (!PatchHolds(patch, entry.fileId, entry.block)) {
            claimed.push_back(entry);
        }
    }
    // The old table's order decides among the entries of one key: the
    // last one wins, as the game's clients take it. A last entry without
    // data leaves its key to the game's own file.
    SortByKey(claimed);
    for (size_t i = 0; i < claimed.size(); ++i) {
        if (i + 1 != claimed.size() && KeyOf(claimed[i + 1]) == KeyOf(claimed[i])) continue;
        if (HasData(claimed[i]))
            plan.winners.push_back(claimed[i]);
        else
            ++plan.withoutData;
    }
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
                if (patch.Patches[FileID].Blocks[Block].HasData()) {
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

qint64 EntriesWithData(cVerdata& verdata)
{
    qint64 entries = 0;
    for (qint32 Index = 0; Index < verdata.cCount(); ++Index)
        entries += HasData(verdata.cEntry(Index));
    return entries;
}

// The patch's blocks with data of the kinds an install writes.
qint64 BlocksWithData(const Patch& patch)
{
    qint64 blocks = 0;
    for (int FileID = 0; FileID <= kLastInstalledFileID; ++FileID)
        if (!FileTypes[size_t(FileID)].Name.isEmpty())
            for (const BlockEntry& entry : patch.Patches[size_t(FileID)].Blocks)
                blocks += entry.HasData();
    return blocks;
}

} // namespace

NewVerdata::NewVerdata(Patch& patch, cVerdata* previous, const QString& previousName, InstallLayout layout)
    : m_patch(patch), m_previous(previous), m_layout(layout), m_patchBlocks(BlocksWithData(patch))
{
    m_patchLeftOut = patch.PresentBlocks(0, kLastInstalledFileID) - m_patchBlocks;
    if (!previous) return;
    if (layout == InstallLayout::OneEntryPerBlock) {
        m_plan = PlanCompact(patch, *previous, previousName);
        m_oldEntries = m_plan.Count();
        m_oldLeftOut = m_plan.withoutData;
    } else {
        m_oldEntries = EntriesWithData(*previous);
        m_oldLeftOut = previous->cCount() - m_oldEntries;
    }
}

void NewVerdata::Write(cVerdata& fresh)
{
    const qint64 total = Entries();
    if (m_layout == InstallLayout::OneEntryPerBlock) {
        if (m_previous)
            MergedWriter(*m_previous, fresh, total).Write(m_patch, m_plan);
        else
            AppendPatch(m_patch, fresh, 0, total);
        return;
    }
    if (m_previous) CopyEntries(*m_previous, fresh, total);
    AppendPatch(m_patch, fresh, m_oldEntries, total);
}

} // namespace mVerdata
