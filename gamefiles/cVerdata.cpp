#include "gamefiles/cVerdata.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"
#include "support/SyncToDisk.h"

#include <QFileInfo>
#include <cstring>

namespace
{

void AppendEntry(QByteArray& out, qint32 fileId, qint32 block, qint32 position, qint32 length, qint32 extra)
{
    le::AppendI32(out, fileId);
    le::AppendI32(out, block);
    le::AppendI32(out, position);
    le::AppendI32(out, length);
    le::AppendI32(out, extra);
}

} // namespace

void cVerdata::Reset()
{
    m_file.close();
    m_headerCount = 0;
    m_count = 0;
    m_writing = false;
    m_fileSize = 0;
    m_tableChunk.clear();
    m_chunkFirst = 0;
    m_window.clear();
    m_windowStart = 0;
    m_lastEnd = 0;
    m_reserved = 0;
    m_table.clear();
    m_pending.clear();
    m_dataEnd = 0;
    m_writeFailed = false;
}

qint32 cVerdata::cOpen(const QString& Filename)
{
    Reset();
    m_error.clear();
    if (!QFile::exists(Filename)) return kNoSuchFile;
    // A pipe would block the first read and a device never end.
    if (!QFileInfo(Filename).isFile()) {
        m_error = QStringLiteral("not a regular file");
        return kCannotOpen;
    }
    m_file.setFileName(Filename);
    // Unbuffered: the table chunks and the read-ahead window are the buffers.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered) &&
        !m_file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return kCannotOpen;
    }
    char header[kHeaderSize];
    if (m_file.read(header, kHeaderSize) != kHeaderSize) {
        m_error = QStringLiteral("the file has no entry count");
        Reset();
        return kCannotOpen;
    }
    m_fileSize = m_file.size();
    m_headerCount = le::GetI32(header);
    const qint64 held = (m_fileSize - kHeaderSize) / kEntrySize;
    m_count = static_cast<qint32>(qBound(qint64(0), qint64(m_headerCount), held));
    return kSuccess;
}

qint32 cVerdata::cCreate(const QString& Filename, qint32 NumberOfBlocks)
{
    Reset();
    m_error.clear();
    if (NumberOfBlocks < 0 || kHeaderSize + kEntrySize * NumberOfBlocks > kLargestFileSize)
        return CreateFailed(QStringLiteral("%1 entries do not fit in a verdata file").arg(NumberOfBlocks));
    QFile existing(Filename);
    if (existing.exists() && !existing.remove())
        return CreateFailed(
            QStringLiteral("cannot delete the existing %1: %2").arg(Filename, existing.errorString()));
    m_file.setFileName(Filename);
    // Unbuffered: our own buffer is the only one, so a failed write shows at
    // the call that made it.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
        return CreateFailed(m_file.errorString());
    m_writing = true;
    m_reserved = NumberOfBlocks;
    m_table.reserve(kEntrySize * NumberOfBlocks);
    m_pending.reserve(kWriteBufferSize);
    if (!WriteReservedTable(NumberOfBlocks)) {
        const QString reason = m_error;
        Reset();
        QFile::remove(Filename);
        return CreateFailed(reason);
    }
    m_dataEnd = kHeaderSize + kEntrySize * NumberOfBlocks;
    return kSuccess;
}

qint32 cVerdata::CreateFailed(const QString& reason)
{
    m_error = reason;
    return kCannotCreate;
}

bool cVerdata::WriteReservedTable(qint32 NumberOfBlocks)
{
    QByteArray bytes;
    le::AppendI32(bytes, 0);
    if (!WriteOut(bytes.constData(), kHeaderSize)) return false;
    bytes.clear();
    const qint64 entriesPerChunk = qMin<qint64>(kWriteBufferSize / kEntrySize, NumberOfBlocks);
    for (qint64 entry = 0; entry < entriesPerChunk; ++entry)
        AppendEntry(bytes, kEmptyFileID, 0, 0, -1, 0);
    for (qint64 left = NumberOfBlocks; left > 0; left -= entriesPerChunk)
        if (!WriteOut(bytes.constData(), kEntrySize * qMin(left, entriesPerChunk))) return false;
    return true;
}

