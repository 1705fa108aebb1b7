#include "gamefiles/mContainers.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mMultiCollection.h"
#include "support/Failure.h"
#include "support/KernelCopy.h"
#include "support/LittleEndian.h"

#include <QFileInfo>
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

// Entry id and where it is, for the ids a walk wants.
struct Wanted {
    qint32 id;
    const cMYP::Entry* entry;
};

class ContainerImport
{
  public:
    ContainerImport(Patch& patch, cMYP& container, quint8 fileId, int number)
        : m_patch(patch), m_container(container), m_fileId(fileId), m_names(fileId, number)
    {
    }

    void Walk(qint32 first, qint32 last)
    {
        if (m_fileId == FileId::Map) {
            WalkMap(first, last);
            return;
        }
        const std::vector<Wanted> wanted = EntriesOf(first, last);
        for (size_t i = 0; i < wanted.size();) {
            const size_t run =
                m_fileId == FileId::Gumps || m_fileId == FileId::Multis ? 0 : CopyRun(wanted, i);
            if (run > 0) {
                i += run;
                continue;
            }
            ImportEntry(wanted[i].id, *wanted[i].entry);
            Counted(wanted[i].id, 1);
            ++i;
        }
    }

  private:
    // Containers hold their entries in rising id order, a few ids absent
    // here and there: the entries are matched to the ids in one walk of
    // both. Any other order goes through the table's hash.
    std::vector<Wanted> EntriesOf(qint32 first, qint32 last)
    {
        std::vector<Wanted> wanted;
        if (EntriesInIdOrder(first, last, wanted)) return wanted;
        wanted.clear();
        for (qint32 id = first; id <= last; ++id)
            if (const cMYP::Entry* entry = m_container.Find(m_names.HashOf(id)))
                wanted.push_back({id, entry});
        return wanted;
    }

    bool EntriesInIdOrder(qint32 first, qint32 last, std::vector<Wanted>& wanted)
    {
        constexpr qint32 kLargestGap = 4096;
        const qint32 lastId = FileTypes[m_fileId].MaxBlock;
        qint32 id = 0;
        for (const cMYP::Entry& entry : m_container.Entries()) {
            const qint32 stop = qMin(lastId, id + kLargestGap);
            while (id <= stop && m_names.HashOf(id) != entry.nameHash)
                ++id;
            if (id > stop) return false;
            if (id > last) return true;
            if (id >= first) wanted.push_back({id, &entry});
            ++id;
        }
        return true;
    }

    qint32 ExtraOf(qint32 id) const { return m_fileId == FileId::Sound ? id + 1 : 0; }

    // The plain entries from i on whose data follow each other closely, in
    // one copy; how many, 0 where the run goes entry by entry.
    size_t CopyRun(const std::vector<Wanted>& wanted, size_t i)
    {
        const qint64 start = wanted[i].entry->DataOffset();
        qint64 end = start;
        size_t count = 0;
        for (size_t j = i; j < wanted.size(); ++j, ++count) {
            const cMYP::Entry& entry = *wanted[j].entry;
            const qint64 at = entry.DataOffset();
            if (entry.compression != cMYP::Plain || at < end || at - end > kLargestGap ||
                at + entry.StoredExtent() - start > KernelCopy::kMostAtOnce)
                break;
            end = at + entry.StoredExtent();
        }
        if (count == 0 || end - start < KernelCopy::kLeastWorthCopying ||
            !m_patch.DataFileHasRoomFor(end - start))
            return 0;
        const qint32 offset = m_patch.CopyIntoDataFile(*m_container.Device(), start, qint32(end - start));
        if (offset == 0) return 0;
        m_patch.ExpectStores(m_fileId, wanted[i].id, wanted[i + count - 1].id, qint64(count));
        for (size_t j = i; j < i + count; ++j) {
            const cMYP::Entry& entry = *wanted[j].entry;
            m_patch.StoreAppended(m_fileId, wanted[j].id, ExtraOf(wanted[j].id),
                                  qint32(offset + (entry.DataOffset() - start)),
                                  qint32(entry.StoredExtent()));
        }
        Counted(wanted[i + count - 1].id, qint64(count));
        return count;
    }

