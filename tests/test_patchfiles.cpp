/*
 * Checks how MUO and UOP patch files are written, opened, read record by record and loaded into a
 * block store. Lists of Record pass through PatchFile into bytes; these go either through Load
 * into the store of a TestPatch, which StoreContent then lists as text, or through ReadRecords,
 * which drives cMUO or cUOP directly. Slots ending in _data supply the rows for the slot of the
 * same base name, and the two are tied together by column names. The byte builders do not use cMUO
 * or cUOP, so a mistake shared by a writer and its reader still shows up.
 */
#include "TestSupport.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "core/Progress.h"
#include "core/cMUO.h"
#include "core/cUOP.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"
#include "support/UserInterface.h"

#include <QBuffer>
#include <QDir>
#include <QMap>
#include <QtTest>
#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace mPatch;
using namespace FileResult;

namespace
{

// The two UOP values differ only in the version byte and in the header's length; the records after
// it have one layout. Rows that test record handling can therefore use Uop5 alone.
enum Format { Muo, Uop4, Uop5 };

// One record as a test writes it into a patch file.
struct Record {
    // Needed for Qt's metatype system, which default-constructs values, and for ReadRecords, which
    // fills a record field by field.
    Record() = default;
    Record(qint32 field, qint32 block, qint32 extra, const QByteArray& data = {})
        : field(field), block(block), extra(extra), size(qint32(data.size())), data(data)
    {
    }
    // Gives a copy whose Size field disagrees with its data. Record(FileId::Art, 2, 0,
    // "bcd").Sized(4) writes a size of 4 followed by three bytes, which is how the tests make a
    // record that runs past the end of the file.
    Record Sized(qint32 claimed) const
    {
        Record record = *this;
        record.size = claimed;
        return record;
    }
    // Compares the claimed size as well as the bytes, so a reader that turned a size of -2 into 0
    // would not pass as equal.
    bool operator==(const Record& other) const
    {
        return field == other.field && block == other.block && extra == other.extra && size == other.size &&
               data == other.data;
    }

    qint32 field = 0; // the FileID field as the file holds it
    qint32 block = 0;
    qint32 extra = 0;
    qint32 size = 0; // the Size field; data holds the bytes really written
    QByteArray data;
};

// The length is given because the text holds zero bytes, at which a plain C string would end. It
// is 4 bytes of magic, 4 of version and three zero-terminated strings of 4, 19 and 10 bytes: 41 in
// all. MuoFile appends the record count, so the records start at byte 45.
const QByteArray kMuoHeaderText("MUOP\x01\0\0\0MUO\0Created by Mendkit\0Quillmoss\0", 41);

// Builds a MUO file: the header, the count, then for each record a 16-byte head of field, block,
// extra and size, followed by the data. Passing count makes the header promise more or fewer
// records than really follow, or a negative number.
QByteArray MuoFile(const QList<Record>& records, std::optional<qint32> count = {})
{
    QByteArray bytes = kMuoHeaderText;
    le::AppendI32(bytes, count.value_or(qint32(records.size())));
    for (const Record& record : records) {
        for (qint32 field : {record.field, record.block, record.extra, record.size})
            le::AppendI32(bytes, field);
        bytes.append(record.data);
    }
    return bytes;
}

// Builds the 12 bytes common to both versions: three letters, the version byte, the count and a
// spare number that uopVersions expects back. Version 5 adds a name field of ten bytes padded with
// zeros, making 22.
QByteArray UopHeader(quint8 version, qint32 count)
{
    QByteArray bytes("UOP");
    le::AppendU8(bytes, version);
    le::AppendI32(bytes, count);
    le::AppendI32(bytes, 0x12345678);
    if (version == 5) bytes.append(QByteArray("name\0\0\0\0\0\0", 10));
    return bytes;
}

// The head is 13 bytes here, against 16 in a MUO file: the FileID takes a single byte, and size
// comes before extra. Exchanging these two would still give a well-formed file, but one with wrong
// lengths.
QByteArray UopFile(quint8 version, const QList<Record>& records, std::optional<qint32> count = {})
{
    QByteArray bytes = UopHeader(version, count.value_or(qint32(records.size())));
    for (const Record& record : records) {
        // The cast keeps only the low byte, so a field of 256 would be written as 0 and -1 as 255.
        // Rows that need such fields are left to the MUO format.
        le::AppendU8(bytes, quint8(record.field));
        for (qint32 field : {record.block, record.size, record.extra})
            le::AppendI32(bytes, field);
        bytes.append(record.data);
    }
    return bytes;
}

QByteArray PatchFile(Format format, const QList<Record>& records, std::optional<qint32> count = {})
{
    return format == Muo ? MuoFile(records, count) : UopFile(format == Uop4 ? 4 : 5, records, count);
}

// Both UOP versions go through the same loader, because the version is taken from the file and not
// from the caller. The defaults span the full byte range of FileIDs and the blocks from 0 to
// 400000.
Status Load(Format format, Patch& patch, const QString& path, quint8 fileIdFrom = 0, quint8 fileIdTo = 255,
            qint32 blockFrom = 0, qint32 blockTo = 400000)
{
    return format == Muo ? LoadMUO(patch, path, fileIdFrom, fileIdTo, blockFrom, blockTo)
                         : LoadUOP(patch, path, fileIdFrom, fileIdTo, blockFrom, blockTo);
}

// The name under which a loader reports a failure, both in Status::operation and in its log lines.
QString LoadProc(Format format)
{
    return format == Muo ? "mPatch.LoadMUO" : "mPatch.LoadUOP";
}

// What a reader makes of a patch file: its cOpen result and reason, the
// records it delivers up to the first that fails, and that failure.
struct Reading {
    // Starts at a value the tests can tell from a result that cOpen has set.
    qint32 opened = -1;
    QString error;
    QList<Record> records;
    // Set only after the loop has delivered as many records as the header promises. With a count
    // of zero or less it is set at once, without any record.
    bool complete = false;
};

// Opens the device and loads records until the count is reached or cLoad throws a Failure. A
// record is appended only after its cLoad has returned, so one that fails halfway never appears in
// the list. The reader is closed on both of these paths; after a refused open there is nothing to
// close.
template <class PatchFile> Reading ReadRecords(QIODevice* device)
{
    PatchFile file;
    Reading reading;
    reading.opened = file.cOpen(device);
    reading.error = file.ErrorString();
    if (reading.opened != Success) return reading;
    try {
        for (qint32 n = 0; n < file.cCount(); ++n) {
            Record record;
            // cLoad delivers the FileID as one byte, while Record keeps 32 bits so that tests can
            // also write values outside 0..255. The local variable bridges the two types.
            quint8 field = 0;
            file.cLoad(field, record.block, record.extra, record.data, record.size);
            record.field = field;
            reading.records << record;
        }
        reading.complete = true;
    } catch (const Failure& failure) {
        reading.error = failure.Description();
    }
    file.cClose();
    return reading;
}

Reading ReadRecords(Format format, QIODevice* device)
{
    return format == Muo ? ReadRecords<cMUO>(device) : ReadRecords<cUOP>(device);
}

// Renders one block as a line of text, so that a failed comparison shows readable values: Block(4,
// 2, 22, "bc") gives "4/2 extra 22 size 2 6263". Pass size only where the stored size differs from
// the number of data bytes, as with a negative one.
QString Block(int fileId, qint32 block, qint32 extra, const QByteArray& data, std::optional<qint32> size = {})
{
    return QStringLiteral("%1/%2 extra %3 size %4 %5")
        .arg(fileId)
        .arg(block)
        .arg(extra)
        .arg(size.value_or(qint32(data.size())))
        .arg(QString::fromLatin1(data.toHex()));
}

// Every present block of the patch, in FileID and block order.
QStringList StoreContent(Patch& patch)
{
    QStringList blocks;
    QByteArray data;
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        for (qint32 block = 0; block < qint32(patch.Patches[fileId].Blocks.size()); ++block) {
            const BlockEntry& entry = patch.Patches[fileId].Blocks[block];
            // An offset of -1 marks a block number that has a place in the table but no block. A
            // block that is present without data has another offset and is listed.
            if (entry.Offset == -1) continue;
            // The buffer is reused between blocks, so it counts only when ReadBlock reports data;
            // otherwise an empty array is listed. The size comes from the entry, which is how a
            // stored size of -5 stays visible.
            const bool hasData = patch.ReadBlock(fileId, block, data);
            blocks << Block(fileId, block, entry.Extra, hasData ? data : QByteArray(), entry.Size);
        }
    }
    return blocks;
}