bool cVerdata::WriteOut(const char* data, qint64 size)
{
    const qint64 written = m_file.write(data, size);
    if (written == size) return true;
    m_writeFailed = true;
    // A short write without an error: the disk or the file size limit is full.
    const QString reason =
        written < 0
            ? m_file.errorString()
            : QStringLiteral("only %1 of %2 bytes could be written, the disk is full").arg(written).arg(size);
    m_error = QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), reason);
    return false;
}

bool cVerdata::FlushPending()
{
    const bool written = m_pending.isEmpty() || WriteOut(m_pending.constData(), m_pending.size());
    m_pending.resize(0); // keeps the buffer's memory for the next appends
    return written;
}

void cVerdata::AppendData(const char* data, qint64 size)
{
    if (m_pending.size() + size > kWriteBufferSize && !FlushPending()) Fail(m_error);
    if (size >= kWriteBufferSize) {
        if (!WriteOut(data, size)) Fail(m_error);
    } else {
        m_pending.append(data, size);
    }
    m_dataEnd += size;
}

qint32 cVerdata::cSave(qint32 FileID, qint32 Block, qint32 Extra, const QByteArray& ByteArray,
                       qint32 ByteArraySize)
{
    if (!m_file.isOpen() || !m_writing) return 0;
    if (m_writeFailed) Fail(m_error);
    if (m_count >= m_reserved)
        Fail(QStringLiteral("%1 reserves %2 entries; there is no place for one more")
                 .arg(m_file.fileName())
                 .arg(m_reserved));
    const bool hasData = ByteArraySize > 0;
    if (hasData && ByteArraySize != ByteArray.size())
        Fail(QStringLiteral("a block of %1 bytes was handed over as %2 bytes")
                 .arg(ByteArray.size())
                 .arg(ByteArraySize));
    if (hasData && m_dataEnd + ByteArraySize > kLargestFileSize)
        Fail(QStringLiteral("%1 would grow beyond 2 GB").arg(m_file.fileName()));
    const qint32 position = hasData ? static_cast<qint32>(m_dataEnd) : 0;
    if (hasData) AppendData(ByteArray.constData(), ByteArraySize);
    AppendEntry(m_table, FileID, Block, position, ByteArraySize, Extra);
    ++m_count;
    return ByteArraySize;
}

bool cVerdata::FinishWriting()
{
    if (m_writeFailed || !FlushPending()) return false;
    QByteArray header;
    le::AppendI32(header, m_count);
    if (!m_file.seek(0) || !WriteOut(header.constData(), kHeaderSize) ||
        !WriteOut(m_table.constData(), m_table.size()))
        return false;
    QString reason;
    if (SyncToDisk(m_file, &reason)) return true;
    m_error = QStringLiteral("cannot put %1 on disk: %2").arg(m_file.fileName(), reason);
    return false;
}

qint32 cVerdata::cClose()
{
    if (!m_file.isOpen()) return kNotOpen;
    const bool written = !m_writing || FinishWriting();
    const qint32 count = m_count;
    const qint32 headerCount = m_headerCount;
    Reset();
    m_count = count;
    m_headerCount = headerCount;
    return written ? kSuccess : kClosingFailed;
}