    void ImportEntry(qint32 id, const cMYP::Entry& entry)
    {
        qint64 size = 0;
        const char* data = m_container.Data(entry, size, m_buffer);
        if (m_fileId == FileId::Multis) {
            const QByteArray rows = mMultiCollection::RowsOf(QByteArrayView(data, size), id);
            m_patch.StoreBlock(m_fileId, id, 0, rows.constData(), qint32(rows.size()));
        } else if (m_fileId == FileId::Gumps) {
            if (size < kGumpHead)
                Fail(
                    QStringLiteral("gump %1 of the container is too short for its width and height").arg(id));
            const quint32 width = le::GetU32(data), height = le::GetU32(data + 4);
            m_patch.StoreBlock(m_fileId, id, qint32((width << 16) | (height & 0xFFFF)), data + kGumpHead,
                               qint32(size - kGumpHead));
        } else {
            m_patch.StoreBlock(m_fileId, id, ExtraOf(id), data, qint32(size));
        }
    }

    // Each entry's blocks in one copy; an entry of a compression other than
    // none is decompressed and stored block by block.
    // The blocks of one map entry that a walk wants; position is the first's.
    struct MapSpan {
        const cMYP::Entry* entry;
        qint32 base; // the entry's first block
        qint32 from;
        qint32 count;
        qint64 position;
        qint64 End() const { return position + qint64(count) * kMapBlockSize; }
    };

    void WalkMap(qint32 first, qint32 last)
    {
        using mGameFolder::kMapBlocksPerEntry;
        std::vector<MapSpan> spans;
        for (qint32 id = first / kMapBlocksPerEntry; id <= last / kMapBlocksPerEntry; ++id) {
            const cMYP::Entry* entry = m_container.Find(m_names.HashOf(id));
            if (!entry) continue;
            const qint32 base = id * kMapBlocksPerEntry;
            const qint64 held = qMin<qint64>(entry->decompressedSize / kMapBlockSize, kMapBlocksPerEntry);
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
        if (count == 0 || end - start < KernelCopy::kLeastWorthCopying ||
            !m_patch.DataFileHasRoomFor(end - start))
            return 0;
        const qint32 offset = m_patch.CopyIntoDataFile(*m_container.Device(), start, qint32(end - start));
        if (offset == 0) return 0;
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

    void Counted(qint32 lastBlock, qint64 blocks)
    {
        ForEachProgressDue(m_counted, blocks,
                           [&](qint64) { ReportProgress(lastBlock, FileTypes[m_fileId].MaxBlock); });
        m_counted += blocks;
    }

    Patch& m_patch;
    cMYP& m_container;
    quint8 m_fileId;
    mGameFolder::EntryNames m_names;
    qint64 m_counted = 0;
    QByteArray m_buffer;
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

template <class Open>
Status LoadKind(Patch& patch, quint8 FileID, qint32 BlockFrom, qint32 BlockTo, const QString& shownName,
                Open open)
{
    if (!HasContainer(FileID))
        return Status::Failed(Proc(),
                              QStringLiteral("the game keeps no %1 in containers").arg(KindName(FileID)));
    cMYP container;
    if (open(container) != FileResult::Success) return Status::Failed(Proc(), container.ErrorString());
    int number = 0;
    const Status done = FailurePath(Proc(), [&] {
        RequireKind(container, FileID, shownName, number);
        ContainerImport import(patch, container, FileID, number);
        import.Walk(qMax(BlockFrom, 0), qMin(BlockTo, FileTypes[FileID].MaxBlock));
        patch.FlushStore();
    });
    container.cClose();
    patch.Recount(FileID, FileID);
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
    return LoadKind(patch, FileID, BlockFrom, BlockTo, QFileInfo(fileName).fileName(),
                    [&](cMYP& container) { return container.cOpen(fileName); });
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
