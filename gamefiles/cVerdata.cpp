/*
 * Reads or writes a verdata file through one object that is in a single mode at a time: m_device
 * being set means open, and m_writing tells writing from reading. Opening cuts the header's count
 * to what the file can hold, after which entries are fetched by index and their data through a
 * second window. Creating first writes a full table of empty entries; the save calls then append
 * data and fill in the entries in memory, and closing writes the count and entries over the
 * reserved place. Open, create and close report failure by code and m_error, while failed reads
 * and writes in the load and save calls throw.
 */
#include "gamefiles/cVerdata.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"
#include "support/SyncToDisk.h"

#include <QFileInfo>

#include <cstring>

using namespace FileResult;

// Each open and create starts here and cClose ends here. The buffers let go of the device before
// m_file closes. m_error is deliberately not cleared, so a reason recorded before the call can
// still be read after it.
void cVerdata::Reset()
{
    m_table.Close();
    m_data.Close();
    m_output.Close();
    m_file.close();
    m_device = nullptr;
    m_headerCount = 0;
    m_count = 0;
    m_writing = false;
    m_reserved = 0;
    m_entries.clear();
}

qint32 cVerdata::Refuse(qint32 code, const QString& reason)
{
    m_error = reason.isEmpty() ? FileResultText(code) : reason;
    return code;
}

// Read-write access is tried first and read-only second, so a write-protected file can still be
// loaded.
qint32 cVerdata::cOpen(const QString& Filename)
{
    Reset();
    m_error.clear();
    if (!QFile::exists(Filename)) return Refuse(NoSuchFile);
    // A pipe would block the first read and a device never end.
    if (!QFileInfo(Filename).isFile()) return Refuse(CannotOpen, QStringLiteral("not a regular file"));
    m_file.setFileName(Filename);
    // Unbuffered: the read-ahead windows are the only buffers.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered) &&
        !m_file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return Refuse(CannotOpen, m_file.errorString());
    return StartReading(&m_file);
}

qint32 cVerdata::cOpen(QIODevice* device)
{
    Reset();
    m_error.clear();
    const QString unreadable = UnreadableReason(device);
    if (!unreadable.isEmpty()) return Refuse(CannotOpen, unreadable);
    return StartReading(device);
}

qint32 cVerdata::StartReading(QIODevice* device)
{
    m_device = device;
    // Two windows over one device, so that alternating between an entry and its data does not
    // throw away what was read ahead for the other.
    m_table.Open(device);
    m_data.Open(device);
    char header[kHeaderSize];
    if (!m_table.ReadAt(0, header, kHeaderSize)) {
        Reset();
        return Refuse(CannotOpen, QStringLiteral("the file has no entry count"));
    }
    m_headerCount = le::GetI32(header);
    // Whole entries only: a file of 1010 bytes holds (1010 - 4) / 20 = 50. A header count of 60
    // then becomes 50 and a negative one 0, which lets EntryAt rely on the index check alone.
    const qint64 held = (m_table.Size() - kHeaderSize) / kEntrySize;
    m_count = static_cast<qint32>(qBound(qint64(0), qint64(m_headerCount), held));
    return Success;
}

qint32 cVerdata::cCreate(const QString& Filename, qint32 NumberOfBlocks)
{
    Reset();
    m_error.clear();
    // Checked before the existing file is deleted, so an impossible table size costs the caller
    // nothing.
    if (CheckTableSize(NumberOfBlocks) != Success) return CannotCreate;
    QFile existing(Filename);
    if (existing.exists() && !existing.remove())
        return Refuse(
            CannotCreate,
            QStringLiteral("cannot delete the existing %1: %2").arg(Filename, existing.errorString()));
    m_file.setFileName(Filename);
    // Unbuffered: the writer's buffer is the only one, so a failed write
    // shows at the call that made it.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
        return Refuse(CannotCreate, m_file.errorString());
    const qint32 code = StartWriting(&m_file, NumberOfBlocks);
    // StartWriting has already closed m_file through Reset when it fails, so the partial file can
    // be removed by name.
    if (code != Success) QFile::remove(Filename);
    return code;
}

qint32 cVerdata::cCreate(QIODevice* device, qint32 NumberOfBlocks)
{
    Reset();
    m_error.clear();
    if (CheckTableSize(NumberOfBlocks) != Success) return CannotCreate;
    const QString unwritable = UnwritableReason(device);
    if (!unwritable.isEmpty()) return Refuse(CannotCreate, unwritable);
    return StartWriting(device, NumberOfBlocks);
}