qint32 cVerdata::cLoad(qint32 Index, quint8& FileID, qint32& Block, qint32& Extra, QByteArray& ByteArray,
                       qint32& ByteArraySize)
{
    if (!m_file.isOpen() || m_writing || Index < 0 || Index >= m_count) return 0;
    const Entry entry = EntryAt(Index);
    if (entry.fileId < 0)
        Fail(QStringLiteral("entry %1 of %2 has the FileID %3")
                 .arg(Index)
                 .arg(m_file.fileName())
                 .arg(entry.fileId));
    if (entry.length > 0) ReadData(Index, entry, ByteArray);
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

cVerdata::RawEntry cVerdata::cEntry(qint32 Index)
{
    if (!m_file.isOpen() || m_writing || Index < 0 || Index >= m_count)
        Fail(QStringLiteral("%1 has no entry %2").arg(m_file.fileName()).arg(Index));
    const Entry entry = EntryAt(Index);
    return {Index, entry.fileId, entry.block, entry.position, entry.length, entry.extra};
}

void cVerdata::cLoadData(const RawEntry& entry, QByteArray& ByteArray)
{
    if (entry.length > 0)
        ReadData(entry.index, {entry.fileId, entry.block, entry.position, entry.length, entry.extra},
                 ByteArray);
}

cVerdata::Entry cVerdata::EntryAt(qint32 Index)
{
    const qint64 inChunk = qint64(Index) - m_chunkFirst;
    if (inChunk < 0 || (inChunk + 1) * kEntrySize > m_tableChunk.size()) ReadTableChunk(Index);
    le::Reader fields(m_tableChunk.constData() + (qint64(Index) - m_chunkFirst) * kEntrySize, kEntrySize);
    Entry entry;
    entry.fileId = fields.I32();
    entry.block = fields.I32();
    entry.position = fields.I32();
    entry.length = fields.I32();
    entry.extra = fields.I32();
    return entry;
}

// The table is read ahead in chunks: loaders walk it from the first entry to
// the last, and cOpen has made sure the file holds every entry counted.
void cVerdata::ReadTableChunk(qint32 first)
{
    const qint64 entries = qMin<qint64>(kTableChunkEntries, qint64(m_count) - first);
    const qint64 position = kHeaderSize + kEntrySize * first;
    m_chunkFirst = first;
    m_tableChunk.resize(kEntrySize * entries);
    if (ReadAt(position, m_tableChunk.data(), m_tableChunk.size())) return;
    m_tableChunk.clear();
    ReadFailed(position, kEntrySize * entries);
}

void cVerdata::ReadData(qint32 Index, const Entry& entry, QByteArray& into)
{
    if (entry.position < 0 || qint64(entry.position) + entry.length > m_fileSize)
        Fail(QStringLiteral("entry %1 of %2 puts %3 bytes at byte %4, but the file holds %5 bytes")
                 .arg(Index)
                 .arg(m_file.fileName())
                 .arg(entry.length)
                 .arg(entry.position)
                 .arg(m_fileSize));
    into.resize(entry.length);
    ReadBlockBytes(entry.position, into.data(), entry.length);
}

// Data laid out in table order, as the game's and our own files have it,
// comes from the read-ahead window, one system call per window; data
// elsewhere, or larger than the window, is read on its own, so that a file
// in another order costs one read per block instead of a window each.
void cVerdata::ReadBlockBytes(qint64 position, char* out, qint64 size)
{
    const bool inOrder = position >= m_lastEnd && position - m_lastEnd <= kSequentialGap;
    m_lastEnd = position + size;
    if (!InWindow(position, size)) {
        if (!inOrder || size >= kReadAheadSize) {
            if (!ReadAt(position, out, size)) ReadFailed(position, size);
            return;
        }
        FillWindow(position);
    }
    std::memcpy(out, m_window.constData() + (position - m_windowStart), size_t(size));
}

bool cVerdata::InWindow(qint64 position, qint64 size) const
{
    return position >= m_windowStart && position + size <= m_windowStart + m_window.size();
}

// ReadData has made sure that the file holds the block, so the window does.
void cVerdata::FillWindow(qint64 position)
{
    const qint64 size = qMin(kReadAheadSize, m_fileSize - position);
    m_window.resize(size);
    m_windowStart = position;
    if (ReadAt(position, m_window.data(), size)) return;
    m_window.clear();
    ReadFailed(position, size);
}

bool cVerdata::ReadAt(qint64 position, char* out, qint64 size)
{
    return m_file.seek(position) && m_file.read(out, size) == size;
}

void cVerdata::ReadFailed(qint64 position, qint64 size)
{
    Fail(QStringLiteral("cannot read %1 bytes at byte %2 of %3: %4")
             .arg(size)
             .arg(position)
             .arg(m_file.fileName(), m_file.errorString()));
}
