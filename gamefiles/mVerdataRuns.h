#pragma once
// Runs of a verdata file's entries whose data follow each other in the file:
// the load and the install copy such a run's bytes in one piece.

#include "gamefiles/cVerdata.h"
#include "support/KernelCopy.h"

#include <vector>

namespace mVerdata
{

// A run's entries are kept until its copy is done.
constexpr qint32 kMostRunEntries = 1 << 16;

// Entries that follow each other in a table and whose data follow each
// other in the file, bytes in all from position on: their data are copied
// in one piece where the system can.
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

// cOpen counts only the entries the file holds in full; a header that
// claims more marks a damaged file, whose remaining entries are lost.
// Fails then.
void RequireEveryEntry(const cVerdata& verdata, const QString& Filename);

} // namespace mVerdata