// The message the loaders show for a refused block number. Tests compare it in full, so the
// wording and the CR LF line ends are part of what is checked.
QString IllegalBlock(int fileId, qint32 block)
{
    return QStringLiteral("An block with an illegal sized blocknumber where detected and ignored:\r\n"
                          "FileID: %1\r\nBlocknumber:%2")
        .arg(fileId)
        .arg(block);
}

// Takes away the right to write a file, or to add files to a folder, while
// it lives. A privileged user ignores the permissions, so there the Linux
// immutable attribute is set where the system allows it.
class WriteProtection
{
  public:
    // Remembers the old permissions before removing the write bits, so that the destructor can
    // restore exactly those. Construction may still leave the path writable; callers must ask
    // Holds() and skip their test if it returns false.
    explicit WriteProtection(const QString& path) : m_path(path), m_permissions(QFile::permissions(path))
    {
        QFile::setPermissions(path, m_permissions & ~(QFile::WriteOwner | QFile::WriteUser |
                                                      QFile::WriteGroup | QFile::WriteOther));
#ifdef Q_OS_LINUX
        // The result of the permission change is tested rather than the user's identity, so the
        // immutable attribute is used only where removing the write bits had no effect.
        if (!Holds()) m_immutable.emplace(path);
#endif
    }
    ~WriteProtection()
    {
#ifdef Q_OS_LINUX
        m_immutable.reset(); // an immutable file takes no new permissions
#endif
        QFile::setPermissions(m_path, m_permissions);
    }
    bool Holds() const
    {
#ifdef Q_OS_UNIX
        // Asks the system instead of looking at the permission bits: for a privileged user
        // access() grants writing even when no write bit is set.
        return ::access(QFile::encodeName(m_path).constData(), W_OK) != 0;
#else
        return !QFileInfo(m_path).isWritable();
#endif
    }

  private:
    QString m_path;
    QFile::Permissions m_permissions;
#ifdef Q_OS_LINUX
    std::optional<Immutable> m_immutable;
#endif
};

#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
// Leaves the process headroom bytes of address space beyond what it uses, so
// that a block buffer sized from an untrusted length cannot be allocated.
class AddressSpaceCap
{
  public:
    // The first number in statm is the size of the process's address space in pages; multiplied by
    // the page size it gives bytes. With 50000 pages of 4096 bytes, 204800000 bytes are in use and
    // the limit becomes that plus headroom.
    explicit AddressSpaceCap(qint64 headroom)
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        statm.open(QIODevice::ReadOnly);
        const qint64 used = statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
        getrlimit(RLIMIT_AS, &m_old);
        rlimit capped = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, because an ordinary
        // process could not raise that one again in the destructor.
        capped.rlim_cur = rlim_t(used + headroom);
        setrlimit(RLIMIT_AS, &capped);
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &m_old); }

  private:
    rlimit m_old{};
};
#endif

} // namespace

