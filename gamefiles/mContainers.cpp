#include "gamefiles/mContainers.h"
#include "core/BlockRow.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mMultiCollection.h"
#include "support/Failure.h"
#include "support/KernelCopy.h"
#include "support/LittleEndian.h"
#include "support/Services.h"
#include "support/UserInterface.h"

#include <QFileInfo>
#include <algorithm>
#include <future>
#include <optional>
#include <vector>

namespace mContainers
{

namespace
{

QString Proc()
{
    return QStringLiteral("mContainers.LoadContainer");
}

constexpr qint32 kMapBlockSize = 196;
// Bytes of a gump entry before the gumpart.mul bytes: width and height.
constexpr qint64 kGumpHead = 8;
// Plain entries whose data lie at most this far apart are copied as one
// piece, the bytes between (a table block, entry headers) with them: the
// data file wastes a little room and the copy saves a system call each.
constexpr qint64 kLargestGap = 16 << 10;
// Shorter runs go entry by entry, without the bytes between.
constexpr qint64 kLeastRun = 64 << 10;
// A run of gumps, whose width and height are read on the way, and any run
// where the system cannot copy (Patch::CopyIntoDataFile), goes into the data
// file in steps of this size, read through the container's read-ahead window
// and written on from there.
constexpr qint64 kCopyStep = cMYP::kReadAheadSize / 2;

// Entry id and where it is, for the ids a walk wants.
struct Wanted {
    qint32 id;
    const cMYP::Entry* entry;
};

// A piece of the container copied into the data file: its bytes
// source..end lie there from offset on.
struct CopiedRun {
    qint64 source;
    qint64 end;
    qint32 offset;
};

// Containers hold their entries in rising id order, a few ids absent here
// and there: the entries are matched to the ids in one walk of both.
bool EntriesInIdOrder(const cMYP& container, mGameFolder::EntryNames& names, quint8 fileId, qint32 first,
                      qint32 last, std::vector<Wanted>& wanted)
{
    constexpr qint32 kLargestGap = 4096;
    const qint32 lastId = FileTypes[fileId].MaxBlock;
    qint32 id = 0;
    for (const cMYP::Entry& entry : container.Entries()) {
        const qint32 stop = qMin(lastId, id + kLargestGap);
        while (id <= stop && names.HashOf(id) != entry.nameHash)
            ++id;
        if (id > stop) return false;
        if (id > last) return true;
        if (id >= first) wanted.push_back({id, &entry});
        ++id;
    }
    return true;
}

// The entries of ids first..last, in id order; any order but the usual goes
// through the table's hash.
std::vector<Wanted> EntriesOf(cMYP& container, quint8 fileId, int number, qint32 first, qint32 last)
{
    mGameFolder::EntryNames names(fileId, number);
    std::vector<Wanted> wanted;
    wanted.reserve(container.Entries().size());
    if (EntriesInIdOrder(container, names, fileId, first, last, wanted)) return wanted;
    wanted.clear();
    for (qint32 id = first; id <= last; ++id)
        if (const cMYP::Entry* entry = container.Find(names.HashOf(id))) wanted.push_back({id, entry});
    return wanted;
}

// The bytes start..end of the container appended to the data file in steps
// through its read-ahead window, each written on as it is; the 1-based
// position of the first. seen(bytes, from, to) looks at each step of the
// bytes from..to first and may end it earlier, at the position it returns.
template <class Seen>
qint32 CopyBytes(Patch& patch, cMYP& container, qint64 start, qint64 end, QByteArray& spill, Seen seen)
{
    qint32 offset = 0;
    for (qint64 at = start; at < end;) {
        const qint64 step = qMin(end - at, kCopyStep);
        const char* bytes = container.Bytes(at, step, spill);
        const qint64 stepEnd = seen(bytes, at, at + step);
        const BufferedWriter::Piece piece{bytes, stepEnd - at};
        const qint32 appended = patch.AppendPiecesToDataFile(&piece, 1, piece.size);
        if (at == start) offset = appended;
        at = stepEnd;
    }
    return offset;
}

// The same where nothing looks at the bytes: the system's copy, and the
// steps where it cannot.
qint32 CopyBytes(Patch& patch, cMYP& container, qint64 start, qint64 end, QByteArray& spill)
{
    const qint32 copied = patch.CopyIntoDataFile(*container.Device(), start, qint32(end - start));
    if (copied != 0) return copied;
    return CopyBytes(patch, container, start, end, spill, [](const char*, qint64, qint64 to) { return to; });
}

// Blocks as they stand (art, sounds), every id wanted, from a file: the
// first table block tells where the entries' data begin, and from there to
// its end (KernelCopy::kMostAtOnce at the most) the file is copied while the
// whole table is read and the names matched on a thread of their own. Nothing where the first block holds
// anything but plain entries of the kind.
bool CopiesAhead(quint8 fileId, qint32 first, qint32 last)
{
    return (fileId == FileId::Art || fileId == FileId::Sound) && first == 0 && last == FileTypes[fileId].MaxBlock;
}

std::optional<CopiedRun> CopyAhead(Patch& patch, const QString& fileName, quint8 fileId)
{
    cMYP scout;
    if (scout.cOpen(fileName, cMYP::Tables::First) != FileResult::Success || scout.Entries().empty() ||
        mGameFolder::KindOfContainer(scout) != fileId)
        return std::nullopt;
    qint64 start = scout.FileSize();
    for (const cMYP::Entry& entry : scout.Entries()) {
        if (entry.compression != cMYP::Plain) return std::nullopt;
        start = qMin(start, entry.DataOffset());
    }
    const qint64 end = qMin(scout.FileSize(), start + KernelCopy::kMostAtOnce);
    if (end - start < kLeastRun || !patch.DataFileHasRoomFor(end - start)) return std::nullopt;
    QByteArray spill;
    return CopiedRun{start, end, CopyBytes(patch, scout, start, end, spill)};
}

class ContainerImport
{
  public:
    ContainerImport(Patch& patch, cMYP& container, quint8 fileId, int number, std::optional<CopiedRun> ahead)
        : m_patch(patch), m_container(container), m_fileId(fileId), m_number(number), m_names(fileId, number)
    {
        if (ahead) m_runs.push_back(*ahead);
    }

