#pragma once
// One patch: the block tables of the 256 FileIDs, the data file that holds
// the blocks' bytes, the kinds' put-in-verdata flags and the radar colours
// its pictures are drawn in. The window program keeps one current patch and
// the command line one per command; loaders, savers, pictures, models and
// commands are handed the patch they work on.
//
// Bulk changes announce themselves: every kind a store or delete touched is
// named once by kindChanged when the change is announced (Recount does so
// for its kinds, AnnounceChanges for all), and reset() follows a patch that
// was emptied or replaced as a whole.

#include "core/BlockStore.h"
#include "core/DataFile.h"
#include "support/Status.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>

// radarcol.mul: 16-bit game colours, entry i at byte 2 * i; entries
// 0x0000..0x3FFF colour land tiles, 0x4000 + n static item n. Held as
// display colours 0x00BBGGRR.
constexpr int kRadarColorCount = 65536;
using RadarColorTable = std::array<quint32, kRadarColorCount>;

class Patch : public QObject
{
    Q_OBJECT
  public:
    // Where data files are made: the system's temporary folder unless a
    // folder is given.
    explicit Patch(const QString& dataFileFolder = QString(), QObject* parent = nullptr);
    ~Patch() override;
    Patch(const Patch&) = delete;
    Patch& operator=(const Patch&) = delete;
    const QString& DataFileFolder() const { return m_dataFileFolder; }

    // A new, empty patch: fresh tables, the flags of the kind table, black
    // radar colours and a new data file under a new name. Not ok when the
    // data file cannot be made; the patch can then hold no block with data.
    Status InitPatch();
    // How the data file that a patch lets go of is deleted: at once, or by
    // a thread of its own (freeing the disk's cache of a large file takes the
    // system tens of milliseconds), which mPatch::FinishDataFileRemovals
    // waits for.
    enum class Removal { Now, Behind };
    // Closes and deletes the data file.
    void ReleasePatch(Removal removal = Removal::Now);
    // Takes over everything other holds (other is left empty) and announces
    // reset: the window loads a file into a second patch and switches to it
    // only when it loaded, and lets the old data file go behind.
    void Adopt(Patch& other, Removal removal = Removal::Now);

    // Empties the store: every Offset -1, every Count 0. A kind's table of
    // MaxBlock + 1 entries comes with its first block, so a new patch costs
    // neither memory nor time; until then Patches[fileId].Blocks is empty
    // and every slot of the kind reads as empty. Emptying keeps the tables
    // and walks only those written to.
    void CreatePatchStructures();

    // The kinds whose MaxBlock is above 0 have a table.
    bool HasBlockTable(int fileId) const
    {
        return fileId >= 0 && fileId < kFileIdCount && FileTypes[size_t(fileId)].MaxBlock > 0;
    }
    // fileId has a table and block lies in 0..MaxBlock.
    bool IsStorable(int fileId, qint32 block) const
    {
        return HasBlockTable(fileId) && block >= 0 && block <= FileTypes[size_t(fileId)].MaxBlock;
    }
    // The entry of a storable key; throws Failure for any other. Inline for
    // a kind with its table: pictures ask for every block.
    const BlockEntry& Entry(int fileId, qint32 block) const
    {
        if (fileId >= 0 && fileId < kFileIdCount) {
            const BlockTable& blocks = Patches[size_t(fileId)].Blocks;
            if (block >= 0 && size_t(block) < blocks.size()) return blocks[size_t(block)];
        }
        return EntryWithoutTable(fileId, block);
    }

    // The four conventions every loader, saver and command follows. Storing
    // and reading fail (throw Failure) for a key without a slot and when the
    // data file cannot be written or read; then no entry points at
    // unwritten bytes.

