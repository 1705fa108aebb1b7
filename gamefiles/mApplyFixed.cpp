/*
 * Overwrites blocks at computed offsets in a single file, working from a list of changes. Check
 * opens the file, tests each block against its slot and fills m_changes; Prepare and Write both
 * run from that list, so Check has to come first, and only once. Prepare hands the old bytes to
 * the restore point before Write replaces them. Write changes the opened file itself in place, or
 * else a temporary copy that is synced and then renamed.
 */
#include "gamefiles/mApplyFixed.h"
#include "core/Patch.h"
#include "gamefiles/mHues.h"
#include "gamefiles/mMuls.h"
#include "gamefiles/mRestorePoints.h"
#include "support/BufferedWriter.h"
#include "support/Failure.h"

#include <QDir>
#include <cstring>
#include <vector>

namespace mApplyFixed
{

namespace
{

using mApplyFiles::Place;

// animdata.mul: groups of a 4-byte header and 8 entries of 68 bytes.
constexpr qint32 kAnimdataGroupSize = 4 + 8 * 68;

// Where block b of the kind lies in its file and how large it is there.
struct Slot {
    qint64 position;
    qint32 size;
};

// The block number is widened to 64 bits before the product, so large offsets do not overflow. An
// animdata group takes 4 + 8 * 68 = 548 bytes, so block 3 starts at 1644.
Slot SlotOf(int fileId, qint32 block)
{
    switch (fileId) {
    case FileId::Tiledata:
        if (block < mMuls::kTiledataGroupsPerPart)
            return {qint64(block) * mMuls::kLandGroupSize, mMuls::kLandGroupSize};
        // Static groups are numbered on from the land groups: block kTiledataGroupsPerPart is
        // static group 0 and lies right at kStaticPartStart.
        return {mMuls::kStaticPartStart +
                    qint64(block - mMuls::kTiledataGroupsPerPart) * mMuls::kStaticGroupSize,
                mMuls::kStaticGroupSize};
    case FileId::Hues:
        return {qint64(block) * mHues::kGroupSize, mHues::kGroupSize};
    case FileId::Animdata:
        return {qint64(block) * kAnimdataGroupSize, kAnimdataGroupSize};
    default:
        return {qint64(block) * FileTypes[size_t(fileId)].BlockSize, FileTypes[size_t(fileId)].BlockSize};
    }
}

// One block to write: its place and the bytes it takes there.
struct Change {
    qint32 block;
    // Kept from Check, so that Prepare and Write use the very position that was tested against the
    // file's size.
    Slot slot;
};

class FixedWriter : public mApplyFiles::FileWriter
{
  public:
    FixedWriter(Patch& patch, int fileId, const QString& mulName, const Place& place)
        : m_patch(patch), m_fileId(fileId), m_mulName(mulName), m_place(place)
    {
    }