    // matched: the entries of first..last where they are matched already;
    // the walk takes them over.
    void Walk(qint32 first, qint32 last, std::vector<Wanted>* matched)
    {
        if (m_fileId == FileId::Map) {
            WalkMap(first, last);
            return;
        }
        const std::vector<cMYP::Entry>& entries = m_container.Entries();
        if (m_fileId == FileId::Gumps) m_gumpExtras.assign(entries.size(), 0);
        std::vector<Wanted> wanted;
        if (first == 0 && last == FileTypes[m_fileId].MaxBlock) {
            // Every entry is wanted: the runs to copy are known from the
            // table alone, and the names are matched on a thread of their
            // own meanwhile (the copy reads only the container's device, the
            // matching only the table and the names).
            std::future<std::vector<Wanted>> matching;
            if (!matched)
                matching = std::async(std::launch::async | std::launch::deferred,
                                      [&] { return EntriesOf(m_container, m_fileId, m_number, first, last); });
            CopyRuns(entries.size(), [&](size_t i) { return &entries[i]; });
            wanted = matched ? std::move(*matched) : matching.get();
        } else {
            wanted = EntriesOf(m_container, m_fileId, m_number, first, last);
            CopyRuns(wanted.size(), [&](size_t i) { return wanted[i].entry; });
        }
        if (!wanted.empty())
            m_patch.ExpectStores(m_fileId, wanted.front().id, wanted.back().id, qint64(wanted.size()));
        for (const Wanted& next : wanted) {
            if (const CopiedRun* run = RunHolding(*next.entry))
                StoreCopied(next.id, *next.entry, *run);
            else
                ImportEntry(next.id, *next.entry);
            Counted(next.id, 1);
        }
    }

  private:
    qint32 ExtraOf(qint32 id) const { return m_fileId == FileId::Sound ? id + 1 : 0; }

    // The plain entries entryAt(0 .. count - 1) whose data follow each other
    // closely, each such run (up to KernelCopy::kMostAtOnce) in one copy,
    // after which the interface breathes; the multis are rows of their own.
    template <class EntryAt> void CopyRuns(size_t count, EntryAt entryAt)
    {
        if (m_fileId == FileId::Multis) return;
        for (size_t i = 0; i < count;) {
            if (RunHolding(*entryAt(i))) {
                ++i;
                continue;
            }
            const qint64 start = entryAt(i)->DataOffset();
            qint64 end = start;
            size_t next = i;
            for (; next < count; ++next) {
                const cMYP::Entry& entry = *entryAt(next);
                const qint64 at = entry.DataOffset();
                if (entry.compression != cMYP::Plain || at < end || at - end > kLargestGap ||
                    at + entry.StoredExtent() - start > KernelCopy::kMostAtOnce || RunHolding(entry))
                    break;
                end = at + entry.StoredExtent();
            }
            if (end - start >= kLeastRun && m_patch.DataFileHasRoomFor(end - start)) {
                size_t head = i;
                const auto takeHeads = [&](const char* bytes, qint64 from, qint64 to) {
                    return TakeGumpHeads(bytes, from, to, head, next, entryAt);
                };
                const qint32 offset = m_fileId == FileId::Gumps
                                          ? CopyBytes(m_patch, m_container, start, end, m_buffer, takeHeads)
                                          : CopyBytes(m_patch, m_container, start, end, m_buffer);
                m_runs.insert(RunAfter(start), {start, end, offset});
                LetInterfaceBreathe();
            }
            i = qMax(next, i + 1);
        }
    }

