#pragma once
// The entries of a new verdata.mul: the old file's and the patch's, in the
// layout the install was asked for (mVerdata::InstallLayout). Planned from
// the old table and the patch before the new table is reserved, then
// written in one pass.

#include "gamefiles/cVerdata.h"
#include "gamefiles/mVerdata.h"

#include <QString>
#include <vector>

class Patch;

namespace mVerdata
{

// The old entries that a compact install keeps.
struct CompactPlan {
    std::vector<cVerdata::RawEntry> winners;   // per key the patch does not hold, the last; in key order
    std::vector<cVerdata::RawEntry> unclaimed; // entries of no kind, in their old order
    qint64 withoutData = 0;                     // old entries left out for want of data

    qint64 Count() const { return qint64(winners.size() + unclaimed.size()); }
};

class NewVerdata
{
  public:
    // previous is the old file, open for reading, or nullptr where there
    // is none; its name is for the reasons of a failure. Fails on an old
    // entry of a negative FileID, which no layout can place.
    NewVerdata(Patch& patch, cVerdata* previous, const QString& previousName, InstallLayout layout);

    // The new file's count of entries.
    qint64 Entries() const { return m_oldEntries + m_patchBlocks; }
    // The patch's blocks with data, each written once.
    qint64 PatchBlocks() const { return m_patchBlocks; }
    // No entry without data is written: the game's readers misread one
    // (one reads it as a huge block, one from the file's header, one stops
    // its whole load). These are the patch's blocks and the old file's
    // entries left out for that.
    qint64 PatchBlocksLeftOut() const { return m_patchLeftOut; }
    qint64 OldEntriesLeftOut() const { return m_oldLeftOut; }

    // Writes every entry into fresh, made by cCreate with Entries() entries.
    void Write(cVerdata& fresh);

  private:
    Patch& m_patch;
    cVerdata* m_previous;
    InstallLayout m_layout;
    CompactPlan m_plan;
    qint64 m_oldEntries = 0;
    qint64 m_patchBlocks = 0;
    qint64 m_patchLeftOut = 0;
    qint64 m_oldLeftOut = 0;
};

} // namespace mVerdata