// Lets QTest::addColumn and QFETCH carry these types. The macro specialises a Qt template and so
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Format)
Q_DECLARE_METATYPE(Record)

class PatchFilesTest : public QObject
{
    Q_OBJECT

  private slots:
    // Saves blocks of four kinds, first reads the file back record by record to see the FileID
    // fields as written, then loads it into a second patch. The extras include 0x7FFFFFFF and
    // negative numbers, and one Art block is present without data.
    void roundTripKeepsBlocksAndFlags()
    {
        TestPatch patch;
        const QByteArray mapBlock(196, '\x5a');
        patch.store.StoreBlock(FileId::Map, 7, 0, mapBlock.constData(), 196);
        patch.store.StoreBlock(FileId::Art, 100, 0x7FFFFFFF, "art", 3);
        patch.store.StoreBlock(FileId::Art, 101, -1, nullptr, 0);
        patch.store.StoreBlock(FileId::Light, 5, 3, "light", 5);
        patch.store.StoreBlock(FileId::Radarcol, 65535, -7, "\x01\x02", 2);
        const QStringList stored = StoreContent(patch.store);
        const QString path = patch.Path("patch.muo");
        QVERIFY(SaveMUO(patch.store, path));

        cMUO muo;
        QCOMPARE(muo.cOpen(path), Success);
        QList<QPair<int, qint32>> fields;
        QByteArray data;
        for (qint32 n = 0; n < muo.cCount(); ++n) {
            quint8 field = 0;
            qint32 block = 0, extra = 0, size = 0;
            muo.cLoad(field, block, extra, data, size);
            fields << qMakePair(int(field), block);
        }
        muo.cClose();
        // Records follow the FileID order of the store. The field also carries the kind's
        // InVerdata flag: Map, FileID 0 with flag 0, is written as 64 + 0 = 64, while Art with
        // flag 1 keeps its plain 4.
        const QList<QPair<int, qint32>> written{{64, 7}, {4, 100}, {4, 101}, {192, 5}, {193, 65535}};
        QCOMPARE(fields, written);

        Patch loaded(patch.DataFolder());
        QVERIFY(bool(loaded.InitPatch()));
        // Turns the flags round before loading, so the values checked below can only come from the
        // file. Without this, a loader that ignored the flags would pass, since both patches start
        // with the same ones.
        for (quint8 fileId : {FileId::Map, FileId::Art, FileId::Light, FileId::Radarcol, FileId::Gumps})
            loaded.InVerdata[fileId] = loaded.InVerdata[fileId] ? 0 : 1;
        QVERIFY(LoadMUO(loaded, path, 0, 255, 0, 400000));
        QCOMPARE(StoreContent(loaded), stored);
        QCOMPARE(loaded.Patches[FileId::Art].Count, 2);
        QCOMPARE(loaded.InVerdata[FileId::Map], 0);
        QCOMPARE(loaded.InVerdata[FileId::Art], 1);
        QCOMPARE(loaded.InVerdata[FileId::Light], 0);
        QCOMPARE(loaded.InVerdata[FileId::Radarcol], 0);
        QCOMPARE(loaded.InVerdata[FileId::Gumps], 0); // no Gumps blocks in the file: keeps its flag
        QVERIFY(patch.ui.messages.isEmpty());
        QVERIFY(patch.LogLines().isEmpty());
    }

    // The expected bytes are written out as hex and owe nothing to kMuoHeaderText or MuoFile.
    // Numbers are little-endian: the extra 0x11223344 appears as 44332211.
    void savedBytes_data()
    {
        QTest::addColumn<bool>("withBlocks");
        QTest::addColumn<QByteArray>("expectedHex");
        const QByteArray header = "4d554f50"
                                  "01000000"
                                  "4d554f00"
                                  "43726561746564206279204d656e646b697400"
                                  "5175696c6c6d6f737300";
        QTest::newRow("empty store: header alone") << false << header + "00000000";
        QTest::newRow("three kinds") << true
                                     << header + "03000000"
                                                 "40000000"
                                                 "01000000"
                                                 "05000000"
                                                 "00000000"
                                                 "04000000"
                                                 "02000000"
                                                 "44332211"
                                                 "02000000"
                                                 "7879"
                                                 "c0000000"
                                                 "03000000"
                                                 "ffffffff"
                                                 "01000000"
                                                 "7a";
    }

    void savedBytes()
    {
        QFETCH(bool, withBlocks);
        QFETCH(QByteArray, expectedHex);
        TestPatch patch;
        // Stored in the reverse of the expected order, so the file shows that records are sorted
        // by FileID and not by the time of storing.
        if (withBlocks) {
            patch.store.StoreBlock(FileId::Light, 3, -1, "z", 1);
            patch.store.StoreBlock(FileId::Art, 2, 0x11223344, "xy", 2);
            patch.store.StoreBlock(FileId::Map, 1, 5, nullptr, 0);
        }
        QVERIFY(SaveMUO(patch.store, patch.Path("small.muo")));
        QCOMPARE(patch.ReadFile("small.muo").toHex(), expectedHex);

        // Rebuilt before the load, so that the count below comes from the file and not from the
        // blocks stored above.
        patch.store.CreatePatchStructures();
        QVERIFY(LoadMUO(patch.store, patch.Path("small.muo"), 0, 255, 0, 400000));
        QCOMPARE(patch.store.PresentBlocks(), withBlocks ? 3 : 0);
    }