    // Size < 1 stores a present block without data; otherwise size bytes of
    // data are appended to the data file. A stored key is simply overwritten.
    void StoreBlock(int fileId, qint32 block, qint32 extra, const char* data, qint32 size);
    // Bulk loads move the bytes of many blocks that lie one after the other
    // in their file in one piece, by the system's calls (KernelCopy), and
    // then fill the entries; where the system cannot, they store block by
    // block.
    //
    // Whether size more bytes fit into the data file.
    bool DataFileHasRoomFor(qint64 size) const { return DataFileHandle && DataFileHandle->HasRoomFor(size); }
    // Appends size bytes (with room) of source from position on; the 1-based
    // position of the first, or 0 where the system cannot copy them (nothing
    // appended).
    qint32 CopyIntoDataFile(QIODevice& source, qint64 position, qint32 size);
    // Appends the pieces, total bytes with room, one after the other; the
    // 1-based position of the first byte.
    qint32 AppendPiecesToDataFile(const BufferedWriter::Piece* pieces, qint64 count, qint64 total);
    // As StoreBlock for a block whose size bytes were appended at offset (as
    // CopyIntoDataFile returned it, plus where the block's bytes begin after
    // the first); size < 1 stores a present block without data.
    void StoreAppended(int fileId, qint32 block, qint32 extra, qint32 offset, qint32 size)
    {
        if (size > 0 && !AppendedHolds(offset, size)) NotAppended(offset, size);
        BlockEntry& entry = Slot(fileId, block);
        m_present[size_t(fileId)] += !entry.IsPresent();
        entry.Size = size;
        entry.Extra = extra;
        entry.Offset = size < 1 ? 0 : offset;
        MarkChanged(fileId);
        ++m_storedBlocks;
    }
    // count entries of blocks firstBlock..lastBlock of fileId are about to
    // be stored. Where they lie densely enough to touch most of the table's
    // memory there (an entry for every page of it or more), that memory is
    // made writable at once: a large load then spares two page faults for
    // every page of its tables.
    void ExpectStores(int fileId, qint32 firstBlock, qint32 lastBlock, qint64 count);
    // The data file with every byte on disk, for copying size bytes from
    // 1-based offset on out of it; null where it does not hold them.
    QIODevice* DataFileHolding(qint32 offset, qint64 size);
    // Blocks firstBlock .. firstBlock + count - 1 of blockSize bytes each,
    // appended one after the other from offset on.
    void StoreRun(int fileId, qint32 firstBlock, qint32 blockSize, qint32 count, qint32 extra, qint32 offset);
    // How many blocks StoreBlock has stored into this object since it was
    // made: what an import brought in is the difference.
    qint64 StoredBlocks() const { return m_storedBlocks; }
    // True with the block's bytes in buffer when it has data; false otherwise.
    bool ReadBlock(int fileId, qint32 block, QByteArray& buffer);
    // As ReadBlock without a copy where the data file's read-ahead window
    // holds the bytes (DataFile::View): the block's bytes, valid until the
    // next read, or null when it has no data.
    const char* ViewBlock(int fileId, qint32 block, QByteArray& spill);
    // As ViewBlock, only the first qMin(size, Size) bytes: the pictures need
    // two bytes of each block.
    const char* ViewBlockHead(int fileId, qint32 block, qint32 size, QByteArray& spill);
    // Takes the block out and keeps Count in step.
    void DeleteBlock(int fileId, qint32 block);
    // Puts entry into the slot as it is (an empty one takes the block out):
    // for undo, whose entries point at bytes the data file still holds, as
    // it only grows. An entry whose data lies past the data file's end
    // (cut back after a failed write) leaves the slot empty instead. The
    // change is announced by the next Recount.
    void RestoreEntry(int fileId, qint32 block, const BlockEntry& entry);
    // Count of every named kind in fromId..toId = its present entries; the
    // changed kinds among them are announced.
    void Recount(int fromId = 0, int toId = kFileIdCount - 1);
    // Names every kind changed since the last announcement, once.
    void AnnounceChanges();
    // Grows with every change of the kind (and every reset), so that a view
    // can tell whether its listing is still current.
    quint64 Generation(int fileId) const { return m_generation[size_t(fileId)]; }

    // Puts buffered block bytes on disk; a bulk load calls it before it ends
    // so that a late write failure still fails that load.
    void FlushStore();

    // The number of present entries in the named kinds fromId..toId.
    qint64 PresentBlocks(int fromId = 0, int toId = kFileIdCount - 1) const;

    // Calls visit(block, entry) for each present block of first..last that
    // the kind's table has, in ascending order.
    template <class Visit> void ForEachPresent(int fileId, qint32 first, qint32 last, Visit visit) const
    {
        if (!HasBlockTable(fileId)) return;
        const BlockTable& blocks = Patches[size_t(fileId)].Blocks;
        const qint32 end = qMin(last, qint32(blocks.size()) - 1);
        for (qint32 block = qMax(first, 0); block <= end; ++block)
            if (blocks[size_t(block)].IsPresent()) visit(block, blocks[size_t(block)]);
    }

    std::array<PatchBlocks, kFileIdCount> Patches;
    QString DataFileName; // full path of the data file
    std::unique_ptr<DataFile> DataFileHandle;
    std::array<quint8, kFileIdCount> InVerdata{};
    RadarColorTable RadarColors{};

  signals:
    void kindChanged(int fileId);
    void reset();

  private:
    void MarkChanged(int fileId)
    {
        m_changed[size_t(fileId)] = true;
        ++m_generation[size_t(fileId)];
    }
    void NewGeneration();
    void DropUnwrittenEntries();
    template <class Operation> auto GuardDataFile(Operation operation);
    void RequireStorable(int fileId, qint32 block) const;
    const BlockEntry& EntryWithoutTable(int fileId, qint32 block) const;
    // Every store goes through here: the common case inline.
    BlockEntry& Slot(int fileId, qint32 block)
    {
        if (fileId >= 0 && fileId < kFileIdCount) {
            BlockTable& blocks = Patches[size_t(fileId)].Blocks;
            if (block >= 0 && size_t(block) < blocks.size()) {
                m_written[size_t(fileId)] = true;
                return blocks[size_t(block)];
            }
        }
        return NewSlot(fileId, block);
    }
    BlockEntry& NewSlot(int fileId, qint32 block);
    bool AppendedHolds(qint32 offset, qint64 size) const
    {
        return offset > 0 && DataFileHandle && offset - 1 + size <= DataFileHandle->Size();
    }
    [[noreturn]] void NotAppended(qint32 offset, qint64 size) const;
    // The data file; throws Failure for a patch without one.
    DataFile& OpenDataFile();

    QString m_dataFileFolder;
    qint64 m_storedBlocks = 0;
    // Plain flags, not a bitset: they are set on every store.
    std::array<bool, kFileIdCount> m_changed{};
    std::array<bool, kFileIdCount> m_written{}; // tables written since they were emptied
    // Present entries per kind, kept with every change, so that a recount
    // need not walk the tables.
    std::array<qint32, kFileIdCount> m_present{};
    std::array<quint64, kFileIdCount> m_generation{};
};

namespace mPatch
{

// Eight letters "a" to "y" and ".dat".
QString NewDataFileName();

// Waits until every data file let go of Behind is deleted; the program
// ends only after them (this runs again as it ends).
void FinishDataFileRemovals();

// Interrupted (Ctrl+C, a terminal closed, the session ending), the program
// still deletes the data files of its patches before it ends; a closed pipe
// or a file size limit makes a write fail instead of ending the program.
void RemoveDataFileOnTermination();

} // namespace mPatch
