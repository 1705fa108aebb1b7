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
// is read through a read-ahead window, because imports mostly walk it in
// order.

#include "support/FileResult.h"
#include "support/LittleEndian.h"
#include "support/ReadAhead.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class cMUL
{
  public:
    static constexpr qint64 kIndexRecordSize = 12;
    // Small enough that a block copied out of the window (into a patch
    // file's buffer) is still in the processor's cache: an import of
    // statics' small blocks into a new patch file took 1.5-3 ms longer with
    // a window of 2 MB.
    static constexpr qint64 kReadAheadSize = 256 << 10;
    // No kind has more than 2^19 blocks; a larger file is no game index.
    static constexpr qint64 kLargestIndexSize = 256 << 20;

    qint32 cOpen(const QString& IDXFilename, const QString& MULFilename, qint32 ConstantIndex,
                 qint32 NbrOfBlocks, qint32 Offset);
    // The same over devices open for reading with random access, both read
    // from byte 0; index is null for a file of fixed-size blocks. The
    // devices stay the caller's and open after cClose.
    qint32 cOpen(QIODevice* index, QIODevice* mul, qint32 ConstantIndex, qint32 NbrOfBlocks, qint32 Offset);
    qint32 cClose();
    // Why the last cOpen failed; cLoad fails with it.
    QString ErrorString() const { return m_error; }

    // Returns the block's length; Extra gets its extra. With a length of 0
    // or less ByteArray is left as it was, otherwise it holds exactly length
    // bytes, zero where the MUL file ends early or the offset is negative.
    // An index length larger than the whole MUL file is cut to the file's
    // size, and that cut length is returned. Throws Failure when the files
    // are not open (also after a failed cOpen), for a block number below 0
    // and when the MUL cannot be read.
    qint32 cLoad(qint32 IndexNumber, qint32& Extra, QByteArray& ByteArray);

    // What an import takes: only the bytes the MUL holds, without a copy.
    // Length gets the record's length, cut where the MUL ends (0 for a
    // block that starts at or past its end or at a negative offset), or the
    // record's own length of 0 or less. For a length above 0 the result
    // points at the block's bytes, in the read-ahead window (valid until
    // the next read) or, where the window cannot serve, in ByteArray.
    const char* cLoadHeld(qint32 IndexNumber, qint32& Extra, qint32& Length, QByteArray& ByteArray);
    // The Length and Extra cLoadHeld gives, without reading the block; the
    // bytes would start at Position.
    void HeldRecord(qint32 IndexNumber, qint32& Extra, qint32& Length, qint64& Position) const;
    // The Length bytes HeldRecord placed at Position, as cLoadHeld gives them.
    // Inline, as HeldLength: an import asks for every block.
    const char* ViewHeld(qint64 position, qint32 length, QByteArray& ByteArray)
    {
        const char* bytes = m_mul.View(position, length, ByteArray);
        if (!bytes) ReadFailed(position, length);
        return bytes;
    }

    // Indexed: the index file's length / 12, rounded half to even.
    qint32 BlockCount() const { return m_blockCount; }
    // Indexed: the records the index file holds in full; a record cut by the
    // file's end is not among them.
    qint32 WholeRecords() const { return static_cast<qint32>(m_index.size() / kIndexRecordSize); }
    // The length of the open MUL file.
    qint64 MulSize() const { return m_mul.Size(); }
    // The open MUL itself, for copies out of it.
    QIODevice* MulDevice() const { return m_mul.Device(); }
    // The size of every block of a fixed-size file; 0 for an indexed one.
    qint32 FixedBlockSize() const { return IsIndexed() ? 0 : m_constantIndex; }

    // Block IndexNumber as its record has it, before cLoad cuts or reads
    // anything: the index's fields (zeros past the index's end and below
    // block 0), or the block's place in a fixed-size file.
    struct BlockRecord {
        qint64 offset = 0;
        qint32 length = 0;
        qint32 extra = 0;
    };
    BlockRecord RecordOf(qint32 IndexNumber) const
    {
        if (IndexNumber < 0) return {};
        const Record record = IsIndexed() ? IndexRecord(IndexNumber) : FixedRecord(IndexNumber);
        return {record.offset, record.length, record.extra};
    }
    // The bytes of the record's block that the MUL holds: its length cut
    // where the MUL ends, 0 for no data or a block that starts outside it.
    qint32 HeldLength(const BlockRecord& record) const
    {
        if (record.length <= 0 || record.offset < 0 || record.offset >= m_mul.Size()) return 0;
        return static_cast<qint32>(qMin<qint64>(record.length, m_mul.Size() - record.offset));
    }

  private:
    struct Record {
        qint64 offset;
        qint32 length;
        qint32 extra;
    };

    bool IsIndexed() const { return m_constantIndex <= 0; }
    Record ReadyRecord(qint32 IndexNumber) const;
    qint32 Start(qint32 ConstantIndex, qint32 NbrOfBlocks);
    qint32 OpenFailed(const QString& reason);
    qint32 Finish(QIODevice* index, QIODevice* mul, qint32 NbrOfBlocks, qint32 Offset);
    bool LoadIndex(QIODevice* index);
    // Inline, as RecordOf: an import asks for every record.
    Record IndexRecord(qint32 IndexNumber) const
    {
        const qint64 start = qint64(IndexNumber) * kIndexRecordSize;
        if (start + kIndexRecordSize > m_index.size()) return CutIndexRecord(start);
        const char* bytes = m_index.constData() + start;
        return {le::GetI32(bytes), le::GetI32(bytes + 4), le::GetI32(bytes + 8)};
    }
    Record CutIndexRecord(qint64 start) const;
    Record FixedRecord(qint32 IndexNumber) const
    {
        return {qint64(IndexNumber) * m_constantIndex + m_offset, m_constantIndex, -1};
    }
    void ReadHeldThenZeros(qint64 position, char* out, qint32 length);
    [[noreturn]] void ReadFailed(qint64 position, qint64 count) const;
    void Reset();

    QFile m_mulFile; // the MUL cOpen reads by name
    ReadAhead m_mul{kReadAheadSize};
    bool m_indexOpen = false;
    QByteArray m_index;
    qint32 m_blockCount = 0;
    qint32 m_constantIndex = -1;
    qint64 m_offset = 0;
    bool m_ready = false; // the last cOpen succeeded and no cClose followed
    QString m_error;
};