    // The width and height of the gumps among entryAt(head .. next - 1)
    // whose data begin in from..to, for their extra; head moves past them. A
    // step ends before a gump whose width and height it would cut.
    template <class EntryAt>
    qint64 TakeGumpHeads(const char* bytes, qint64 from, qint64 to, size_t& head, size_t next, EntryAt entryAt)
    {
        const cMYP::Entry* entries = m_container.Entries().data();
        for (; head < next; ++head) {
            const cMYP::Entry& entry = *entryAt(head);
            const qint64 at = entry.DataOffset();
            if (at >= to) break;
            if (entry.StoredExtent() < kGumpHead) continue; // refused when it is stored
            if (at + kGumpHead > to) return at;
            m_gumpExtras[size_t(&entry - entries)] = GumpExtra(bytes + (at - from));
        }
        return to;
    }

    // The first run that begins after position.
    std::vector<CopiedRun>::const_iterator RunAfter(qint64 position) const
    {
        return std::upper_bound(m_runs.begin(), m_runs.end(), position,
                                [](qint64 at, const CopiedRun& run) { return at < run.source; });
    }

    // The copied run that holds the bytes at..end, or null.
    const CopiedRun* RunHolding(qint64 at, qint64 end) const
    {
        const auto after = RunAfter(at);
        if (after == m_runs.begin()) return nullptr;
        const CopiedRun& run = *(after - 1);
        return end <= run.end ? &run : nullptr;
    }
    const CopiedRun* RunHolding(const cMYP::Entry& entry) const
    {
        if (entry.compression != cMYP::Plain) return nullptr;
        return RunHolding(entry.DataOffset(), entry.DataOffset() + entry.StoredExtent());
    }

    void StoreCopied(qint32 id, const cMYP::Entry& entry, const CopiedRun& run)
    {
        const qint32 offset = qint32(run.offset + (entry.DataOffset() - run.source));
        const qint32 size = qint32(entry.StoredExtent());
        if (m_fileId != FileId::Gumps) {
            m_patch.StoreAppended(m_fileId, id, ExtraOf(id), offset, size);
            return;
        }
        // The width and height stay in the data file ahead of the block.
        if (size < kGumpHead) RefuseShortGump(id);
        const qint32 extra = m_gumpExtras[size_t(&entry - m_container.Entries().data())];
        m_patch.StoreAppended(m_fileId, id, extra, offset + qint32(kGumpHead), size - qint32(kGumpHead));
    }

    // Width << 16 | height from the first kGumpHead bytes of a gump's data.
    static qint32 GumpExtra(const char* data)
    {
        const quint32 width = le::GetU32(data), height = le::GetU32(data + 4);
        return qint32((width << 16) | (height & 0xFFFF));
    }
    [[noreturn]] static void RefuseShortGump(qint32 id)
    {
        Fail(QStringLiteral("gump %1 of the container is too short for its width and height").arg(id));
    }

    void ImportEntry(qint32 id, const cMYP::Entry& entry)
    {
        qint64 size = 0;
        const char* data = m_container.Data(entry, size, m_buffer);
        if (m_fileId == FileId::Multis) {
            const QByteArray rows = mMultiCollection::RowsOf(QByteArrayView(data, size), id);
            m_patch.StoreBlock(m_fileId, id, 0, rows.constData(), qint32(rows.size()));
        } else if (m_fileId == FileId::Gumps) {
            if (size < kGumpHead) RefuseShortGump(id);
            m_patch.StoreBlock(m_fileId, id, GumpExtra(data), data + kGumpHead, qint32(size - kGumpHead));
        } else {
            m_patch.StoreBlock(m_fileId, id, ExtraOf(id), data, qint32(size));
        }
    }

    // The blocks of one map entry that a walk wants; position is the first's.
    struct MapSpan {
        const cMYP::Entry* entry;
        qint32 base; // the entry's first block
        qint32 from;
        qint32 count;
        qint64 position;
        qint64 End() const { return position + qint64(count) * kMapBlockSize; }
    };

