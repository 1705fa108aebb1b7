#pragma once
// verdata.mul, the game's patch file: a table of entries, each naming a game
// file (FileID) and a block of it, with the replacement bytes behind the
// table. All numbers are little-endian 32-bit signed.
//
//   0         4                          4 + 20 * N
//   +---------+--------------------------+------------------------------+
//   | count N | N entries of 20 bytes    | block data, where the        |
//   |         | entry i at 4 + 20 * i    | entries point                |
//   +---------+--------------------------+------------------------------+
//
//   entry:
//   +--------+--------+----------+--------+--------+
//   | FileID | Block  | position | length | extra  |
//   +--------+--------+----------+--------+--------+
//   0        4        8          12       16       20
//
//   FileID    the game file kind, 0..255
//   position  where the data starts, counted from byte 0; 0 without data
//   length    number of data bytes; 0 or less: no data (written as -1)
//   extra     the word the game keeps beside the block
//
// A file made by cCreate reserves its whole table up front, filled with the
// empty entry (FileID 255, Block 0, position 0, length -1, extra 0), and
// holds count 0 until cClose: the game and the importer read a file that
// was never finished as empty. Block data is appended behind the reserved
// table; the entries stay in memory and reach the file at cClose together
// with the count, so writing never seeks back.

#include "support/BufferedWriter.h"
#include "support/FileResult.h"
#include "support/LittleEndian.h"
#include "support/ReadAhead.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class cVerdata
{
  public:
    static constexpr qint64 kHeaderSize = 4;
    static constexpr qint64 kEntrySize = 20;
    static constexpr qint32 kEmptyFileID = 255;
    // Positions are 32-bit signed, so the whole file stays below 2 GB.
    static constexpr qint64 kLargestFileSize = 0x7FFFFFFF;
    // The table is read ahead in chunks of this many entries, the block data
    // through a window of its own.
    static constexpr qint64 kTableChunkEntries = 1 << 15;
    static constexpr qint64 kReadAheadSize = 1 << 20;

    QString Version = QStringLiteral("0.5");

    // The count is the header's, cut to the entries the file holds in full;
    // cHeaderCount tells what the header claimed.
    qint32 cOpen(const QString& Filename);
    // The same over a device open for reading with random access, read from
    // byte 0; the device stays the caller's and open after cClose.
    qint32 cOpen(QIODevice* device);
    qint32 cCreate(const QString& Filename, qint32 NumberOfBlocks);
    // The same into an empty device open for writing with random access;
    // the device stays the caller's.
    qint32 cCreate(QIODevice* device, qint32 NumberOfBlocks);
    // Writes the entries and the count and syncs a file to disk; a write
    // that failed before leaves the count at 0 and gives CloseFailed.
    qint32 cClose();
    qint32 cCount() const { return m_count; }
    qint32 cHeaderCount() const { return m_headerCount; }

    // Writes one entry and, for ByteArraySize > 0, the first ByteArraySize
    // bytes of ByteArray, which must hold exactly that many. Returns
    // ByteArraySize, or 0 without writing on an object not made by cCreate.
    // Throws Failure beyond the reserved entries, when the file would pass
    // 2 GB and when a write fails. FileID is a kind 0..255, or the larger
    // number an entry of an old file held, which an install keeps as it was.
    qint32 cSave(qint32 FileID, qint32 Block, qint32 Extra, const QByteArray& ByteArray,
                 qint32 ByteArraySize);
    // The data of several entries, size bytes of source from position on,
    // copied behind what was written in one copy by the system's calls,
    // after the zeros that align them (BufferedWriter::AppendCopy): where
    // they begin. -1 where the file would pass 2 GB (nothing is written
    // then) or the system cannot copy them (the zeros stay): the entries are
    // then saved one by one. Throws as cSave does when a write fails.
    qint64 cSaveCopy(QIODevice& source, qint64 position, qint64 size);
    // The entry of data cSaveCopy wrote: Length bytes at Position, or none
    // for a Length of 0 or less. Throws as cSave does beyond the reserved
    // entries, and for data not written.
    void cSaveEntry(qint32 FileID, qint32 Block, qint32 Extra, qint64 Position, qint32 Length)
    {
        // Inline: an install saves hundreds of thousands.
        const bool hasData = Length > 0;
        const bool fits = !hasData || (Position >= kHeaderSize + kEntrySize * qint64(m_reserved) &&
                                       Position + Length <= m_output.End());
        if (!m_writing || m_output.Failed() || m_count >= m_reserved || !fits) RefuseEntry(Position, Length);
        PutEntry(m_entries.data() + kEntrySize * m_count, FileID, Block, hasData ? qint32(Position) : 0,
                 Length, Extra);
        ++m_count;
    }
    // One entry's 20 bytes at out.
    static void PutEntry(char* out, qint32 FileID, qint32 Block, qint32 Position, qint32 Length, qint32 Extra)
    {
        le::PutI32(out, FileID);
        le::PutI32(out + 4, Block);
        le::PutI32(out + 8, Position);
        le::PutI32(out + 12, Length);
        le::PutI32(out + 16, Extra);
    }

    // Returns the entry's length. Its data lands in ByteArray only when the
    // length is above 0; a FileID above 255 arrives as 255 without data.
    // Index outside 0..count - 1, or no file opened by cOpen: returns 0 and
    // leaves the out values alone. Throws Failure for a negative FileID, for
    // data the file does not hold in full and when reading fails.
    qint32 cLoad(qint32 Index, quint8& FileID, qint32& Block, qint32& Extra, QByteArray& ByteArray,
                 qint32& ByteArraySize);

    // Entry Index of a file opened by cOpen as the file holds it: any FileID,
    // and the position even of an entry without data. Throws Failure for an
    // Index outside 0..count - 1 and when reading fails.
    struct RawEntry {
        qint32 index;
        qint32 fileId;
        qint32 block;
        qint32 position;
        qint32 length;
        qint32 extra;
    };
    // Inline, as the reading of the entry: loads and installs walk whole
    // tables.
    RawEntry cEntry(qint32 Index)
    {
        if (!IsOpen() || m_writing || Index < 0 || Index >= m_count) RefuseIndex(Index);
        const Entry entry = EntryAt(Index);
        return {Index, entry.fileId, entry.block, entry.position, entry.length, entry.extra};
    }
    // The data of an entry cEntry gave, for a length above 0: ByteArray then
    // holds exactly length bytes. Throws Failure as cLoad does for data the
    // file does not hold in full. Readers in another order than the table's
    // use it, so that the table is not read again for every entry.
    void cLoadData(const RawEntry& entry, QByteArray& ByteArray);
    // Whether the file holds all the data of an entry cEntry gave.
    bool DataHeld(const RawEntry& entry) const { return m_data.Holds(entry.position, entry.length); }
    // The file or device read or written, for copies out of it.
    QIODevice* Device() const { return m_device; }

    // Why the last cOpen, cCreate, cSave or cClose failed.
    QString ErrorString() const { return m_error; }

  private:
    struct Entry {
        qint32 fileId;
        qint32 block;
        qint32 position;
        qint32 length;
        qint32 extra;
    };

    bool IsOpen() const { return m_device != nullptr; }
    QString Name() const { return DeviceName(*m_device); }
    void Reset();
    qint32 Refuse(qint32 code, const QString& reason = QString());
    qint32 StartReading(QIODevice* device);
    qint32 CheckTableSize(qint32 NumberOfBlocks);
    qint32 StartWriting(QIODevice* device, qint32 NumberOfBlocks);
    bool WriteReservedTable();
    static void FillWithEmptyEntries(QByteArray& entries);
    bool WriteFailed();
    bool FinishWriting();
    void RequireWritable() const;
    void RequireRoomForEntry() const;
    [[noreturn]] void RefuseEntry(qint64 Position, qint32 Length) const;

    // cOpen has made sure that the file holds every entry counted.
    Entry EntryAt(qint32 Index)
    {
        const qint64 position = kHeaderSize + kEntrySize * qint64(Index);
        char bytes[kEntrySize];
        if (!m_table.ReadAt(position, bytes, kEntrySize)) ReadFailed(position, kEntrySize);
        return {le::GetI32(bytes), le::GetI32(bytes + 4), le::GetI32(bytes + 8), le::GetI32(bytes + 12),
                le::GetI32(bytes + 16)};
    }
    [[noreturn]] void RefuseIndex(qint32 Index) const;
    void ReadData(qint32 Index, const Entry& entry, QByteArray& into);
    [[noreturn]] void ReadFailed(qint64 position, qint64 size) const;

    QFile m_file;                  // the file cOpen or cCreate works on by name
    QIODevice* m_device = nullptr; // m_file or the caller's device
    qint32 m_headerCount = 0;
    qint32 m_count = 0;
    bool m_writing = false;
    QString m_error;

    // reading: loaders walk the table and the data both in order
    ReadAhead m_table{kTableChunkEntries * kEntrySize};
    ReadAhead m_data{kReadAheadSize};

    // writing
    qint32 m_reserved = 0;
    QByteArray m_entries; // room for the reserved entries, the first m_count written
    BufferedWriter m_output;
};
