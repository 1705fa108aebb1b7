/*
 * Collects appended bytes in one buffer and writes them to a device, tracking how far the device
 * is complete. Data flows from the append calls through Flush or straight into WriteThrough, the
 * path for all writes except the system copy in AppendCopy; Advance then moves the end forward.
 * Whatever bypasses the buffer flushes it first, so bytes land in the order they were appended. A
 * failed write sets a flag that blocks later writes until Open clears it.
 */
#include "support/BufferedWriter.h"
#include "support/KernelCopy.h"
#include "support/WritableMemory.h"

void BufferedWriter::Open(QIODevice* device, qint64 position, qint64 expected)
{
    if (!m_buffer) {
        m_buffer.reset(new char[kBufferSize]);
        WritableMemory::Prepare(m_buffer.get(), size_t(qBound<qint64>(0, expected, kBufferSize)));
    }
    m_device = device;
    m_pendingSize = 0;
    m_written = position;
    m_writtenBehind = position;
    m_writeBehind = false;
    m_failed = false;
    m_error.clear();
}

// Does not flush, so a caller that wants the waiting bytes calls Flush first. The failure flag and
// its reason stay readable until the next Open.
void BufferedWriter::Close()
{
    m_device = nullptr;
    m_pendingSize = 0;
    m_written = 0;
}

bool BufferedWriter::AppendBeyondBuffer(const char* data, qint64 size)
{
    if (!Flush()) return false;
    // The flush emptied the buffer, so this Append fits and cannot come back here: with 700 KB
    // waiting, a 400 KB append writes the 700 and buffers the 400.
    if (size < kBufferSize) return Append(data, size);
    if (!WriteThrough(m_written, data, size)) return false;
    Advance(size);
    return true;
}

bool BufferedWriter::AppendThrough(const char* data, qint64 size)
{
    if (!Flush() || !WriteThrough(m_written, data, size)) return false;
    Advance(size);
    return true;
}

void BufferedWriter::Advance(qint64 size)
{
    m_written += size;
    if (!m_writeBehind || m_written - m_writtenBehind < kWriteBehindStep) return;
    KernelCopy::StartWriteBack(*m_device, m_writtenBehind, m_written - m_writtenBehind);
    m_writtenBehind = m_written;
}

bool BufferedWriter::Flush()
{
    const qint64 size = m_pendingSize;
    // Cleared before the write, so that after a failure End() equals Written() and does not count
    // lost bytes.
    m_pendingSize = 0;
    if (m_failed) return false;
    if (size == 0) return true;
    if (!WriteThrough(m_written, m_buffer.get(), size)) return false;
    Advance(size);
    return true;
}

namespace
{

// Pieces of a copy through the buffer: small enough to stay in the
// processor's cache from the read to the write.
constexpr qint64 kCopyPiece = 256 << 10;

} // namespace

// Bytes a failed copy left behind the end are written over by the next
// append.
qint64 BufferedWriter::AppendCopy(QIODevice& source, qint64 position, qint64 size)
{
    static const char kZeros[kCopyAlignment] = {};
    // The inner remainder is negative when the source position lies below End(); adding the
    // alignment corrects that. Position 100 with End() 5000 gives -804, then 3292 zeros, and 8292
    // has offset 100 in its page, as the source has.
    const qint64 padding = ((position - End()) % kCopyAlignment + kCopyAlignment) % kCopyAlignment;
    // The flush also frees the buffer, which CopyThrough uses as its scratch space below.
    if (!Append(kZeros, padding) || !Flush()) return -1;
    const qint64 start = m_written;
    // In steps where the disk takes the bytes while the next are copied.
    const qint64 step = m_writeBehind ? kWriteBehindStep : size;
    for (qint64 done = 0; done < size;) {
        const qint64 part = qMin(step, size - done);
        if (!KernelCopy::CopyThrough(source, position + done, *m_device, m_written, part, m_buffer.get(),
                                     kCopyPiece)) {
            m_written = start;
            // Pulled back too, so that the bytes written again from start on are included in the
            // next write-back.
            m_writtenBehind = qMin(m_writtenBehind, start);
            return -1;
        }
        Advance(part);
        done += part;
    }
    return start;
}

bool BufferedWriter::AppendPieces(const Piece* pieces, qint64 count)
{
    for (qint64 piece = 0; piece < count; ++piece) {
        const Piece& next = pieces[piece];
        if (!(next.size >= kWorthWritingThrough ? AppendThrough(next.data, next.size)
                                                : Append(next.data, next.size)))
            return false;
    }
    return true;
}

bool BufferedWriter::WriteAt(qint64 position, const char* data, qint64 size)
{
    // The range may still be waiting in the buffer; flushed later, it would overwrite these bytes.
    return Flush() && WriteThrough(position, data, size);
}

bool BufferedWriter::WriteThrough(qint64 position, const char* data, qint64 size)
{
    if (m_failed) return false;
    // WriteAt and the system copy leave the device's position away from the append end, so it is
    // compared on every write.
    if (m_device->pos() != position && !m_device->seek(position)) return Refuse(m_device->errorString());
    const QString failure = WriteWhole(*m_device, data, size);
    return failure.isEmpty() || Refuse(failure);
}

bool BufferedWriter::Refuse(const QString& reason)
{
    m_failed = true;
    m_error = reason;
    return false;
}

QString UnwritableReason(const QIODevice* device)
{
    if (!device) return QStringLiteral("no device was given");
    if (!device->isWritable()) return QStringLiteral("the device is not open for writing");
    if (device->isSequential()) return QStringLiteral("the device can only be written in sequence");
    return QString();
}

QString WriteWhole(QIODevice& device, const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 written = device.write(data + done, size - done);
        if (written < 0) return device.errorString();
        if (written == 0)
            return QStringLiteral("only %1 of %2 bytes could be written, the disk is full").arg(done).arg(size);
        done += written;
    }
    return QString();
}