    // Plain entries whose blocks follow each other closely go in one copy;
    // an entry of another compression is decompressed and stored block by
    // block.
    void WalkMap(qint32 first, qint32 last)
    {
        using mGameFolder::kMapBlocksPerEntry;
        std::vector<MapSpan> spans;
        for (qint32 id = first / kMapBlocksPerEntry; id <= last / kMapBlocksPerEntry; ++id) {
            const cMYP::Entry* entry = m_container.Find(m_names.HashOf(id));
            if (!entry) continue;
            const qint32 base = id * kMapBlocksPerEntry;
            const qint64 held = qMin<qint64>(entry->decompressedSize / kMapBlockSize, kMapBlocksPerEntry);
            NotePartialBlock(*entry, base, held, first, last);
            const qint32 from = qMax(first, base);
            const qint32 to = qint32(qMin<qint64>(last, base + held - 1));
            if (to >= from)
                spans.push_back({entry, base, from, to - from + 1,
                                 entry->DataOffset() + qint64(from - base) * kMapBlockSize});
        }
        for (size_t i = 0; i < spans.size();) {
            const size_t copied = CopyMapSpans(spans, i);
            if (copied > 0) {
                i += copied;
                continue;
            }
            StoreMapBlocks(*spans[i].entry, spans[i].from, spans[i].base, spans[i].count);
            Counted(spans[i].from + spans[i].count - 1, spans[i].count);
            ++i;
        }
    }

    // The plain entries from i on whose blocks follow each other closely in
    // one copy; how many, 0 where entry i goes on its own.
    size_t CopyMapSpans(const std::vector<MapSpan>& spans, size_t i)
    {
        const qint64 start = spans[i].position;
        qint64 end = start;
        size_t count = 0;
        for (size_t j = i; j < spans.size(); ++j, ++count) {
            const MapSpan& span = spans[j];
            if (span.entry->compression != cMYP::Plain || span.position < end ||
                span.position - end > kLargestGap || span.End() - start > KernelCopy::kMostAtOnce)
                break;
            end = span.End();
        }
        if (count == 0 || end - start < kLeastRun || !m_patch.DataFileHasRoomFor(end - start)) return 0;
        const qint32 offset = CopyBytes(m_patch, m_container, start, end, m_buffer);
        for (size_t j = i; j < i + count; ++j) {
            const MapSpan& span = spans[j];
            m_patch.StoreRun(m_fileId, span.from, kMapBlockSize, span.count, -1,
                             qint32(offset + (span.position - start)));
            Counted(span.from + span.count - 1, span.count);
        }
        return count;
    }

    void StoreMapBlocks(const cMYP::Entry& entry, qint32 from, qint32 base, qint32 count)
    {
        qint64 size = 0;
        const char* data = m_container.Data(entry, size, m_buffer);
        for (qint32 block = from; block < from + count; ++block) {
            const qint64 at = qint64(block - base) * kMapBlockSize;
            if (at + kMapBlockSize > size) break;
            m_patch.StoreBlock(m_fileId, block, -1, data + at, kMapBlockSize);
        }
    }

    // An entry that ends inside one of its blocks: that block has no place
    // in the map and is not imported, which the user is told.
    void NotePartialBlock(const cMYP::Entry& entry, qint32 base, qint64 held, qint32 first, qint32 last)
    {
        const qint64 tail = entry.decompressedSize % kMapBlockSize;
        const qint64 partial = base + held;
        if (tail == 0 || held >= mGameFolder::kMapBlocksPerEntry || partial < first || partial > last) return;
        if (m_partialEntries++ == 0) {
            m_firstPartial = qint32(partial);
            m_firstPartialBytes = qint32(tail);
        }
    }

  public:
    // What the walk left out, in one sentence; empty where nothing was.
    QString Shortfalls() const
    {
        if (m_partialEntries == 0) return QString();
        return QStringLiteral("ends %1 of its entries inside a block (the first %2 bytes into Map block %3; "
                              "blocks of %4 bytes); those partial blocks were not imported.")
            .arg(m_partialEntries)
            .arg(m_firstPartialBytes)
            .arg(mPatch::BlockNumberText(m_firstPartial))
            .arg(kMapBlockSize);
    }

  private:
    void Counted(qint32 lastBlock, qint64 blocks)
    {
        ForEachProgressDue(m_counted, blocks,
                           [&](qint64) { ReportProgress(lastBlock, FileTypes[m_fileId].MaxBlock); });
        m_counted += blocks;
    }

