#include "gamefiles/mApplyContainer.h"
#include "core/Patch.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mMultiCollection.h"
#include "gamefiles/mRestorePoints.h"
#include "support/BufferedWriter.h"
#include "support/Failure.h"
#include "support/KernelCopy.h"
#include "support/LittleEndian.h"
#include "support/ReadAhead.h"
#include "support/WritableMemory.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <set>
#include <vector>
#include <zlib.h>

namespace mApplyContainer
{

namespace
{

using mApplyFiles::Place;

constexpr qint64 kFirstTableField = 12;
constexpr qint64 kCapacityField = 20;
constexpr qint64 kTotalField = 24;
constexpr qint32 kCapacity = 100;
constexpr qint64 kTableSize = cMYP::kTableHeadSize + kCapacity * cMYP::kEntrySize;
// The old file's kept bytes are read this much at a time.
constexpr qint64 kReadWindow = 1 << 20;

constexpr qint32 kMapBlocksPerEntry = mGameFolder::kMapBlocksPerEntry;
constexpr qint32 kMapBlockSize = 196;
// Gump entries begin with the gump's width and height.
constexpr qint32 kGumpHeadSize = 8;

// An entry's fields as the new table has them; Bytes() is what the file
// holds of it: its header and its data (a plain entry's data is as long as
// the larger of its two sizes says, since readers differ in which they take).
struct Entry {
    qint64 offset = 0;
    quint32 headerLength = 0;
    quint32 storedSize = 0;
    quint32 size = 0;
    quint64 hash = 0;
    quint32 dataHash = 0;
    quint16 compression = 0;

    qint64 Bytes() const
    {
        return qint64(headerLength) + (compression == cMYP::Plain ? qMax(storedSize, size) : storedSize);
    }
};

Entry FromContainer(const cMYP::Entry& entry)
{
    return {entry.offset,   entry.headerLength, entry.storedSize, entry.decompressedSize,
            entry.nameHash, entry.dataHash,     entry.compression};
}

void PutEntry(char* p, const Entry& entry)
{
    le::PutU64(p, quint64(entry.offset));
    le::PutU32(p + 8, entry.headerLength);
    le::PutU32(p + 12, entry.storedSize);
    le::PutU32(p + 16, entry.size);
    le::PutU64(p + 20, entry.hash);
    le::PutU32(p + 28, entry.dataHash);
    le::PutU16(p + 32, entry.compression);
}

QByteArray EntryName(int fileId, qint64 id)
{
    return mGameFolder::EntryName(fileId, qint32(id));
}

// One entry of the new container: an old one kept as it is, or a new one
// made from the patch (bytes filled while writing).
struct Slot {
    qint64 id = -1; // -1: a name of no block, kept behind the others
    Entry entry;    // the old entry, or the new one's fields
    bool kept = true;
    qint64 order = 0; // the old entry's place in the old tables, where there is one
    QByteArray made;  // a multi's bytes as stored, made while planning
};

// A list of tens of thousands of entries is filled at once: its pages are
// made ready in one call rather than one fault each.
template <class T>
void ReserveWritable(std::vector<T>& list, size_t size)
{
    list.reserve(size);
    WritableMemory::Prepare(list.data(), size * sizeof(T));
}

QByteArray Deflated(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        Fail(QStringLiteral("zlib could not compress %1 bytes").arg(data.size()));
    out.resize(qsizetype(size));
    return out;
}

class ContainerWriter : public mApplyFiles::FileWriter
{
  public:
    ContainerWriter(Patch& patch, int fileId, const QString& name, const Place& place)
        : m_patch(patch), m_fileId(fileId), m_name(name), m_place(place)
    {
    }

