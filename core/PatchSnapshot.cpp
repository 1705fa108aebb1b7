/*
 * Records what an operation did to a patch as pairs of entries, so that it can be taken back and
 * done again. The constructor copies tables, generations and verdata flags before the operation;
 * ChangeSince compares them with the patch afterwards. Undo and Redo write the kept entries back
 * and finish with a recount.
 */
#include "core/PatchSnapshot.h"
#include "core/Patch.h"

namespace
{

bool SameEntry(const BlockEntry& a, const BlockEntry& b)
{
    // Two absent entries are equal whatever their other fields hold.
    if (!a.IsPresent() || !b.IsPresent()) return a.IsPresent() == b.IsPresent();
    return a.Size == b.Size && a.Extra == b.Extra && qint32(a.Offset) == qint32(b.Offset);
}

void Restore(Patch& patch, const std::vector<EntryChange>& entries, bool before)
{
    for (const EntryChange& change : entries)
        patch.RestoreEntry(change.fileId, change.block, before ? change.before : change.after);
}

} // namespace

void PatchChange::Undo(Patch& patch) const
{
    // Backwards, so that a key changed twice ends as it first was.
    for (auto change = Entries.rbegin(); change != Entries.rend(); ++change)
        patch.RestoreEntry(change->fileId, change->block, change->before);
    patch.InVerdata = VerdataBefore;
    patch.Recount();
}

void PatchChange::Redo(Patch& patch) const
{
    // In recorded order, so that a key listed twice ends with its last value.
    Restore(patch, Entries, false);
    patch.InVerdata = VerdataAfter;
    patch.Recount();
}

PatchSnapshot::PatchSnapshot(const Patch& patch, int onlyKind)
    : m_onlyKind(onlyKind), m_verdata(patch.InVerdata)
{
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        m_generations[size_t(fileId)] = patch.Generation(fileId);
        // A kind left out keeps an empty table, so ChangeSince has to skip it too; otherwise all
        // its present blocks would count as added.
        if (!Covers(fileId)) continue;
        const BlockTable& blocks = patch.Patches[size_t(fileId)].Blocks;
        m_tables[size_t(fileId)].assign(blocks.begin(), blocks.end());
    }
}

PatchChange PatchSnapshot::ChangeSince(const Patch& patch) const
{
    PatchChange change;
    change.VerdataBefore = m_verdata;
    change.VerdataAfter = patch.InVerdata;
    static const BlockEntry kEmpty;
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        if (!Covers(fileId) || patch.Generation(fileId) == m_generations[size_t(fileId)]) continue;
        const BlockTable& now = patch.Patches[size_t(fileId)].Blocks;
        const std::vector<BlockEntry>& then = m_tables[size_t(fileId)];
        // The table may have grown or shrunk since. With 3 entries then and 5 now, blocks 3 and 4
        // are compared with kEmpty.
        const size_t count = std::max(now.size(), then.size());
        for (size_t block = 0; block < count; ++block) {
            const BlockEntry& before = block < then.size() ? then[block] : kEmpty;
            const BlockEntry& after = block < now.size() ? now[block] : kEmpty;
            if (!SameEntry(before, after)) change.Entries.push_back({fileId, qint32(block), before, after});
        }
    }
    return change;
}