    void Check() override
    {
        m_mul.setFileName(QDir(m_place.gameFolder).filePath(m_mulName));
        if (m_place.InPlace())
            mApplyFiles::OpenForUpdate(m_mul);
        else if (!m_mul.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            Fail(QStringLiteral("cannot read %1: %2").arg(Shown(), m_mul.errorString()));
        // SlotOf's tiledata offsets hold for this layout only; in another one the blocks would
        // land across group borders.
        if (m_fileId == FileId::Tiledata && !mMuls::FitsOlderTiledataLayout(m_mul.size()))
            Fail(QStringLiteral(
                     "%1 does not have the layout of the patch's tiledata blocks (512 land groups of "
                     "%2 bytes, then static groups of %3 bytes)")
                     .arg(Shown())
                     .arg(mMuls::kLandGroupSize)
                     .arg(mMuls::kStaticGroupSize));
        m_patch.ForEachPresent(m_fileId, 0, INT32_MAX, [&](qint32 block, const BlockEntry& entry) {
            const Slot slot = SlotOf(m_fileId, block);
            const QString key =
                QStringLiteral("%1 block 0x%2").arg(FileTypes[size_t(m_fileId)].Name).arg(block, 0, 16);
            if (!entry.HasData())
                Fail(QStringLiteral("%1 has no data, and a block of %2 cannot be taken out")
                         .arg(key, Shown()));
            // A hues block may also have kBlockSize, the size of verdata's form, which FileForm
            // converts when it is written.
            if (entry.Size != slot.size && !(m_fileId == FileId::Hues && entry.Size == mHues::kBlockSize))
                Fail(QStringLiteral("%1 holds %2 bytes; the blocks of %3 hold %4")
                         .arg(key)
                         .arg(entry.Size)
                         .arg(Shown())
                         .arg(slot.size));
            // A block that ends exactly at the file's end still fits. An animdata file of 1644
            // bytes takes blocks 0 to 2; block 3 would end at 2192.
            if (slot.position + slot.size > m_mul.size())
                Fail(QStringLiteral("%1 lies past the end of %2").arg(key, Shown()));
            m_changes.push_back({block, slot});
        });
    }

    void Prepare(mRestorePoints::RestorePoint& point) override
    {
        // Names the file first, because the KeepBytesAt calls that follow give only a position and
        // bytes.
        point.KeepBytes(m_mulName);
        QByteArray old;
        for (const Change& change : m_changes) {
            ReadOld(m_mul, change.slot, old);
            point.KeepBytesAt(change.slot.position, old.constData(), old.size());
        }
    }

    void Write() override
    {
        QFile out;
        QFile* target = &m_mul;
        if (!m_place.InPlace()) {
            mApplyFiles::CreateTemporary(out, m_place.Target(m_mulName), m_mul.fileName());
            BufferedWriter copier;
            copier.Open(&out, 0);
            mApplyFiles::CopyWhole(m_mul, copier);
            // The copy must be complete in the file before WriteChanges, which writes to it
            // directly and reads hues groups back from it. Bytes still buffered would be missing
            // from those reads, or land on top of new blocks later.
            if (!copier.Flush()) mApplyFiles::WriteFailed(out, copier.ErrorString());
            target = &out;
        }
        WriteChanges(*target);
        mApplyFiles::SyncAndClose(*target);
        if (!m_place.InPlace()) mApplyFiles::PutInPlace(out.fileName(), m_place.Target(m_mulName));
    }

    QStringList Files() const override { return {m_mulName}; }
    qint64 Blocks() const override { return qint64(m_changes.size()); }

  private:
    QString Shown() const { return QDir::toNativeSeparators(m_mul.fileName()); }

    // Gives the whole slot or fails; a short read counts as a failure. It moves the file's
    // position, which does no harm to the writes because WriteAt seeks for itself.
    void ReadOld(QFile& file, const Slot& slot, QByteArray& bytes) const
    {
        bytes.resize(slot.size);
        if (!file.seek(slot.position) || file.read(bytes.data(), slot.size) != slot.size)
            Fail(QStringLiteral("cannot read %1: %2").arg(Shown(), file.errorString()));
    }

    // The bytes of the block as the file holds it: a hues block of the
    // patch is in verdata's form, whose slots give back the group's entries
    // (the group's header stays the file's).
    void FileForm(const Change& change, QFile& file, const char* bytes, qint32 size, QByteArray& out) const
    {
        if (m_fileId == FileId::Hues && size == mHues::kBlockSize) {
            ReadOld(file, change.slot, out);
            // Source and destination advance by different steps: hue 2 goes from kHeaderSize + 2 *
            // kSlotSize to kHeaderSize + 2 * kEntrySize. Whatever a slot holds beyond kEntrySize
            // is left out.
            for (int hue = 0; hue < mHues::kHuesPerGroup; ++hue)
                std::memcpy(out.data() + mHues::kHeaderSize + hue * mHues::kEntrySize,
                            bytes + mHues::kHeaderSize + hue * mHues::kSlotSize, mHues::kEntrySize);
            return;
        }
        // No copy is made here: out points into the caller's bytes and is valid only as long as
        // they are, so WriteChanges appends it to the run before viewing the next block.
        out = QByteArray::fromRawData(bytes, size);
    }

    // Blocks that follow each other in the file are written in one piece.
    void WriteChanges(QFile& file)
    {
        QByteArray run, spill, block;
        qint64 runStart = -1;
        const auto flush = [&] {
            if (run.isEmpty()) return;
            mApplyFiles::WriteAt(file, runStart, run.constData(), run.size());
            run.clear();
            mApplyFiles::Reached(QStringLiteral("overwriting ") + m_mulName);
        };
        for (const Change& change : m_changes) {
            const BlockEntry& entry = m_patch.Entry(m_fileId, change.block);
            const char* bytes = m_patch.ViewBlock(m_fileId, change.block, spill);
            FileForm(change, file, bytes, entry.Size, block);
            // A run starting at 548 with 1096 bytes in it is continued only by a block at 1644.
            // The first block never matches, since runStart is -1 and the run empty; flush then
            // does nothing and the run starts there. Size is tested before the append, so a run
            // may pass kBufferSize by part of a block.
            if (runStart + run.size() != change.slot.position || run.size() >= BufferedWriter::kBufferSize) {
                flush();
                runStart = change.slot.position;
            }
            run.append(block.constData(), block.size());
        }
        // No further block follows to trigger the write of the last run.
        flush();
    }

    // Held by reference: the patch must outlive the writer and keep its blocks unchanged after
    // Check, as Write fetches sizes and bytes from it again.
    Patch& m_patch;
    int m_fileId;
    QString m_mulName;
    Place m_place;
    // Open from Check until Write is done with it; read-only when it merely serves as the source
    // of a copy.
    QFile m_mul;
    std::vector<Change> m_changes;
};

} // namespace

std::unique_ptr<mApplyFiles::FileWriter> Writer(Patch& patch, int fileId, const QString& mulName,
                                                const mApplyFiles::Place& place)
{
    return std::make_unique<FixedWriter>(patch, fileId, mulName, place);
}

} // namespace mApplyFixed