    // The columns shared by loadRecords and headsAgreeWithTheLoad. Rows must be streamed in this
    // order: expected lists the store's content, messages what the user is shown, and logged tells
    // whether the load ends in a logged failure.
    static void LoadRecordsColumns()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QList<Record>>("records");
        QTest::addColumn<qint32>("count");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("logged");
    }

    // The rows of loadRecords for format; those of the FileID fields outside
    // 0..255 are the MUO's alone.
    static void LoadRecordsRows(Format format)
    {
        const Record art1(FileId::Art, 1, 11, "a");
        const Record art2(FileId::Art, 2, 22, "bc");
        const QStringList both{Block(4, 1, 11, "a"), Block(4, 2, 22, "bc")};
        const QStringList first{Block(4, 1, 11, "a")};
        // Starts a row with the format already streamed in, so each use below continues with the
        // list of records.
        auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s %s", format == Muo ? "MUO" : "UOP", name) << format;
        };
        // A block number above the kind's limit costs only that record: art2 comes after both
        // refused ones and is still stored.
        row("block above MaxBlock: message, skipped")
            << QList<Record>{art1, Record(33, 5, 0, "x"), Record(FileId::Statics, 0x70000, 0, "y"), art2}
            << 4 << both << QStringList{IllegalBlock(33, 5), IllegalBlock(2, 0x70000)} << false;
        row("FileIDs 252 and 255 dropped silently")
            << QList<Record>{art1, Record(252, 0, 0, "x"), Record(255, 0, 0, "y"), art2} << 4 << both
            << QStringList() << false;
        // Block 0 of FileID 33 is not refused by number as block 5 is above, but the kind has
        // nowhere to store it. This ends the load with a logged failure, so art2 is not reached,
        // while art1 stays stored.
        row("kind without block table ends the load")
            << QList<Record>{art1, Record(33, 0, 0, "x"), art2} << 3 << first << QStringList() << true;
        row("later record wins") << QList<Record>{Record(FileId::Art, 5, 1, "old"),
                                                  Record(FileId::Art, 5, 2, "newer")}
                                 << 2 << QStringList{Block(4, 5, 2, "newer")} << QStringList() << false;
        // A negative size takes no data bytes from the file, otherwise art2 behind it would be
        // misread. The entry keeps the -5. The expected lines are in block order 2, 3, 4, although
        // the file has them as 3, 4, 2.
        row("size 0 and negative: present without data")
            << QList<Record>{Record(FileId::Art, 3, 0), Record(FileId::Art, 4, 9).Sized(-5), art2} << 3
            << QStringList{Block(4, 2, 22, "bc"), Block(4, 3, 0, {}), Block(4, 4, 9, {}, -5)}
            << QStringList() << false;
        row("size 0x7FFFFFFF ends the load")
            << QList<Record>{art1, Record(FileId::Art, 2, 0, "bcd").Sized(0x7FFFFFFF)} << 2 << first
            << QStringList() << true;
        // Claims 4 bytes where 3 are left, the smallest possible overrun, which catches a bounds
        // check that is off by one.
        row("size one past the end ends the load")
            << QList<Record>{art1, Record(FileId::Art, 2, 0, "bcd").Sized(4)} << 2 << first
            << QStringList() << true;
        // The header promises three records and the file ends after the first, so the failure
        // comes while reading the second head.
        row("count above the records ends the load")
            << QList<Record>{art1} << 3 << first << QStringList() << true;
        row("negative count reads nothing")
            << QList<Record>{art1} << -1 << QStringList() << QStringList() << false;
        // A UOP record holds the FileID in one byte and cannot express the fields of the rows that
        // follow.
        if (format != Muo) return;
        row("FileID field 256 ends the load")
            << QList<Record>{art1, Record(256, 0, 0), art2} << 3 << first << QStringList() << true;
        row("FileID field -1 ends the load")
            << QList<Record>{art1, Record(-1, 0, 0), art2} << 3 << first << QStringList() << true;
    }

    void loadRecords_data()
    {
        LoadRecordsColumns();
        LoadRecordsRows(Muo);
        LoadRecordsRows(Uop5);
    }

    // Runs one row through the loader and checks the stored blocks, the messages, the returned
    // Status and the log against each other. The record limits are the defaults of Load.
    void loadRecords()
    {
        QFETCH(Format, format);
        QFETCH(QList<Record>, records);
        QFETCH(qint32, count);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, messages);
        QFETCH(bool, logged);
        TestPatch patch;
        patch.WriteFile("records.bin", PatchFile(format, records, count));

        Status status;
        {
#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
            // Leaves 512 MiB of room. A record that claims 0x7FFFFFFF bytes, nearly 2 GiB, then
            // cannot get its buffer, so the loader has to compare the size with the file before
            // allocating. The inner scope lifts the cap before the results are checked.
            AddressSpaceCap cap(512 << 20);
#endif
            status = Load(format, patch.store, patch.Path("records.bin"));
        }

        QCOMPARE(StoreContent(patch.store), expected);
        QCOMPARE(patch.ui.messages, messages);
        QCOMPARE(status.ok, !logged);
        QCOMPARE(status.logged, logged);
        if (logged) QCOMPARE(status.operation, LoadProc(format));
        // Each skipped block is logged under the loader's name, then the failure.
        const QStringList log = patch.LogLines();
        QCOMPARE(log.size(), messages.size() + (logged ? 1 : 0));
        for (const QString& line : log)
            QVERIFY2(line.contains(" " + LoadProc(format) + ": "), qPrintable(line));
        // Failing to allocate would also end the load and be logged, so the reason is checked too:
        // the size must be refused, not tried.
        if (logged) QVERIFY2(!log.last().contains("out of memory"), qPrintable(log.last()));
        // Holds because the rows expect stored blocks of the Art kind only. A row that expects
        // another kind would need a different check here.
        QCOMPARE(patch.store.Patches[FileId::Art].Count, qint32(expected.size()));
    }

    // A listing reads only the record heads and finds what the load
    // stores, refuses and reports, the bytes aside; blocks larger than the
    // read-ahead's gap are skipped, not read.
    void headsAgreeWithTheLoad_data()
    {
        LoadRecordsColumns();
        LoadRecordsRows(Muo);
        // One and a half times the gap, so that stepping over such a block is longer than the gap;
        // the doubled block in the row below is three gaps long.
        const QByteArray large((ReadAhead::kSequentialGap * 3) / 2, 'L');
        QTest::newRow("MUO large and small blocks")
            << Muo
            << QList<Record>{Record(FileId::Gumps, 1, 5, large), Record(FileId::Art, 1, 11, "a"),
                             Record(FileId::Gumps, 2, 6, large), Record(FileId::Gumps, 3, 7, large + large),
                             Record(FileId::Art, 2, 22, "bc")}
            << 5 << QStringList() << QStringList() << false;
    }

    // Compares the listing with the load itself, so the expected, messages and logged columns are
    // not fetched and may stay empty in a row. The upper limit of 500000 lies above block 0x70000,
    // which is 458752, so that block is left out for its number and not by the limits.
    void headsAgreeWithTheLoad()
    {
        QFETCH(Format, format);
        QFETCH(QList<Record>, records);
        QFETCH(qint32, count);
        TestPatch patch;
        patch.WriteFile("records.muo", PatchFile(format, records, count));
        const Status loaded = LoadMUO(patch.store, patch.Path("records.muo"), 0, 255, 0, 500000);
        const QStringList loadMessages = patch.ui.messages;
        const QStringList loadLog = patch.LogLines();

        mPatch::MuoHeads heads;
        const Status read = mPatch::ReadMuoHeads(patch.Path("records.muo"), heads);
        QCOMPARE(read.ok, loaded.ok);
        QCOMPARE(read.reason, loaded.reason);
        // Both calls report to the same TestPatch, so the load's messages must appear twice in a
        // row. The log is handled likewise: only the lines after loadLog belong to the listing.
        QCOMPARE(patch.ui.messages, loadMessages + loadMessages);
        QCOMPARE(patch.LogLines().mid(loadLog.size()).size(), loadLog.size());
        QStringList listed, stored;
        for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
            // Builds a callback that appends one line per block to the given list. Using it for
            // both sources makes the two lists comparable line by line, with HasData standing in
            // for the bytes that the listing does not read.
            const auto lineInto = [fileId](QStringList& lines) {
                return [fileId, &lines](qint32 block, const BlockEntry& entry) {
                    lines << QStringLiteral("%1 %2 %3 %4 %5")
                                 .arg(fileId)
                                 .arg(block)
                                 .arg(entry.Extra)
                                 .arg(entry.Size)
                                 .arg(entry.HasData());
                };
            };
            heads.ForEachPresent(fileId, 0, INT32_MAX, lineInto(listed));
            patch.store.ForEachPresent(fileId, 0, INT32_MAX, lineInto(stored));
            QCOMPARE(heads.Count(fileId), patch.store.Patches[size_t(fileId)].Count);
        }
        QCOMPARE(listed, stored);
    }

    // Limits pick what is stored, not what is looked at: every record still
    // sets its kind's flag and still has its block number checked.
    void limitsSelectStoredBlocksOnly()
    {
        TestPatch patch;
        patch.store.InVerdata[FileId::Map] = 1;
        // Blocks 99 and 201 lie just outside the limits 100 to 200, while 100 and 200 lie on them
        // and must be stored. The Map and Gumps records have a FileID outside the limits, yet
        // their fields of 64 and more set both flags to 0.
        const QList<Record> records{
            Record(FileId::Art, 99, 0, "a"),   Record(FileId::Art, 100, 0, "b"),
            Record(FileId::Art, 200, 0, "c"),  Record(FileId::Art, 201, 0, "d"),
            Record(64 + FileId::Map, 150, 0),  Record(64 + FileId::Gumps, 150, 0, "e"),
            Record(FileId::Statics, 0x70000, 0)};
        patch.WriteFile("limits.muo", MuoFile(records));
        QVERIFY(LoadMUO(patch.store, patch.Path("limits.muo"), FileId::Art, FileId::Art, 100, 200));
        QCOMPARE(StoreContent(patch.store), (QStringList{Block(4, 100, 0, "b"), Block(4, 200, 0, "c")}));
        QCOMPARE(patch.ui.messages, QStringList{IllegalBlock(FileId::Statics, 0x70000)});
        QCOMPARE(patch.store.InVerdata[FileId::Map], 0);
        QCOMPARE(patch.store.InVerdata[FileId::Gumps], 0);
        QCOMPARE(patch.store.InVerdata[FileId::Statics], 1);
    }

    // Empty bytes mean that no file is written, which is how the missing file comes about. Byte 4
    // is the low byte of the version number, and the cut at 20 bytes falls inside the second
    // header string.
    void refusedMuoLoadsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = MuoFile({Record(FileId::Art, 1, 0, "a")});
        QByteArray version2 = good;
        version2[4] = 2;
        QTest::newRow("empty name") << QString() << QByteArray();
        QTest::newRow("no such file") << "missing.muo" << QByteArray();
        QTest::newRow("version 2") << "v2.muo" << version2;
        QTest::newRow("header cut in the strings") << "short.muo" << good.left(20);
    }

    void refusedMuoLoadsNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        TestPatch patch;
        if (!bytes.isEmpty()) patch.WriteFile(name, bytes);
        const QString path = name.isEmpty() ? QString() : patch.Path(name);
        // The record in the test file has the plain field 4, which would set this flag to 1. That
        // it is still 0 afterwards shows that no record was looked at.
        patch.store.InVerdata[FileId::Art] = 0;
        const Status status = LoadMUO(patch.store, path, 0, 255, 0, 400000);
        QVERIFY(!status);
        // A file refused at opening is reported through the returned Status alone, unlike a
        // failure among the records, which is also logged.
        QVERIFY(!status.logged);
        QCOMPARE(patch.store.PresentBlocks(), 0);
        QCOMPARE(patch.store.InVerdata[FileId::Art], 0);
        QVERIFY(patch.ui.messages.isEmpty());
        QVERIFY(patch.LogLines().isEmpty());
    }

    // A patch the user may not write is read as any other.
    void writeProtectedMuoLoads()
    {
        TestPatch patch;
        patch.WriteFile("locked.muo", MuoFile({Record(FileId::Art, 1, 0, "a")}));
        const WriteProtection protection(patch.Path("locked.muo"));
        if (!protection.Holds()) QSKIP("this user can write any file");
        QVERIFY(LoadMUO(patch.store, patch.Path("locked.muo"), 0, 255, 0, 400000));
        QCOMPARE(StoreContent(patch.store), QStringList{Block(FileId::Art, 1, 0, "a")});
    }

    // Byte-exact UOP files: the records start right after a 12-byte (version
    // 4) or 22-byte (version 5) header; other versions are refused.
    void uopVersions_data()
    {
        QTest::addColumn<quint8>("version");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("loads");
        const QByteArray common = QByteArray::fromHex("02000000"
                                                      "78563412");
        const QByteArray name("abc\0\0\0\0\0\0\0", 10);
        QTest::newRow("version 4") << quint8(4) << "UOP\x04" + common << true;
        QTest::newRow("version 5") << quint8(5) << "UOP\x05" + common + name << true;
        QTest::newRow("version 3") << quint8(3) << "UOP\x03" + common << false;
        QTest::newRow("version 6") << quint8(6) << "UOP\x06" + common + name << false;
    }

    // Tests the reader class first and then the loader on the same bytes. The second record
    // follows directly on 196 bytes of map data, so a header taken as too long or too short would
    // spoil both records.
    void uopVersions()
    {
        QFETCH(quint8, version);
        QFETCH(QByteArray, header);
        QFETCH(bool, loads);
        TestPatch patch;
        const QByteArray mapBlock(196, '\x3c');
        const QByteArray records = QByteArray::fromHex("00"
                                                       "05000000"
                                                       "c4000000"
                                                       "efbeadde") +
                                   mapBlock +
                                   QByteArray::fromHex("04"
                                                       "09000000"
                                                       "00000000"
                                                       "01000000");
        patch.WriteFile("patch.uop", header + records);

        cUOP uop;
        QCOMPARE(uop.cOpen(patch.Path("patch.uop")), loads ? Success : UnsupportedVersion);
        // The version is available even after a refused open, since the error text has to name it.
        QCOMPARE(uop.Header().Version, version);
        if (!loads) QCOMPARE(uop.ErrorString(), QStringLiteral("unsupported version %1").arg(version));
        if (loads) {
            QCOMPARE(uop.cCount(), 2);
            QCOMPARE(uop.Header().Spare, 0x12345678);
            QCOMPARE(uop.Header().Name, QByteArray(version == 5 ? "abc" : ""));
        }
        uop.cClose();

        // The FileID byte 0 stands for plain Map here. The flag is 1 before and after, whether or
        // not the file loads.
        patch.store.InVerdata[FileId::Map] = 1;
        QCOMPARE(bool(LoadUOP(patch.store, patch.Path("patch.uop"), 0, 255, 0, 400000)), loads);
        const QStringList expected{Block(0, 5, qint32(0xdeadbeef), mapBlock), Block(4, 9, 1, {})};
        QCOMPARE(StoreContent(patch.store), loads ? expected : QStringList());
        QCOMPARE(patch.store.InVerdata[FileId::Map], 1);
        QVERIFY(patch.LogLines().isEmpty());
    }

    // Every cut of a small file: never a crash, the records delivered are
    // exactly those that the cut leaves whole, and the cut is reported.
    void truncationAtEveryByte_data()
    {
        QTest::addColumn<Format>("format");
        QTest::newRow("MUO") << Muo;
        QTest::newRow("UOP 4") << Uop4;
        QTest::newRow("UOP 5") << Uop5;
    }

    // Reads the file at each length from whole down to empty. For MUO the header ends at 45 and
    // the records at 64, 80, 101 and 117: a cut at 79 opens, delivers one record and then reports
    // the cut, while a cut at 44 is refused at opening.
    void truncationAtEveryByte()
    {
        QFETCH(Format, format);
        const QList<Record> records{Record(FileId::Art, 1, 1, "abc"), Record(FileId::Art, 2, 2),
                                    Record(FileId::Gumps, 7, 3, "defgh"),
                                    Record(FileId::Art, 3, 4).Sized(-2)};
        const qint32 count = qint32(records.size());
        const QByteArray whole = PatchFile(format, records);
        // Found by building a file with no records. The ends of the records are measured in the
        // same way from growing prefixes of the list, so no head sizes need to be repeated here.
        const qint64 headerEnd = PatchFile(format, {}, count).size();
        QList<qint64> recordEnds;
        for (int n = 1; n <= records.size(); ++n)
            recordEnds << PatchFile(format, records.mid(0, n), count).size();

        for (qint64 cut = whole.size(); cut >= 0; --cut) {
            MemoryDevice device(whole.left(cut));
            const Reading reading = ReadRecords(format, &device);
            const QString at = QStringLiteral("cut at %1: %2").arg(cut).arg(reading.error);
            const qint64 wholeRecords =
                std::count_if(recordEnds.begin(), recordEnds.end(), [&](qint64 end) { return end <= cut; });
            QVERIFY2(reading.opened == (cut < headerEnd ? CannotOpen : Success), qPrintable(at));
            QVERIFY2(reading.records == records.mid(0, wholeRecords), qPrintable(at));
            QVERIFY2(reading.complete == (cut == whole.size()), qPrintable(at));
            if (cut < whole.size()) QVERIFY2(reading.error.contains("is cut short"), qPrintable(at));
        }
    }

    void saveAndLoadReportProgress()
    {
        TestPatch patch;
        for (qint32 block = 0; block < 40000; ++block)
            patch.store.StoreBlock(FileId::Art, block, block, nullptr, 0);
        QVERIFY(SaveMUO(patch.store, patch.Path("many.muo")));
        // The counter is not reset between the two halves: two calls belong to the save, and the
        // total of 4 further down means two more for the load.
        QCOMPARE(patch.ui.breaths, 2);
        QCOMPARE(UI().WaitProgress, 99);

        patch.store.CreatePatchStructures();
        // Reset so that the 99 checked after the load was set by the load and is not left over
        // from the save.
        UI().WaitProgress = 0;
        QVERIFY(LoadMUO(patch.store, patch.Path("many.muo"), 0, 255, 0, 400000));
        QCOMPARE(patch.ui.breaths, 4);
        QCOMPARE(UI().WaitProgress, 99);
        QCOMPARE(patch.store.Patches[FileId::Art].Count, 40000);
        QCOMPARE(patch.store.Patches[FileId::Art].Blocks[39999].Extra, 39999);
    }

    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("target is a folder") << "target is a folder";
