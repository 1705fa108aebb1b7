#pragma once
// One of the game's MUL files, read block by block. Two layouts exist:
//
// Indexed (the caller's ConstantIndex is 0 or less): a separate index file
// of 12-byte records without header, record n at byte 12 * n:
//
//   +--------+--------+--------+
//   | offset | length | extra  |   three little-endian 32-bit signed fields
//   +--------+--------+--------+
//   0        4        8        12
//
//   offset  where the block's bytes start in the MUL, counted from 0
//   length  number of bytes; 0 or less: the block has no data
//   extra   a word that travels with the block unchanged
//   An empty block has -1 in offset and length.
//
// Fixed size (ConstantIndex > 0, no index file): block n is the
// ConstantIndex bytes at Offset + n * ConstantIndex, its extra always -1.
//
// Both files are opened read-only: a reader never writes the user's game
// files, and a file that does not exist fails cOpen instead of being made.
// The index is small (a few MB at most) and is read whole at cOpen; the MUL
// is read through a large read-ahead window, because imports mostly walk it
// in order.

#include <QByteArray>
#include <QFile>
#include <QString>

class cMUL
{
  public:
    // Result codes of cOpen and cClose.
    static constexpr qint32 kSuccess = 0;
    static constexpr qint32 kOpenFailed = 500;
    static constexpr qint32 kIndexAlreadyOpen = 501;
    static constexpr qint32 kNoFixedBlocks = 502;
    static constexpr qint32 kCloseFailed = 505;

    static constexpr qint64 kIndexRecordSize = 12;
    static constexpr qint64 kReadAheadSize = 2 << 20;
    // A forward jump up to this far from the last block still counts as
    // reading in order and is served by a new read-ahead window.
    static constexpr qint64 kSequentialGap = 64 << 10;
    // No kind has more than 2^19 blocks; a larger file is no game index.
    static constexpr qint64 kLargestIndexSize = 256 << 20;

    qint32 cOpen(const QString& IDXFilename, const QString& MULFilename, qint32 ConstantIndex,
                 qint32 NbrOfBlocks, qint32 Offset);
    qint32 cClose();

    // Returns the block's length; Extra gets its extra. With a length of 0
    // or less ByteArray is left as it was, otherwise it holds exactly length
    // bytes, zero where the MUL file ends early or the offset is negative.
    // An index length larger than the whole MUL file is cut to the file's
    // size, and that cut length is returned. Throws Failure when the files
    // are not open (also after a failed cOpen), for a block number below 0
    // and when the MUL cannot be read.
    qint32 cLoad(qint32 IndexNumber, qint32& Extra, QByteArray& ByteArray);

    // cLoad without the copy an import does not need: Length gets what
    // cLoad returns, and for a length above 0 the result points at the
    // block's bytes, in the read-ahead window (valid until the next read)
    // or, where the window cannot serve, in ByteArray.
    const char* cLoadView(qint32 IndexNumber, qint32& Extra, qint32& Length, QByteArray& ByteArray);

    // Indexed: the index file's length / 12, rounded half to even.
    qint32 BlockCount() const { return m_blockCount; }
    // Why the last cOpen failed.
    QString ErrorString() const { return m_notReadyReason; }

  private:
    struct Record {
        qint64 offset;
        qint32 length;
        qint32 extra;
    };

    bool IsIndexed() const { return m_constantIndex <= 0; }
    qint32 OpenFailed(const QString& reason);
    bool OpenMul(const QString& MULFilename);
    bool LoadIndex(const QString& IDXFilename);
    Record IndexRecord(qint32 IndexNumber) const;
    Record FixedRecord(qint32 IndexNumber) const;
    void ReadData(qint64 position, char* out, qint32 length);
    void ReadMul(qint64 position, char* out, qint64 count);
    // A read of count bytes in file order that a (re)filled window can hold.
    bool WindowCanServe(qint64 position, qint64 count) const
    {
        return position >= m_lastEnd && position - m_lastEnd <= kSequentialGap && count < kReadAheadSize;
    }
    bool InWindow(qint64 position, qint64 count) const
    {
        return position >= m_windowStart && position + count <= m_windowStart + m_window.size();
    }
    void FillWindow(qint64 position);
    void ReadAt(qint64 position, char* out, qint64 count);
    void Reset();

    QFile m_mul;
    qint64 m_mulSize = 0;
    bool m_indexOpen = false;
    QByteArray m_index;
    qint32 m_blockCount = 0;
    qint32 m_constantIndex = -1;
    qint64 m_offset = 0;
    bool m_ready = false;     // the last cOpen succeeded and no cClose followed
    QString m_notReadyReason; // what cLoad reports while not ready
    QByteArray m_window;      // bytes of the MUL from m_windowStart on
    qint64 m_windowStart = 0;
    qint64 m_lastEnd = 0; // end of the last bytes read from the MUL
};
