#pragma once
// Writing a file, or any random-access device, through one buffer of 1 MB
// that is allocated once: small writes collect in it and reach the device
// when it is full or on Flush; a write at least as large as the buffer goes
// straight through. A failed write tells exactly why: the system's own
// reason, or how much fit where a write stopped short without one. The
// files written this way (patch files, verdata.mul, the data file) are opened
// unbuffered, so that this is the only buffer and a failure shows at the
// write that made it.

#include <QIODevice>
#include <QString>
#include <cstring>
#include <memory>

class BufferedWriter
{
  public:
    static constexpr qint64 kBufferSize = 1 << 20;

    // Appends go to device, open for writing, from position on. The device
    // stays the caller's; Close forgets it and any bytes not yet written.
    // The first Open makes ready as much of the buffer as expected bytes
    // fill (a few hundred KB of a small patch need no megabyte); the rest
    // comes page by page where it is used after all.
    void Open(QIODevice* device, qint64 position, qint64 expected = kBufferSize);
    void Close();
    bool IsOpen() const { return m_device != nullptr; }
    QIODevice* Device() const { return m_device; }
    bool Failed() const { return m_failed; }
    // Why a write failed.
    QString ErrorString() const { return m_error; }

    // False when a write fails; the bytes that waited in the buffer are then
    // lost as well, and Written() tells how far the device is complete.
    // After a failure every write fails, until the next Open.
    bool Append(const char* data, qint64 size)
    {
        if (size >= kBufferSize || m_pendingSize + size > kBufferSize) return AppendBeyondBuffer(data, size);
        // A plain copy: this runs once or twice per block of every import and save.
        std::memcpy(m_buffer.get() + m_pendingSize, data, size_t(size));
        m_pendingSize += size;
        return true;
    }
    bool Flush();
    // For a file that is synced when it is complete: what reaches it goes
    // on to the disk while the rest is still being written.
    void WriteBehind() { m_writeBehind = true; }
    // As Append, always straight to the device after what waits in the
    // buffer: for a large piece that is in memory already.
    bool AppendThrough(const char* data, qint64 size);
    // Appends the pieces one after the other; a piece of 64 KB or more goes
    // straight to the device, without a copy into the buffer.
    static constexpr qint64 kWorthWritingThrough = 64 << 10;
    struct Piece {
        const char* data;
        qint64 size;
    };
    bool AppendPieces(const Piece* pieces, qint64 count);
    // The system copies whole pages at half the cost of pieces of them, so
    // a copy lands where its bytes have the same place in a page as in the
    // source: behind up to kCopyAlignment - 1 zero bytes.
    static constexpr qint64 kCopyAlignment = 4096;
    // Appends the zeros that align a copy of the bytes at position, then
    // size bytes of source from position on through the writer's buffer by
    // the system's calls (KernelCopy::CopyThrough); returns where they
    // begin. -1 where the system did not copy them all: the zeros stay and
    // the caller appends the bytes itself, so that the file comes out the
    // same either way; Failed() tells whether a write failed instead.
    qint64 AppendCopy(QIODevice& source, qint64 position, qint64 size);
    // Flushes, then writes size bytes at position, over what is there; the
    // appends go on where they were.
    bool WriteAt(qint64 position, const char* data, qint64 size);

    // Where the next appended byte lands.
    qint64 End() const { return m_written + m_pendingSize; }
    // Where the bytes already on the device end.
    qint64 Written() const { return m_written; }

  private:
    // The disk is asked to take what was written in steps of this size:
    // small enough that a file of a few tens of MB is on its way early
    // (the final sync of a 28 MB import waits 13-14 ms instead of 15-20 ms
    // with steps of 16 MB), large enough that each step is worth its call.
    static constexpr qint64 kWriteBehindStep = 4 << 20;

    bool AppendBeyondBuffer(const char* data, qint64 size);
    void Advance(qint64 size);
    bool WriteThrough(qint64 position, const char* data, qint64 size);
    bool Refuse(const QString& reason);

    QIODevice* m_device = nullptr;
    std::unique_ptr<char[]> m_buffer; // kBufferSize bytes from the first Open on
    qint64 m_pendingSize = 0;
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_writeBehind = false;
    qint64 m_writtenBehind = 0; // where the last write-back asked for ended
    QString m_error;
};

// Why a writer cannot write device, or an empty string when it can: it must
// be open for writing and allow random access.
QString UnwritableReason(const QIODevice* device);

// Writes all size bytes at the device's position: a write that stops
// part-way is tried on, since the system tells its reason (a full disk,
// say) only at the write that gets nothing done. Empty, or that reason.
QString WriteWhole(QIODevice& device, const char* data, qint64 size);