#ifdef Q_OS_UNIX
        QTest::newRow("disk full while writing") << "disk full";
#endif
    }

    // Puts an obstacle in the way of SaveMUO and compares the folder before and after. The old
    // file must keep its bytes and no partial file may remain; the failure must give exactly one
    // log line.
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, obstacle);
        TestPatch patch;
        QDir(patch.Folder()).mkdir("patches");
        const QString target = patch.Path("patches/patch.muo");
        if (obstacle == "target is a folder") {
            QDir(patch.Folder()).mkdir("patches/patch.muo");
            // The file inside keeps the folder from being empty, and the snapshot shows that it
            // survives the failed save.
            patch.WriteFile("patches/patch.muo/inside.muo", "keep");
        } else {
            patch.store.StoreBlock(FileId::Art, 1, 0, "old", 3);
            QVERIFY(SaveMUO(patch.store, target));
        }
        const QByteArray block(4096, 'n');
        // Fifty blocks of 4096 bytes make 204800 bytes of data, well above the limit of 65536 used
        // for the full disk, so that save fails in the middle of writing.
        for (qint32 n = 0; n < 50; ++n)
            patch.store.StoreBlock(FileId::Gumps, n, n, block.constData(), qint32(block.size()));
        patch.store.FlushStore();
        const QMap<QString, QByteArray> before = FolderSnapshot(patch.Path("patches"));

        bool saved = true;
        {
            // Both obstacles live only in this scope, so the folder and the log are examined with
            // the normal rights and limits restored. They are optional because a row uses one of
            // them at most.
            std::optional<WriteProtection> protection;
            if (obstacle == "read-only folder") {
                protection.emplace(patch.Path("patches"));
                if (!protection->Holds()) QSKIP("this user can write any folder");
            }
#ifdef Q_OS_UNIX
            std::optional<FileSizeLimit> limit;
            if (obstacle == "disk full") limit.emplace(64 * 1024);
#endif
            saved = bool(SaveMUO(patch.store, target));
        }

        QVERIFY(!saved);
        QCOMPARE(FolderSnapshot(patch.Path("patches")), before);
        const QStringList log = patch.LogLines();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(" mPatch.SaveMUO: "), qPrintable(log.first()));
    }

    // Uses a single cMUO throughout, so the order of calls matters: each refused open or create
    // must leave it closed, or the next call would return AlreadyOpen or CreateWhileOpen instead.
    // Once it is open, those two refusals must leave the file open for the cClose that follows.
    void muoResultCodes()
    {
        TestPatch patch;
        // The first four bytes are not compared with anything: the file opens and the header
        // returns them as they are.
        patch.WriteFile("any-magic.muo", "ABCD" + MuoFile({}).mid(4));
        QByteArray version2 = MuoFile({});
        version2[4] = 2;
        patch.WriteFile("v2.muo", version2);
        cMUO muo;
        QCOMPARE(muo.Version, QStringLiteral("0.5"));
        QCOMPARE(muo.cClose(), NotOpen);
        QCOMPARE(muo.ErrorString(), FileResultText(NotOpen));
        QCOMPARE(muo.cOpen(patch.Path("missing.muo")), NoSuchFile);
        QCOMPARE(muo.cOpen(patch.Path("v2.muo")), UnsupportedVersion);
        QCOMPARE(muo.ErrorString(), QStringLiteral("unsupported version 2"));
        QCOMPARE(muo.cCreate(patch.Path("no/such/folder.muo")), CannotCreate);
        QCOMPARE(muo.cOpen(patch.Path("any-magic.muo")), Success);
        QCOMPARE(muo.Header().Magic, QByteArray("ABCD"));
        QCOMPARE(muo.Header().Author, QStringLiteral("Quillmoss"));
        QCOMPARE(muo.cOpen(patch.Path("any-magic.muo")), AlreadyOpen);
        QCOMPARE(muo.cCreate(patch.Path("new.muo")), CreateWhileOpen);
        QCOMPARE(muo.cClose(), Success);
        QCOMPARE(muo.cClose(), NotOpen);
    }

    // The new file only takes the name when it is complete; when that last
    // step fails nothing is left behind.
    void muoCloseThatCannotReplaceFails()
    {
        TestPatch patch;
        QDir(patch.Folder()).mkdir("out");
        const QString target = patch.Path("out/patch.muo");
        cMUO muo;
        QCOMPARE(muo.cCreate(target), Success);
        // cSave returns the number of data bytes, or -1 for a record without data.
        QCOMPARE(muo.cSave(FileId::Art, 1, 0, "abc", 3), 3);
        QCOMPARE(muo.cSave(FileId::Art, 2, 0, {}, 0), -1);
        QVERIFY(!QFileInfo::exists(target));
        // The folder is made between cCreate and cClose, so creating succeeds and only the final
        // step of taking the name meets the obstacle.
        QDir(patch.Folder()).mkdir("out/patch.muo");
        QCOMPARE(muo.cClose(), CloseFailed);
        QVERIFY(!muo.ErrorString().isEmpty());
        // Hidden entries are listed as well, so a leftover temporary file would be found even
        // under a hidden name.
        QCOMPARE(QDir(patch.Path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"patch.muo"});
        QVERIFY(QFileInfo(target).isDir());
    }

    void uopResultCodes()
    {
        TestPatch patch;
        const QByteArray good = UopFile(5, {});
        // 11 bytes are one short of the common header. 15 bytes hold all of it but only three of
        // the ten name bytes, which must be refused as well.
        patch.WriteFile("short.uop", good.left(11));
        patch.WriteFile("name-cut.uop", good.left(15));
        patch.WriteFile("good.uop", good);
        cUOP uop;
        QCOMPARE(uop.Version, QStringLiteral("0.5"));
        QCOMPARE(uop.cClose(), NotOpen);
        QCOMPARE(uop.ErrorString(), FileResultText(NotOpen));
        QCOMPARE(uop.cOpen(patch.Path("missing.uop")), NoSuchFile);
        QCOMPARE(uop.ErrorString(), FileResultText(NoSuchFile));
        QCOMPARE(uop.cOpen(patch.Path("short.uop")), CannotOpen);
        QCOMPARE(uop.ErrorString(), QStringLiteral("the header is cut short"));
        QCOMPARE(uop.cOpen(patch.Path("name-cut.uop")), CannotOpen);
        QCOMPARE(uop.ErrorString(), QStringLiteral("the header is cut short"));
        QCOMPARE(uop.cOpen(patch.Path("good.uop")), Success);
        QCOMPARE(uop.cOpen(patch.Path("good.uop")), AlreadyOpen);
        QCOMPARE(uop.ErrorString(), FileResultText(AlreadyOpen));
        QCOMPARE(uop.cClose(), Success);
    }

    // A MUO file written into a device is byte for byte the file the format
    // describes, and reads back; the device stays the caller's.
    void muoOverADevice()
    {
        // The field 64 + Map passes through cMUO unchanged in both directions; splitting it into
        // FileID and flag is left to the loader.
        const QList<Record> records{Record(FileId::Art, 1, 11, "abc"), Record(64 + FileId::Map, 2, -1),
                                    Record(FileId::Gumps, 3, 0x7FFFFFFF, QByteArray(70000, 'g'))};
        QBuffer buffer;
        // Opened for both directions because the same buffer first takes the file and is then
        // handed to the reader.
        buffer.open(QIODevice::ReadWrite);
        cMUO muo;
        QCOMPARE(muo.cCreate(&buffer), Success);
        for (const Record& record : records)
            muo.cSave(record.field, record.block, record.extra, record.data, record.size);
        QCOMPARE(muo.cClose(), Success);
        QVERIFY(buffer.isOpen());
        QVERIFY(buffer.data() == MuoFile(records));

        const Reading reading = ReadRecords<cMUO>(&buffer);
        QCOMPARE(reading.opened, Success);
        QVERIFY(reading.complete);
        QVERIFY(reading.records == records);
        QVERIFY(buffer.isOpen());
    }

    void devicesTheReadersRefuse_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<DeviceState>("state");
        QTest::addColumn<QString>("reason");
        for (Format format : {Muo, Uop5}) {
            const char* name = format == Muo ? "MUO" : "UOP";
            QTest::addRow("%s: not open", name)
                << format << DeviceState::Closed << "the device is not open for reading";
            QTest::addRow("%s: write-only", name)
                << format << DeviceState::WriteOnly << "the device is not open for reading";
            QTest::addRow("%s: sequential", name)
                << format << DeviceState::Sequential << "the device can only be read in sequence";
        }
    }

    void devicesTheReadersRefuse()
    {
        QFETCH(Format, format);
        QFETCH(DeviceState, state);
        QFETCH(QString, reason);
        MemoryDevice device(PatchFile(format, {Record(FileId::Art, 1, 0, "a")}), state);
        const Reading reading = ReadRecords(format, &device);
        QCOMPARE(reading.opened, CannotOpen);
        QCOMPARE(reading.error, reason);
        // A null pointer must be refused with a reason of its own and leave no records, in the
        // same way as an unsuitable device.
        const Reading none = ReadRecords(format, nullptr);
        QCOMPARE(none.opened, CannotOpen);
        QCOMPARE(none.error, QStringLiteral("no device was given"));
    }

    void muoWriterRefusesAReadOnlyDevice()
    {
        MemoryDevice device({});
        cMUO muo;
        QCOMPARE(muo.cCreate(&device), CannotCreate);
        QCOMPARE(muo.ErrorString(), QStringLiteral("the device is not open for writing"));
        // A refused cCreate leaves the writer closed, so there is nothing to finish.
        QCOMPARE(muo.cClose(), NotOpen);
    }
};

// Runs the slots under a QCoreApplication, without a display. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(PatchFilesTest)
#include "test_patchfiles.moc"
