#pragma once
// The game's own .uop container (magic "MYP\0"), read only. Since 7.0.24 the
// clients read art, gumps, maps, sounds and multis from these files instead
// of the MUL files whenever they exist. Not our UOP patch format: the two
// share the extension and differ in their first bytes. Numbers little-endian.
//
//   header (40 bytes)
//     +0  magic 0x0050594D ("MYP\0")   +4  version (5 converter-made, 4 newer)
//     +8  signature 0xFD23EC43          +12 offset of the first table block (64 bits)
//     +20 block capacity (100)          +24 entries in use, all blocks together
//     +28 12 zero bytes
//   table block (12 + capacity * 34 bytes), usually followed by its entries' data
//     +0  used slots                    +4  offset of the next block (64 bits, 0: last)
//     +12 capacity entries of 34 bytes:
//         +0  offset of the entry's header (64 bits; 0: an empty slot, which may
//             lie between used ones)
//         +8  header length (0 converter-made, 12 newer)
//         +12 stored size (without the header)  +16 size once decompressed
//         +20 name hash (64 bits, NameHash)      +28 data hash (Adler-32)
//         +32 compression (16 bits): 0 none, 1 zlib, 3 zlib then the symbol
//             transform of newer gumps (GumpTransform.h)
//   an entry's data starts at its offset + header length.
//
// cOpen reads the header and the whole chain of tables and refuses, with the
// reason in words, a chain that loops or leaves the file, more used slots than
// a block has, more entries than the file could hold and entries whose data
// lies past the file's end. Only the table is kept in memory (about 48 bytes
// an entry); the data is read per entry through a read-ahead window.

#include "support/FileResult.h"
#include "support/ReadAhead.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QString>
#include <vector>

class cMYP
{
  public:
    static constexpr quint32 kMagic = 0x0050594D;
    static constexpr qint64 kHeaderSize = 40;
    static constexpr qint64 kTableHeadSize = 12;
    static constexpr qint64 kEntrySize = 34;
    static constexpr qint64 kReadAheadSize = 2 << 20;
    // The slots of a table block read with its head; a larger block's rest
    // is read after it.
    static constexpr qint64 kSlotsReadAtOnce = 1024;
    // The most an entry may decompress to unless the caller sets another
    // limit: a map entry is 0.8 MB, the largest gumps a few MB.
    static constexpr qint64 kLargestEntry = 64 << 20;

    enum Compression : quint16 { Plain = 0, Zlib = 1, ZlibTransformed = 3 };

    struct Header {
        quint32 version = 0;
        quint32 signature = 0;
        qint64 firstTable = 0;
        quint32 capacity = 0;
        quint32 declaredEntries = 0; // what the header says; Entries() is what the tables hold
    };

    struct Entry {
        qint64 offset = 0; // of the entry's header
        quint32 headerLength = 0;
        quint32 storedSize = 0;
        quint32 decompressedSize = 0;
        quint64 nameHash = 0;
        quint32 dataHash = 0;
        quint16 compression = Plain;

        qint64 DataOffset() const { return offset + headerLength; }
        // The bytes the file holds for the data: the clients read a plain
        // entry's decompressed size.
        qint64 StoredExtent() const { return compression == Plain ? decompressedSize : storedSize; }
    };

    // All the chain of table blocks, or only the first: a quick look at
    // what the container holds and where its data begin.
    enum class Tables { All, First };

    qint32 cOpen(const QString& fileName, Tables tables = Tables::All);
    // The same over a device open for reading with random access, read from
    // byte 0; the device stays the caller's and open after cClose.
    qint32 cOpen(QIODevice* device, Tables tables = Tables::All);
    qint32 cClose();
    // Why the last cOpen failed.
    QString ErrorString() const { return m_error; }

    const Header& FileHeader() const { return m_header; }
    // The used entries with data (offset not 0), in the order of the tables.
    const std::vector<Entry>& Entries() const { return m_entries; }
    // The table blocks of the chain.
    qint32 TableBlocks() const { return m_tableBlocks; }
    // The entry of a name hash, or null; of two entries with one hash the
    // first counts. The first call makes the table's hash (a few ms for
    // 0x14000 entries); a walk of entries in the table's order needs none.
    const Entry* Find(quint64 nameHash) const;
    const Entry* FindNamed(QByteArrayView name) const { return Find(NameHash(name)); }
    qint64 FileSize() const { return m_input.Size(); }
    QIODevice* Device() const { return m_input.Device(); }

    // The entry's data as the clients use it: decompressed and transformed
    // back where its flag says so. Valid until the next read; for a plain
    // entry it points into the read-ahead window where it can, otherwise into
    // buffer. size gets its length. Throws Failure with the reason when the
    // data cannot be read, uses a compression no client reads, decompresses
    // to another size than the entry claims or to more than LargestEntry().
    const char* Data(const Entry& entry, qint64& size, QByteArray& buffer);
    // size bytes of the file from position on as they lie there, for copying
    // many entries' data in one piece: valid until the next read, in the
    // read-ahead window where it can, otherwise in spill. Throws Failure
    // where they cannot be read.
    const char* Bytes(qint64 position, qint64 size, QByteArray& spill);
    void SetLargestEntry(qint64 bytes) { m_largestEntry = bytes; }
    qint64 LargestEntry() const { return m_largestEntry; }

    // lookup3's hashlittle2 of name as the readers use it: a = b = c =
    // 0xDEADBEEF + length, result (b << 32) | c. Names are lower case.
    static quint64 NameHash(QByteArrayView name);

  private:
    qint32 Start(QIODevice* device, Tables tables);
    qint32 Refuse(qint32 code, const QString& reason);
    bool ReadTables(Tables tables);
    bool ReadTable(qint64 offset, qint64& next);
    void Reset();
    void Inflate(const Entry& entry, const char* stored, QByteArray& out);
    [[noreturn]] void ReadFailed(const Entry& entry, const QString& why) const;

    QFile m_file; // the file cOpen reads by name
    ReadAhead m_input{kReadAheadSize};
    Header m_header;
    std::vector<Entry> m_entries;
    mutable QHash<quint64, qint32> m_byHash; // made at the first Find
    qint32 m_tableBlocks = 0;
    qint64 m_largestEntry = kLargestEntry;
    QByteArray m_tableBytes; // a table block the window cannot serve
    QByteArray m_stored;     // compressed bytes the window cannot serve
    QByteArray m_inflated;   // before the gump transform
    QString m_error;
};