    void Check() override
    {
        m_old.setFileName(QDir(m_place.gameFolder).filePath(m_name));
        if (!m_old.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            Fail(QStringLiteral("cannot read %1: %2").arg(Shown(), m_old.errorString()));
        // Asked once: an unbuffered file asks the system at every size().
        m_oldSize = m_old.size();
        if (m_place.InPlace()) {
            // The rename replaces the file; the folder must take new names.
            const QString folder = QFileInfo(m_place.Target(m_name)).absolutePath();
            if (!QFileInfo(m_old.fileName()).isWritable())
                Fail(QStringLiteral("cannot open %1 for writing: %2")
                         .arg(Shown(), QStringLiteral("Permission denied")));
            if (!QFileInfo(folder).isWritable())
                Fail(QStringLiteral("cannot make new files in %1, where the new %2 is written before it "
                                    "replaces the old one: Permission denied")
                         .arg(QDir::toNativeSeparators(folder), m_name));
        }
        ReadTables();
        PlanSlots();
        m_container.cClose();
    }

    void Prepare(mRestorePoints::RestorePoint& point) override
    {
        point.KeepFile(m_name, m_place.TemporaryName(m_name));
    }

    void Write() override
    {
        const QString target = m_place.Target(m_name);
        QFile fresh;
        mApplyFiles::CreateTemporary(fresh, target, m_old.fileName());
        Lay();
        KernelCopy::ReserveBlocks(fresh, 0, m_size);
        BufferedWriter writer;
        writer.Open(&fresh, 0);
        writer.WriteBehind();
        m_reader.Open(&m_old);
        WriteHeader(writer, fresh);
        for (size_t first = 0; first < m_slots.size(); first += kCapacity)
            WriteBlock(writer, fresh, first);
        if (m_slots.empty()) WriteBlock(writer, fresh, 0);
        mApplyFiles::FlushAndLeave(writer, fresh);
        m_reader.Close();
        mApplyFiles::SyncAndClose(fresh);
        mApplyFiles::Reached(QStringLiteral("written ") + m_name);
        m_old.close();
        mApplyFiles::PutInPlace(fresh.fileName(), target);
    }

    QStringList Files() const override { return {m_name}; }
    mGameVerify::KnownEntries Known() const override
    {
        mGameVerify::KnownEntries known{m_name, {}, {}};
        known.hashes.reserve(m_slots.size());
        known.ids.reserve(m_slots.size());
        for (const Slot& slot : m_slots) {
            known.hashes.push_back(slot.entry.hash);
            known.ids.push_back(qint32(slot.id));
        }
        return known;
    }
    qint64 Blocks() const override { return m_blocks; }
    QStringList Notes() const override
    {
        if (m_clilocsGone.empty()) return {};
        constexpr size_t kShown = 10;
        QStringList ids;
        for (size_t i = 0; i < qMin(kShown, m_clilocsGone.size()); ++i)
            ids << QStringLiteral("0x%1").arg(m_clilocsGone[i], 0, 16);
        if (m_clilocsGone.size() > kShown) ids << QStringLiteral("...");
        const QString multis = m_clilocsGone.size() == 1 ? QStringLiteral("1 multi")
                                                          : QStringLiteral("%1 multis").arg(m_clilocsGone.size());
        return {QStringLiteral("%1: pieces that carried cliloc numbers are gone, moved or changed in %2 (%3); "
                               "their numbers are not kept, since the patch's rows carry none")
                    .arg(m_name, multis, ids.join(QStringLiteral(", ")))};
    }

  private:
    QString Shown() const { return QDir::toNativeSeparators(m_old.fileName()); }
    [[noreturn]] void Damaged(const QString& what) const
    {
        Fail(QStringLiteral("%1 is damaged: %2").arg(Shown(), what));
    }

    QByteArray ReadAt(qint64 position, qint64 size)
    {
        if (position < 0 || size < 0 || position + size > m_oldSize)
            Damaged(QStringLiteral("it ends early"));
        QByteArray bytes(size, Qt::Uninitialized);
        if (!m_old.seek(position) || m_old.read(bytes.data(), size) != size)
            Fail(QStringLiteral("cannot read %1: %2").arg(Shown(), m_old.errorString()));
        return bytes;
    }

    // The old tables through our reader, which refuses damaged ones; the
    // bytes before the first table (the header and any padding) stay.
    void ReadTables()
    {
        if (m_container.cOpen(&m_old) != FileResult::Success) Damaged(m_container.ErrorString());
        ReserveWritable(m_oldEntries, m_container.Entries().size());
        for (const cMYP::Entry& entry : m_container.Entries()) {
            m_oldEntries.push_back(FromContainer(entry));
            if (m_oldEntries.back().offset + m_oldEntries.back().Bytes() > m_oldSize)
                Damaged(QStringLiteral("an entry's data lies past its end"));
        }
        m_header = ReadAt(0, m_container.FileHeader().firstTable);
    }

    // The ids an old entry's name is looked for among.
    qint64 MostIds() const
    {
        return std::max<qint64>({qint64(m_oldEntries.size()) + 0x4000, 0x14000,
                                 qint64(FileTypes[size_t(m_fileId)].MaxBlock) + 1});
    }

    // Which block each old entry holds, by the names the clients hash.
    std::vector<qint32> OldIds() const
    {
        std::vector<quint64> hashes;
        hashes.reserve(m_oldEntries.size());
        for (const Entry& entry : m_oldEntries)
            hashes.push_back(entry.hash);
        return mGameFolder::IdsOfEntries(m_fileId, hashes, qint32(MostIds()));
    }

    // The entry ids the patch changes: a block's own, or a map block's entry.
    std::set<qint64> ChangedIds() const
    {
        std::set<qint64> ids;
        m_patch.ForEachPresent(m_fileId, 0, INT32_MAX, [&](qint32 block, const BlockEntry&) {
            ids.insert(m_fileId == FileId::Map ? block / kMapBlocksPerEntry : block);
        });
        return ids;
    }

    // The new entries in their order: those of blocks by rising block, each
    // the old one or the patch's where it changes the block, then those of
    // no block in their old order. Walked by id, as the ids are dense: no
    // sort.
    void PlanSlots()
    {
        const std::vector<qint32> ids = OldIds();
        const std::set<qint64> changed = ChangedIds();
        const qint64 idEnd = std::max(MostIds(), changed.empty() ? 0 : *changed.rbegin() + 1);
        std::vector<qint64> oldOfId(size_t(idEnd), -1);
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] >= 0) oldOfId[size_t(ids[i])] = qint64(i);
        ReserveWritable(m_slots, m_oldEntries.size() + changed.size());
        auto next = changed.begin();
        for (qint64 id = 0; id < idEnd; ++id) {
            const qint64 old = oldOfId[size_t(id)];
            if (next != changed.end() && *next == id) {
                ++next;
                AddChanged(id, old);
            } else if (old >= 0) {
                m_slots.push_back(KeptSlot(old, id));
            }
        }
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] < 0) m_slots.push_back(KeptSlot(qint64(i), -1));
    }

    Slot KeptSlot(qint64 old, qint64 id) const
    {
        Slot slot;
        slot.id = id;
        slot.entry = m_oldEntries[size_t(old)];
        slot.order = old;
        return slot;
    }

    // The entry of a block the patch changes, old the block's old entry
    // (-1: none). A block without data leaves its entry out.
    void AddChanged(qint64 id, qint64 old)
    {
        if (m_fileId == FileId::Map) {
            if (old < 0)
                Fail(QStringLiteral("%1 has no entry for map blocks 0x%2-0x%3; a map container holds no more "
                                    "entries than its map has")
                         .arg(Shown())
                         .arg(id * kMapBlocksPerEntry, 0, 16)
                         .arg((id + 1) * kMapBlocksPerEntry - 1, 0, 16));
            Slot slot = KeptSlot(old, id);
            if (slot.entry.compression != 0)
                Fail(
                    QStringLiteral("%1 stores map blocks 0x%2-0x%3 compressed, which the clients do not read")
                        .arg(Shown())
                        .arg(id * kMapBlocksPerEntry, 0, 16)
                        .arg((id + 1) * kMapBlocksPerEntry - 1, 0, 16));
            m_patch.ForEachPresent(m_fileId, qint32(id * kMapBlocksPerEntry),
                                   qint32((id + 1) * kMapBlocksPerEntry - 1),
                                   [&](qint32 block, const BlockEntry& entry) {
                                       RequireMapBlock(slot, block, entry);
                                       ++m_blocks;
                                   });
            slot.kept = false;
            slot.entry.headerLength = 0;
            m_slots.push_back(std::move(slot));
            return;
        }
        const BlockEntry& block = m_patch.Entry(m_fileId, qint32(id));
        ++m_blocks;
        if (!block.HasData()) return;
        Slot fresh;
        fresh.id = id;
        fresh.kept = false;
        fresh.entry.hash = cMYP::NameHash(EntryName(m_fileId, id));
        fresh.entry.storedSize = fresh.entry.size =
            quint32(block.Size + (m_fileId == FileId::Gumps ? kGumpHeadSize : 0));
        if (m_fileId == FileId::Multis && !MakeMulti(fresh, old))
            m_slots.push_back(KeptSlot(old, id));
        else
            m_slots.push_back(std::move(fresh));
    }

    // A multi's entry is made while planning, since its stored size is known
    // once it is compressed; false where the old entry holds the patch's
    // rows already, compressed as the clients read it, and stays as it is.
    // A damaged old entry is replaced with nothing taken from it. existing:
    // the old entry's place in the old tables, -1 where there is none.
    bool MakeMulti(Slot& fresh, qint64 existing)
    {
        const qint32 id = qint32(fresh.id);
        const BlockEntry& block = m_patch.Entry(m_fileId, id);
        if (block.Size % mMultiCollection::kRowSize != 0)
            Fail(QStringLiteral("Multi 0x%1 holds %2 bytes, no whole number of rows of %3")
                     .arg(id, 0, 16)
                     .arg(block.Size)
                     .arg(mMultiCollection::kRowSize));
        QByteArray spill;
        const QByteArray rows(m_patch.ViewBlock(m_fileId, id, spill), block.Size);
        QByteArray old;
        if (existing >= 0) {
            const cMYP::Entry& entry = m_container.Entries()[size_t(existing)];
            bool same = false;
            const Status read = FailureStatus(QStringLiteral("mApplyContainer.MakeMulti"), [&] {
                qint64 size = 0;
                const char* data = m_container.Data(entry, size, m_buffer);
                old = QByteArray(data, size);
                same = entry.compression == cMYP::Zlib && mMultiCollection::RowsOf(old, id) == rows;
            });
            if (same) return false;
            if (!read) old.clear();
        }
        const mMultiCollection::Entry made = mMultiCollection::EntryOf(id, rows, old);
        if (made.clilocPiecesGone > 0) m_clilocsGone.push_back(id);
        fresh.made = Deflated(made.data);
        fresh.entry.size = quint32(made.data.size());
        fresh.entry.storedSize = quint32(fresh.made.size());
        fresh.entry.compression = cMYP::Zlib;
        return true;
    }

    void RequireMapBlock(const Slot& slot, qint32 block, const BlockEntry& entry) const
    {
        const QString key = QStringLiteral("Map block 0x%1").arg(block, 0, 16);
        if (!entry.HasData())
            Fail(QStringLiteral("%1 has no data, and a block of %2 cannot be taken out").arg(key, Shown()));
        if (entry.Size != kMapBlockSize)
            Fail(QStringLiteral("%1 holds %2 bytes; map blocks hold %3")
                     .arg(key)
                     .arg(entry.Size)
                     .arg(kMapBlockSize));
        if (qint64(block % kMapBlocksPerEntry + 1) * kMapBlockSize > slot.entry.storedSize)
            Fail(QStringLiteral("%1 lies past the end of its entry in %2").arg(key, Shown()));
    }

    // Where every table and every entry's bytes go.
    void Lay()
    {
        m_tables.clear();
        qint64 position = m_header.size();
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (i % kCapacity == 0) {
                m_tables.push_back(position);
                position += kTableSize;
            }
            m_slots[i].entry.offset = position;
            position += m_slots[i].entry.Bytes();
        }
        if (m_tables.empty()) {
            m_tables.push_back(position);
            position += kTableSize;
        }
        m_size = position;
    }

    static void Append(BufferedWriter& writer, QFile& fresh, const char* bytes, qint64 size)
    {
        const BufferedWriter::Piece piece{bytes, size};
        if (!writer.AppendPieces(&piece, 1)) mApplyFiles::WriteFailed(fresh, writer.ErrorString());
    }

    void WriteHeader(BufferedWriter& writer, QFile& fresh)
    {
        QByteArray header = m_header;
        le::PutU64(header.data() + kFirstTableField, quint64(m_tables.front()));
        le::PutU32(header.data() + kCapacityField, kCapacity);
        le::PutU32(header.data() + kTotalField, quint32(m_slots.size()));
        Append(writer, fresh, header.constData(), header.size());
    }

    // One table block: its table, then its entries' bytes, the kept ones
    // copied in runs where they lay one after the other in the old file.
    // Lay put everything one after the other, so each lands where the
    // writer is.
    void WriteBlock(BufferedWriter& writer, QFile& fresh, size_t first)
    {
        const size_t end = qMin(m_slots.size(), first + size_t(kCapacity));
        const size_t block = first / size_t(kCapacity);
        // New entries are made first: their data hashes belong in the table.
        std::vector<QByteArray> made(end - first);
        for (size_t i = first; i < end; ++i)
            if (!m_slots[i].kept) made[i - first] = MakeEntry(m_slots[i]);
        QByteArray table(kTableSize, '\0');
        le::PutU32(table.data(), quint32(end - first));
        le::PutU64(table.data() + 4, block + 1 < m_tables.size() ? quint64(m_tables[block + 1]) : 0);
        for (size_t i = first; i < end; ++i)
            PutEntry(table.data() + cMYP::kTableHeadSize + qint64(i - first) * cMYP::kEntrySize,
                     m_slots[i].entry);
        Append(writer, fresh, table.constData(), table.size());
        for (size_t i = first; i < end;) {
            if (!m_slots[i].kept) {
                Append(writer, fresh, made[i - first].constData(), made[i - first].size());
                ++i;
                continue;
            }
            size_t last = i;
            while (last + 1 < end && m_slots[last + 1].kept &&
                   m_oldEntries[Index(last + 1)].offset ==
                       m_oldEntries[Index(last)].offset + m_slots[last].entry.Bytes())
                ++last;
            const qint64 size =
                m_slots[last].entry.offset + m_slots[last].entry.Bytes() - m_slots[i].entry.offset;
            CopyRun(writer, fresh, m_oldEntries[Index(i)].offset, size);
            i = last + 1;
        }
    }

    size_t Index(size_t slot) const { return size_t(m_slots[slot].order); }

    // By the writer's own copy where the run keeps its place in a page,
    // which the system copies whole; a run that moved by part of a page
    // (behind an entry that changed size) through the read window.
    void CopyRun(BufferedWriter& writer, QFile& fresh, qint64 from, qint64 size)
    {
        const bool samePlaceInPage = (from - writer.End()) % BufferedWriter::kCopyAlignment == 0;
        if (samePlaceInPage && size >= KernelCopy::kLeastWorthCopying &&
            writer.AppendCopy(m_old, from, size) >= 0)
            return;
        if (writer.Failed()) mApplyFiles::WriteFailed(fresh, writer.ErrorString());
        for (qint64 done = 0; done < size;) {
            const qint64 part = qMin(kReadWindow, size - done);
            const char* bytes = m_reader.View(from + done, part, m_spill);
            if (!bytes && !m_reader.Holds(from + done, part)) Damaged(QStringLiteral("it ends early"));
            if (!bytes) Fail(QStringLiteral("cannot read %1: %2").arg(Shown(), m_reader.ErrorString()));
            Append(writer, fresh, bytes, part);
            done += part;
        }
    }

    // The bytes of a new entry; its Adler-32 goes into its fields.
    QByteArray MakeEntry(Slot& slot)
    {
        QByteArray bytes;
        QByteArray spill;
        if (m_fileId == FileId::Map) {
            const Entry& old = m_oldEntries[Index(SlotIndex(slot))];
            bytes = ReadAt(old.offset + old.headerLength, old.Bytes() - old.headerLength);
            const qint32 firstBlock = qint32(slot.id * kMapBlocksPerEntry);
            m_patch.ForEachPresent(m_fileId, firstBlock, firstBlock + kMapBlocksPerEntry - 1,
                                   [&](qint32 block, const BlockEntry&) {
                                       const char* data = m_patch.ViewBlock(m_fileId, block, spill);
                                       std::copy(data, data + kMapBlockSize,
                                                 bytes.data() + qint64(block - firstBlock) * kMapBlockSize);
                                   });
            slot.entry.headerLength = 0;
            slot.entry.storedSize = slot.entry.size = quint32(bytes.size());
            slot.entry.compression = 0;
        } else if (m_fileId == FileId::Multis) {
            bytes = std::move(slot.made);
        } else {
            const BlockEntry& block = m_patch.Entry(m_fileId, qint32(slot.id));
            if (m_fileId == FileId::Gumps) {
                le::AppendI32(bytes, qint32(quint32(block.Extra) >> 16));
                le::AppendI32(bytes, qint32(quint32(block.Extra) & 0xFFFF));
            }
            const char* data = m_patch.ViewBlock(m_fileId, qint32(slot.id), spill);
            bytes.append(data, block.Size);
        }
        slot.entry.dataHash = quint32(adler32(
            adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
        return bytes;
    }

    size_t SlotIndex(const Slot& slot) const { return size_t(&slot - m_slots.data()); }

    Patch& m_patch;
    int m_fileId;
    QString m_name;
    Place m_place;
    QFile m_old;
    ReadAhead m_reader{kReadWindow}; // the old file's kept bytes, while writing
    qint64 m_oldSize = 0;
    QByteArray m_header; // the old file up to its first table
    cMYP m_container; // the old file's tables, while planning
    QByteArray m_buffer;
    QByteArray m_spill; // kept bytes the read window cannot serve
    std::vector<qint32> m_clilocsGone; // multis that lost cliloc numbers
    std::vector<Entry> m_oldEntries;
    std::vector<Slot> m_slots;
    std::vector<qint64> m_tables;
    qint64 m_size = 0; // of the new file, once laid out
    qint64 m_blocks = 0;
};

} // namespace

std::unique_ptr<mApplyFiles::FileWriter> Writer(Patch& patch, int fileId, const QString& containerName,
                                                const mApplyFiles::Place& place)
{
    return std::make_unique<ContainerWriter>(patch, fileId, containerName, place);
}

} // namespace mApplyContainer