// Refused before anything is touched.
qint32 cVerdata::CheckTableSize(qint32 NumberOfBlocks)
{
    // kEntrySize is 64-bit, so the product cannot overflow. The largest table allowed has
    // 107374182 entries, which end at byte 2147483644.
    if (NumberOfBlocks >= 0 && kHeaderSize + kEntrySize * NumberOfBlocks <= kLargestFileSize) return Success;
    return Refuse(CannotCreate,
                  QStringLiteral("%1 entries do not fit in a verdata file").arg(NumberOfBlocks));
}

qint32 cVerdata::StartWriting(QIODevice* device, qint32 NumberOfBlocks)
{
    m_device = device;
    m_writing = true;
    m_reserved = NumberOfBlocks;
    m_entries.resize(kEntrySize * NumberOfBlocks);
    m_output.Open(device, 0);
    m_output.WriteBehind();
    if (WriteReservedTable()) return Success;
    const QString reason = m_error;
    Reset();
    return Refuse(CannotCreate, reason);
}

// The whole table reaches the device here, so that a place that cannot hold
// it fails cCreate: the entries' room filled with empty entries, written
// from there in one piece.
bool cVerdata::WriteReservedTable()
{
    char count[kHeaderSize];
    le::PutI32(count, 0);
    FillWithEmptyEntries(m_entries);
    // WriteFailed returns false, so the last term both records the reason and makes the whole
    // expression false.
    return (m_output.Append(count, kHeaderSize) &&
            m_output.AppendThrough(m_entries.constData(), m_entries.size())) ||
           WriteFailed();
}

// One empty entry, then the filled part copied behind itself until the
// room is full.
void cVerdata::FillWithEmptyEntries(QByteArray& entries)
{
    const qint64 size = entries.size();
    // A table of no entries has no room even for the first one written below.
    if (size < kEntrySize) return;
    char* bytes = entries.data();
    PutEntry(bytes, kEmptyFileID, 0, 0, -1, 0);
    // The filled part doubles each round and the last copy is cut to the rest. For 5 entries (100
    // bytes) the copies are 20, 40 and 20 bytes. Source and target never overlap, because at most
    // filled bytes are copied to offset filled.
    for (qint64 filled = kEntrySize; filled < size; filled *= 2)
        std::memcpy(bytes + filled, bytes, size_t(qMin(filled, size - filled)));
}

bool cVerdata::WriteFailed()
{
    m_error = QStringLiteral("cannot write %1: %2").arg(Name(), m_output.ErrorString());
    return false;
}

qint32 cVerdata::cSave(qint32 FileID, qint32 Block, qint32 Extra, const QByteArray& ByteArray,
                       qint32 ByteArraySize)
{
    if (!IsOpen() || !m_writing) return 0;
    // After a failed write the object stays unusable for saving: each further call throws the
    // reason kept in m_error.
    if (m_output.Failed()) Fail(m_error);
    RequireRoomForEntry();
    const bool hasData = ByteArraySize > 0;
    if (hasData && ByteArraySize != ByteArray.size())
        Fail(QStringLiteral("a block of %1 bytes was handed over as %2 bytes")
                 .arg(ByteArray.size())
                 .arg(ByteArraySize));
    if (hasData && m_output.End() + ByteArraySize > kLargestFileSize)
        Fail(QStringLiteral("%1 would grow beyond 2 GB").arg(Name()));
    // The check above keeps the end of the data within 2 GB, so the position fits 32 bits.
    const qint32 position = hasData ? static_cast<qint32>(m_output.End()) : 0;
    if (hasData && !m_output.Append(ByteArray.constData(), ByteArraySize)) {
        WriteFailed();
        Fail(m_error);
    }
    // The entry is recorded only after its data was accepted, so a throw above leaves m_count and
    // the table as they were.
    PutEntry(m_entries.data() + kEntrySize * m_count, FileID, Block, position, ByteArraySize, Extra);
    ++m_count;
    return ByteArraySize;
}

void cVerdata::RequireWritable() const
{
    if (!IsOpen() || !m_writing) Fail(QStringLiteral("no verdata file is open for writing"));
    if (m_output.Failed()) Fail(m_error);
}

void cVerdata::RequireRoomForEntry() const
{
    if (m_count >= m_reserved)
        Fail(QStringLiteral("%1 reserves %2 entries; there is no place for one more")
                 .arg(Name())
                 .arg(m_reserved));
}