    Patch& m_patch;
    cMYP& m_container;
    quint8 m_fileId;
    int m_number;
    mGameFolder::EntryNames m_names;
    qint64 m_counted = 0;
    QByteArray m_buffer;
    std::vector<CopiedRun> m_runs;     // by source
    std::vector<qint32> m_gumpExtras; // by the entries' place in the table
    qint32 m_partialEntries = 0;
    qint32 m_firstPartial = 0;
    qint32 m_firstPartialBytes = 0;
};

QString KindName(int fileId)
{
    return FileTypes[size_t(fileId)].Name;
}

// Refuses a container whose names are not the kind's.
void RequireKind(const cMYP& container, quint8 FileID, const QString& shownName, int& number)
{
    if (container.Entries().empty()) return;
    const int kind = mGameFolder::KindOfContainer(container, &number);
    if (kind == FileID) return;
    if (kind < 0)
        Fail(QStringLiteral(
                 "%1: the names of its entries belong to none of the kinds the game keeps in containers")
                 .arg(shownName));
    Fail(QStringLiteral("%1 is the game's container of %2, not of %3; import it as %2")
             .arg(shownName, KindName(kind), KindName(FileID)));
}

// fileName: the container's, where it is read from a file.
template <class Open>
Status LoadKind(Patch& patch, quint8 FileID, qint32 BlockFrom, qint32 BlockTo, const QString& shownName,
                Open open, const QString& fileName = QString())
{
    if (!HasContainer(FileID))
        return Status::Failed(Proc(),
                              QStringLiteral("the game keeps no %1 in containers").arg(KindName(FileID)));
    const qint32 first = qMax(BlockFrom, 0), last = qMin(BlockTo, FileTypes[FileID].MaxBlock);
    cMYP container;
    std::optional<CopiedRun> ahead;
    std::vector<Wanted> matched;
    const bool copiesAhead = !fileName.isEmpty() && CopiesAhead(FileID, first, last);
    qint32 opened = FileResult::Success;
    Status copied = Status::Ok();
    if (copiesAhead) {
        // The thread reads the table and matches the names while the copy
        // goes on here; it touches no patch, and what its open refuses is
        // refused below.
        auto opening = std::async(std::launch::async | std::launch::deferred, [&] {
            const qint32 result = open(container);
            if (result == FileResult::Success) matched = EntriesOf(container, FileID, 0, first, last);
            return result;
        });
        copied = FailurePath(Proc(), [&] {
            ahead = CopyAhead(patch, fileName, FileID);
            opened = opening.get();
        });
    } else {
        opened = open(container);
    }
    if (!copied) return copied;
    if (opened != FileResult::Success) return Status::Failed(Proc(), container.ErrorString());
    int number = 0;
    QString shortfalls;
    const Status done = FailurePath(Proc(), [&] {
        RequireKind(container, FileID, shownName, number);
        ContainerImport import(patch, container, FileID, number, ahead);
        import.Walk(first, last, copiesAhead ? &matched : nullptr);
        patch.FlushStore();
        shortfalls = import.Shortfalls();
    });
    container.cClose();
    patch.Recount(FileID, FileID);
    if (!shortfalls.isEmpty()) {
        const QString message = shownName + QLatin1Char(' ') + shortfalls;
        Error().Log(Proc(), message);
        ShowWarning(message);
    }
    return done;
}

} // namespace

bool HasContainer(int fileId)
{
    return !mGameFolder::ContainerName(fileId).isEmpty();
}

Status LoadContainer(Patch& patch, const QString& fileName, quint8 FileID, qint32 BlockFrom, qint32 BlockTo)
{
    if (!QFileInfo(fileName).isFile()) return Status::Failed(Proc(), QStringLiteral("no such file"));
    return LoadKind(
        patch, FileID, BlockFrom, BlockTo, QFileInfo(fileName).fileName(),
        [&](cMYP& container) { return container.cOpen(fileName); }, fileName);
}

Status LoadContainer(Patch& patch, QIODevice* device, quint8 FileID, qint32 BlockFrom, qint32 BlockTo)
{
    return LoadKind(patch, FileID, BlockFrom, BlockTo, DeviceName(*device),
                    [&](cMYP& container) { return container.cOpen(device); });
}

QString NotAPatchFile(const QString& fileName)
{
    const QString shown = QFileInfo(fileName).fileName();
    const int kind = mGameFolder::KindOfContainerFile(fileName);
    const QString as =
        kind >= 0 ? QStringLiteral(
                        "as %1 (its MUL in the import dialog, or \"mendkit-cli import PATCH.muo %1 %2\")")
                        .arg(KindName(kind), shown)
                  : QStringLiteral("as the kind it holds, in the MUL's place");
    return QStringLiteral("%1 is one of the game's .uop containers, not a UOP patch file; import it %2.")
        .arg(shown, as);
}

} // namespace mContainers