qint64 cVerdata::cSaveCopy(QIODevice& source, qint64 position, qint64 size)
{
    RequireWritable();
    // Allows for the most zeros the alignment can add, kCopyAlignment - 1, since the exact number
    // is not known here. A copy close to the limit may thus be turned down although it would just
    // fit.
    if (m_output.End() + BufferedWriter::kCopyAlignment - 1 + size > kLargestFileSize) return -1;
    const qint64 start = m_output.AppendCopy(source, position, size);
    // A negative start without a failed output means only that this way of copying is not
    // available; the caller can go on with cSave.
    if (start >= 0 || !m_output.Failed()) return start;
    WriteFailed();
    Fail(m_error);
}

// Reached from cSaveEntry, whose single test covers several causes. The checks are repeated here
// one by one to find the right message; what remains is a range outside the written data.
void cVerdata::RefuseEntry(qint64 Position, qint32 Length) const
{
    RequireWritable();
    RequireRoomForEntry();
    Fail(QStringLiteral("%1 bytes at byte %2 were not written to %3").arg(Length).arg(Position).arg(Name()));
}

bool cVerdata::FinishWriting()
{
    if (m_output.Failed()) return false;
    char count[kHeaderSize];
    le::PutI32(count, m_count);
    // Only the first m_count entries are written; the reserved ones behind them keep the empty
    // entries from WriteReservedTable.
    if (!m_output.WriteAt(0, count, kHeaderSize) ||
        !m_output.WriteAt(kHeaderSize, m_entries.constData(), kEntrySize * m_count))
        return WriteFailed();
    // Only a QFile can be synced; for another device the successful writes are enough.
    auto* file = qobject_cast<QFile*>(m_device);
    QString reason;
    if (!file || SyncToDisk(*file, &reason)) return true;
    m_error = QStringLiteral("cannot put %1 on disk: %2").arg(Name(), reason);
    return false;
}

qint32 cVerdata::cClose()
{
    if (!IsOpen()) return Refuse(NotOpen);
    // Must run before Reset, which drops the device and the entries. The object ends up closed
    // even when this fails.
    const bool written = !m_writing || FinishWriting();
    const qint32 count = m_count;
    const qint32 headerCount = m_headerCount;
    Reset();
    // Both counts are put back so that cCount and cHeaderCount still answer after closing.
    m_count = count;
    m_headerCount = headerCount;
    return written ? Success : CloseFailed;
}

qint32 cVerdata::cLoad(qint32 Index, quint8& FileID, qint32& Block, qint32& Extra, QByteArray& ByteArray,
                       qint32& ByteArraySize)
{
    if (!IsOpen() || m_writing || Index < 0 || Index >= m_count) return 0;
    const Entry entry = EntryAt(Index);
    if (entry.fileId < 0)
        Fail(QStringLiteral("entry %1 of %2 has the FileID %3").arg(Index).arg(Name()).arg(entry.fileId));
    // Read before the other out values are set, so a throw leaves those unchanged. Without data
    // ByteArray keeps what it held before.
    if (entry.length > 0) ReadData(Index, entry, ByteArray);
    // A larger FileID would be cut to 8 bits, turning 300 into 44, a different file kind. Block
    // and Extra are still passed on.
    if (entry.fileId > 255) {
        FileID = kEmptyFileID;
        ByteArraySize = -1;
    } else {
        FileID = static_cast<quint8>(entry.fileId);
        ByteArraySize = entry.length;
    }
    Block = entry.block;
    Extra = entry.extra;
    return ByteArraySize;
}

void cVerdata::RefuseIndex(qint32 Index) const
{
    Fail(QStringLiteral("%1 has no entry %2").arg(Name()).arg(Index));
}

void cVerdata::cLoadData(const RawEntry& entry, QByteArray& ByteArray)
{
    if (entry.length > 0)
        ReadData(entry.index, {entry.fileId, entry.block, entry.position, entry.length, entry.extra},
                 ByteArray);
}

void cVerdata::ReadData(qint32 Index, const Entry& entry, QByteArray& into)
{
    // Checked before the resize, so a damaged length cannot demand up to 2 GB of memory.
    if (!m_data.Holds(entry.position, entry.length))
        Fail(QStringLiteral("entry %1 of %2 puts %3 bytes at byte %4, but the file holds %5 bytes")
                 .arg(Index)
                 .arg(Name())
                 .arg(entry.length)
                 .arg(entry.position)
                 .arg(m_data.Size()));
    into.resize(entry.length);
    if (!m_data.ReadAt(entry.position, into.data(), entry.length)) ReadFailed(entry.position, entry.length);
}

void cVerdata::ReadFailed(qint64 position, qint64 size) const
{
    Fail(QStringLiteral("cannot read %1 bytes at byte %2 of %3: %4")
             .arg(size)
             .arg(position)
             .arg(Name(), m_data.ErrorString()));
}
