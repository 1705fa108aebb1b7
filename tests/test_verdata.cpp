/*
 * Tests reading, writing, importing, installing, compacting and verifying of verdata files, which
 * hold a count, a table of 20-byte entries and the data behind it. Fixture builds such files in
 * memory, damaged ones included; a test places them in the folder of a TestPatch, runs cVerdata,
 * mVerdata or mVerify on them and compares bytes, messages and log lines. Results are read back
 * either through cLoad or straight from the bytes, so that a fault shared by reader and writer
 * still shows. The install tests also compare the whole folder before and after, because a refused
 * or failed install must leave it unchanged.
 */
#include "TestSupport.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "gamefiles/cVerdata.h"
#include "gamefiles/mVerdata.h"
#include "gamefiles/mVerify.h"
#include "support/AppTitle.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

// The fields stand in the order the table holds them, five little-endian 32-bit numbers or 20
// bytes. LoadedEntry and FileEntry order theirs differently, which matters in the brace
// initialisers below.
struct RawEntry {
    qint32 fileId;
    qint32 block;
    qint32 position;
    qint32 length;
    qint32 extra;
};

// A verdata file: entries added with data get it placed behind the table in
// order; raw entries keep their fields as given.
class Fixture
{
  public:
    Fixture& Add(qint32 fileId, qint32 block, qint32 extra, const QByteArray& data)
    {
        // The position 0 is a placeholder that Bytes() replaces once the size of the table is
        // known.
        m_entries.push_back({fileId, block, 0, qint32(data.size()), extra});
        m_data.push_back(data);
        return *this;
    }
    Fixture& AddRaw(const RawEntry& entry)
    {
        m_entries.push_back(entry);
        // The empty array keeps m_data in step with m_entries, and it is also the mark by which
        // Bytes() leaves the position alone.
        m_data.push_back(QByteArray());
        return *this;
    }
    QByteArray Bytes() const { return Bytes(m_entries.size()); }
    // The header count is free to disagree with the entries, which is how tests get files that
    // claim too many, too few or a negative number; the table still holds what was added.
    QByteArray Bytes(qint32 headerCount) const
    {
        QByteArray table;
        QByteArray data;
        le::AppendI32(table, headerCount);
        // The data starts behind the count and the table. With two entries that is 4 + 20 * 2 =
        // 44, so data "a" and "b" get the positions 44 and 45.
        const qint32 dataStart = 4 + 20 * m_entries.size();
        for (int i = 0; i < m_entries.size(); ++i) {
            RawEntry entry = m_entries[i];
            // data holds the bytes of the entries before this one, so its size is the offset
            // within the data part.
            if (!m_data[i].isEmpty()) entry.position = dataStart + data.size();
            for (qint32 field : {entry.fileId, entry.block, entry.position, entry.length, entry.extra})
                le::AppendI32(table, field);
            data += m_data[i];
        }
        return table + data;
    }

  private:
    QList<RawEntry> m_entries;
    QList<QByteArray> m_data;
};

// The FileID is a byte because cLoad fills it by reference; a FileID of 300 cannot be told here,
// which is why EntriesInFile uses a type of its own.
struct LoadedEntry {
    quint8 fileId = 0;
    qint32 block = 0;
    qint32 extra = 0;
    qint32 length = 0;
    QByteArray data;
    bool operator==(const LoadedEntry& other) const
    {
        return fileId == other.fileId && block == other.block && extra == other.extra &&
               length == other.length && data == other.data;
    }
};

// The entries cLoad delivers from an opened file, up to the first that
// fails; closes the file.
QList<LoadedEntry> LoadEntries(cVerdata& verdata, bool* complete = nullptr)
{
    QList<LoadedEntry> entries;
    try {
        // An index runs up to cCount(), the entries the file really holds, and not to the header's
        // count, which may be larger. A caller who wants to know of the difference has to compare
        // the two before this call, since it closes the file.
        for (qint32 i = 0; i < verdata.cCount(); ++i) {
            LoadedEntry entry;
            verdata.cLoad(i, entry.fileId, entry.block, entry.extra, entry.data, entry.length);
            entries << entry;
        }
        // The flag is set on both ways out, so a caller can tell a list that ended early from a
        // whole one.
        if (complete) *complete = true;
    } catch (const Failure&) {
        if (complete) *complete = false;
    }
    // Standing behind the catch, this closes the file after a failed entry as well.
    verdata.cClose();
    return entries;
}

// The result of cOpen is not looked at: a file that cannot be opened has the count 0 and gives an
// empty list.
QList<LoadedEntry> LoadEntries(const QString& fileName)
{
    cVerdata verdata;
    verdata.cOpen(fileName);
    return LoadEntries(verdata);
}

// Reads four bytes without checking the size, so at + 4 must not pass the end of the file.
qint32 FieldAt(const QByteArray& file, qint64 at)
{
    return le::GetI32(file.constData() + at);
}

// Takes the fill first and the size second, the reverse of the QByteArray constructor it calls.
QByteArray Bytes(char fill, int size)
{
    return QByteArray(size, fill);
}

// The patch's folder but its log and its own data folder.
QMap<QString, QByteArray> FolderContents(const TestPatch& patch)
{
    // The log is left out because a failing install writes to it, which would make the before and
    // after snapshots differ.
    return FolderSnapshot(patch.Folder(), {AppTitle() + QStringLiteral(".log"), QStringLiteral("data")});
}

// A folder that no file can replace and that cannot be removed as a file.
void MakeFolder(const TestPatch& patch, const QString& name)
{
    QDir(patch.Folder()).mkdir(name);
    // The file inside keeps the folder from being empty, so an rmdir fails on it too.
    patch.WriteFile(name + QStringLiteral("/keep"), "x");
}

// An entry as the file's bytes hold it, with the data at its position.
struct FileEntry {
    // Kept at 32 bits, so FileIDs such as 300 or -1 are compared as the file holds them.
    qint32 fileId = 0;
    qint32 block = 0;
    qint32 length = 0;
    qint32 extra = 0;
    QByteArray data;
    bool operator==(const FileEntry& other) const
    {
        return fileId == other.fileId && block == other.block && length == other.length &&
               extra == other.extra && data == other.data;
    }
};

// Read straight from the bytes, without the reader under test.
QList<FileEntry> EntriesInFile(const QByteArray& file)
{
    QList<FileEntry> entries;
    // Takes the header's word for the count, so it suits files whose table is complete, such as a
    // finished install.
    const qint32 count = FieldAt(file, 0);
    for (qint32 i = 0; i < count; ++i) {
        // Entry 1 starts at 4 + 20 = 24, with FileID at 24, block at 28, position at 32, length at
        // 36 and extra at 40. The product is taken in 64 bits so that a large count cannot
        // overflow it.
        const qint64 at = 4 + 20 * qint64(i);
        const qint32 position = FieldAt(file, at + 8);
        const qint32 length = FieldAt(file, at + 12);
        entries.append({FieldAt(file, at), FieldAt(file, at + 4), length, FieldAt(file, at + 16),
                        length > 0 ? file.mid(position, length) : QByteArray()});
    }
    return entries;
}

// Also serves as a switch: installFailureChangesNothing checks the end of the message too when a
// row expects this start.
const QString kUnchangedStart = QStringLiteral("Unable to install the new verdata.mul into ");

// What installFailureChangesNothing puts in the way of an install: a folder under a name the
// install needs, a limit on the file size, or damage in the old verdata.mul.
enum class Injection {
    None,
    TmpIsFolder,
    BackupIsFolder,
    BakIsFolder,
    DiskFull,
    OldEntryCutShort,
    OldHeaderTooLarge,
    OldNegativeFileID
};

// A game folder of the MUL forms with a few blocks of every kind the clients
// read from verdata.mul: 3 map blocks (and 10 bytes), 3 statics, 2 art, 2
// anim, 2 sound, 2 texmaps, 3 gump (and 5 bytes), 1 multi, 2 skills and 2
// light records, 512 + 2 tiledata groups, 1 hues group (and 100 bytes).
void WriteGameFolder(const TestPatch& patch, const QString& folder)
{
    QDir(patch.Folder()).mkdir(folder);
    const auto write = [&](const char* name, qint64 size) {
        patch.WriteFile(folder + '/' + name, QByteArray(size, '\0'));
    };
    // 598 bytes, which is 3 whole blocks of 196 and a rest of 10. The rest must not count as a
    // block, so verifyFindings expects 3.
    write("map0.mul", 3 * 196 + 10);
    // The first 512 groups have 836 bytes and those from 512 on 1188, so the file of 430408 bytes
    // holds 514 groups.
    write("tiledata.mul", 512 * 836 + 2 * 1188);
    write("hues.mul", 708 + 100);
    const struct {
        const char* data;
        const char* index; // Windows folders keep any case
        qint64 records;
    } indexed[] = {{"statics0.mul", "staidx0.mul", 3}, {"art.mul", "artidx.mul", 2},
                   {"anim.mul", "anim.idx", 2},        {"sound.mul", "soundidx.mul", 2},
                   {"texmaps.mul", "texidx.mul", 2},   {"gumpart.mul", "GumpIdx.MUL", 3},
                   {"multi.mul", "multi.idx", 1},      {"skills.mul", "skills.idx", 2},
                   {"light.mul", "lightidx.mul", 2}};
    // The data files stay empty, as the expected block counts come from the index files at 12
    // bytes a record. GumpIdx.MUL gets 3 * 12 + 5 = 41 bytes and still has to count as 3 records.
    for (const auto& kind : indexed) {
        write(kind.data, 0);
        write(kind.index, kind.records * 12 + (QByteArray(kind.index) == "GumpIdx.MUL" ? 5 : 0));
    }
}

} // namespace

// Lets these types be columns of a data table, for addColumn and QFETCH. The macro has to stand
// outside the namespace, and before the functions that use the types as columns.
Q_DECLARE_METATYPE(Injection)
Q_DECLARE_METATYPE(mVerdata::InstallLayout)
Q_DECLARE_METATYPE(QList<FileEntry>)

class TestVerdata : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs the private slots in the order of their declaration and calls a slot with the
    // suffix _data first to get the rows of its test. A test missing from this list would not run.
    void createdFileHoldsReservedTable_data();
    void createdFileHoldsReservedTable();
    void unfinishedFileReadsEmpty();
    void openResults_data();
    void openResults();
    void devicesTheReaderRefuses_data();
    void devicesTheReaderRefuses();
    void devicesTheWriterRefuses();
    void loadEntry_data();
    void loadEntry();
    void loadOutsideCount_data();
    void loadOutsideCount();
    void damagedEntry_data();
    void damagedEntry();
    void everyTruncationLoadsAPrefix();
    void saveOnOpenedFileWritesNothing();
    void saveBeyondReservedIsRefused();
    void closeTwice_data();
    void closeTwice();

    void illegalBlocksAreReported_data();
    void illegalBlocksAreReported();
    void fileIdAbove255_data();
    void fileIdAbove255();
    void damagedFileStopsImport_data();
    void damagedFileStopsImport();

    void installThenImportGivesPatchData();
    void installKeepsOldEntriesAndBackup_data();
    void installKeepsOldEntriesAndBackup();
    void installTwiceKeepsTheFirstState_data();
    void installTwiceKeepsTheFirstState();
    void installRefused_data();
    void installRefused();
    void installFailureChangesNothing_data();
    void installFailureChangesNothing();
    void compactHoldsEachBlockOnce_data();
    void compactHoldsEachBlockOnce();
    void compactRefusesItsHelpersNames_data();
    void compactRefusesItsHelpersNames();

    void verifyFindings_data();
    void verifyFindings();
    void verifyCounts();
    void verifyUnreadable_data();
    void verifyUnreadable();
    void installKeepsAnEarlierGeneration_data();
    void installKeepsAnEarlierGeneration();
    void installKeepsThePermissions_data();
    void installKeepsThePermissions();
};

void TestVerdata::createdFileHoldsReservedTable_data()
{
    QTest::addColumn<bool>("intoDevice");
    QTest::newRow("file") << false;
    QTest::newRow("device") << true;
}

void TestVerdata::createdFileHoldsReservedTable()
{
    QFETCH(bool, intoDevice);
    TestPatch patch;
    // The buffer is opened in both rows but written in the "device" row alone; in the "file" row
    // cCreate gets the path instead.
    QBuffer device;
    device.open(QIODevice::ReadWrite);
    cVerdata verdata;
    QCOMPARE(verdata.Version, QStringLiteral("0.5"));
    QCOMPARE(intoDevice ? verdata.cCreate(&device, 3) : verdata.cCreate(patch.Path("v.mul"), 3),
             FileResult::Success);
    // Three entries were reserved and one is saved. The return value is the number of data bytes
    // written.
    QCOMPARE(verdata.cSave(4, 7, 0x1234, "0123456789", 10), 10);
    QCOMPARE(verdata.cClose(), FileResult::Success);
    QCOMPARE(verdata.cCount(), 1);

    QByteArray expected;
    // The count is 1, not the 3 reserved. The data still starts at 4 + 3 * 20 = 64, behind the
    // whole reserved table, and the two unused entries are filled with FileID 255 and length -1.
    for (qint32 field : {1, 4, 7, 64, 10, 0x1234, 255, 0, 0, -1, 0, 255, 0, 0, -1, 0})
        le::AppendI32(expected, field);
    expected += "0123456789";
    QCOMPARE(intoDevice ? device.data() : patch.ReadFile("v.mul"), expected);
    // The device belongs to the caller, so cClose must leave it open.
    QVERIFY(device.isOpen());
}

void TestVerdata::unfinishedFileReadsEmpty()
{
    TestPatch patch;
    {
        // The inner scope destroys the writer without a cClose. The count is put into the header
        // by cClose, so a file left half written reads as one with no entries instead of one with
        // damaged ones.
        cVerdata verdata;
        QCOMPARE(verdata.cCreate(patch.Path("v.mul"), 2), FileResult::Success);
        verdata.cSave(4, 1, 0, "abc", 3);
    }
    cVerdata reader;
    QCOMPARE(reader.cOpen(patch.Path("v.mul")), FileResult::Success);
    QCOMPARE(reader.cCount(), 0);
    QCOMPARE(reader.cHeaderCount(), 0);
}

void TestVerdata::openResults_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<qint32>("result");
    QTest::addColumn<qint32>("count");
    QTest::addColumn<qint32>("headerCount");

    // This file has 4 + 40 + 2 = 46 bytes. Whatever its header claims, (46 - 4) / 20 gives room
    // for 2 entries, and that limits cCount() in the rows with a wrong header count.
    const Fixture two = Fixture().Add(4, 1, 0, "a").Add(4, 2, 0, "b");
    QTest::newRow("no file") << QByteArray() << FileResult::NoSuchFile << 0 << 0;
    QTest::newRow("shorter than the count") << QByteArray(3, '\0') << FileResult::CannotOpen << 0 << 0;
    QTest::newRow("two entries") << two.Bytes() << FileResult::Success << 2 << 2;
    QTest::newRow("count beyond the file") << two.Bytes(0x7FFFFFFF) << FileResult::Success << 2 << 0x7FFFFFFF;
    // A negative count gives no entries but is no error, and cHeaderCount() still passes it on as
    // it stands.
    QTest::newRow("negative count") << two.Bytes(-5) << FileResult::Success << 0 << -5;
    // Two entries without data take 44 bytes. With one byte cut off, (43 - 4) / 20 leaves 1 whole
    // entry against 2 in the header.
    QTest::newRow("last entry cut short")
        << Fixture().AddRaw({4, 1, 0, -1, 0}).AddRaw({4, 2, 0, -1, 0}).Bytes().chopped(1)
        << FileResult::Success << 1 << 2;
}

void TestVerdata::openResults()
{
    QFETCH(QByteArray, file);
    QFETCH(qint32, result);
    QFETCH(qint32, count);
    QFETCH(qint32, headerCount);
    TestPatch patch;
    if (!file.isNull()) patch.WriteFile("v.mul", file);
    cVerdata verdata;
    QCOMPARE(verdata.cOpen(patch.Path("v.mul")), result);
    QCOMPARE(verdata.cCount(), count);
    QCOMPARE(verdata.cHeaderCount(), headerCount);
}

void TestVerdata::devicesTheReaderRefuses_data()
{
    QTest::addColumn<DeviceState>("state");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not open") << DeviceState::Closed << "the device is not open for reading";
    QTest::newRow("write-only") << DeviceState::WriteOnly << "the device is not open for reading";
    // The table points to data anywhere in the file, so the reader has to be able to seek.
    QTest::newRow("read in sequence") << DeviceState::Sequential << "the device can only be read in sequence";
}

void TestVerdata::devicesTheReaderRefuses()
{
    QFETCH(DeviceState, state);
    QFETCH(QString, reason);
    MemoryDevice device(Fixture().Add(4, 1, 0, "a").Bytes(), state);
    cVerdata verdata;
    QCOMPARE(verdata.cOpen(&device), FileResult::CannotOpen);
    QCOMPARE(verdata.ErrorString(), reason);
    QCOMPARE(verdata.cCount(), 0);
    // A second refusal on the same object replaces the reason of the first, so ErrorString() tells
    // of the latest call.
    QCOMPARE(verdata.cOpen(nullptr), FileResult::CannotOpen);
    QCOMPARE(verdata.ErrorString(), QStringLiteral("no device was given"));
}

void TestVerdata::devicesTheWriterRefuses()
{
    MemoryDevice readOnly({});
    cVerdata verdata;
    QCOMPARE(verdata.cCreate(&readOnly, 1), FileResult::CannotCreate);
    QCOMPARE(verdata.ErrorString(), QStringLiteral("the device is not open for writing"));
    // A refused cCreate leaves nothing open, so there is nothing for cClose to finish and no
    // header is written to the device.
    QCOMPARE(verdata.cClose(), FileResult::NotOpen);
    QCOMPARE(readOnly.data(), QByteArray());
}

void TestVerdata::loadEntry_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint32>("result");
    QTest::addColumn<int>("fileId");
    QTest::addColumn<qint32>("block");
    QTest::addColumn<qint32>("extra");
    QTest::addColumn<QByteArray>("data"); // "keep": the buffer stays as it was

    QTest::newRow("data") << Fixture().Add(4, 17, 99, "abc").Bytes() << 3 << 4 << 17 << 99
                          << QByteArray("abc");
    // An entry without data still delivers its FileID, block and extra, but leaves the caller's
    // buffer alone. Whoever reuses a buffer has to go by the length and not by its contents.
    QTest::newRow("length -1") << Fixture().AddRaw({8, 3, 0, -1, 77}).Bytes() << -1 << 8 << 3 << 77
                               << QByteArray("keep");
    QTest::newRow("length 0") << Fixture().AddRaw({8, 3, 0, 0, 77}).Bytes() << 0 << 8 << 3 << 77
                              << QByteArray("keep");
    // 300 does not fit the byte for the FileID and is delivered as 255. Result and length are -1
    // in this case, although the 50 bytes do arrive in the buffer.
    QTest::newRow("FileID 300") << Fixture().Add(300, 5, 9, Bytes('z', 50)).Bytes() << -1 << 255 << 5 << 9
                                << Bytes('z', 50);
}

void TestVerdata::loadEntry()
{
    QFETCH(QByteArray, file);
    QFETCH(qint32, result);
    QFETCH(int, fileId);
    QFETCH(qint32, block);
    QFETCH(qint32, extra);
    QFETCH(QByteArray, data);
    TestPatch patch;
    patch.WriteFile("v.mul", file);
    cVerdata verdata;
    QCOMPARE(verdata.cOpen(patch.Path("v.mul")), FileResult::Success);
    LoadedEntry entry;
    // A known content beforehand makes the rows that expect "keep" show that cLoad did not touch
    // the buffer.
    entry.data = "keep";
    QCOMPARE(verdata.cLoad(0, entry.fileId, entry.block, entry.extra, entry.data, entry.length), result);
    QCOMPARE(entry.length, result);
    QCOMPARE(int(entry.fileId), fileId);
    QCOMPARE(entry.block, block);
    QCOMPARE(entry.extra, extra);
    QCOMPARE(entry.data, data);
}

void TestVerdata::loadOutsideCount_data()
{
    QTest::addColumn<QByteArray>("file"); // null: the object opens nothing
    QTest::addColumn<qint32>("index");

    const Fixture one = Fixture().Add(4, 1, 2, "abc");
    // The entry is there in the bytes, but the header counts 0, and entries beyond the header's
    // count are not delivered.
    QTest::newRow("header 0") << one.Bytes(0) << 0;
    QTest::newRow("index = count") << one.Bytes() << 1;
    QTest::newRow("index -1") << one.Bytes() << -1;
    QTest::newRow("nothing opened") << QByteArray() << 0;
}

void TestVerdata::loadOutsideCount()
{
    QFETCH(QByteArray, file);
    QFETCH(qint32, index);
    TestPatch patch;
    cVerdata verdata;
    if (!file.isNull()) {
        patch.WriteFile("v.mul", file);
        QCOMPARE(verdata.cOpen(patch.Path("v.mul")), FileResult::Success);
    }
    // Every field starts with a value that the file does not hold, so a write to any of them would
    // show. An index outside the count is answered with 0 and not with a Failure, unlike the
    // damaged entries below.
    LoadedEntry entry{9, 9, 9, 9, "keep"};
    const LoadedEntry before = entry;
    QCOMPARE(verdata.cLoad(index, entry.fileId, entry.block, entry.extra, entry.data, entry.length), 0);
    QVERIFY(entry == before);
}

void TestVerdata::damagedEntry_data()
{
    QTest::addColumn<QByteArray>("file");

    // One entry and 4 bytes of data: the file has 28 bytes.
    auto withData = [](const RawEntry& entry) { return Fixture().AddRaw(entry).Bytes() + "data"; };
    // The data starts at 4 + 20 = 24, and 24 + 5 = 29 is one more than the file's 28 bytes.
    QTest::newRow("one byte beyond the end") << withData({4, 1, 24, 5, 0});
    // 24 + 0x7FFFFFFF is more than 32 bits with a sign can hold, so a check that adds in qint32
    // would overflow and could let the entry pass.
    QTest::newRow("largest length") << withData({4, 1, 24, 0x7FFFFFFF, 0});
    // Here position and length still add up within 32 bits, to 0x7FFFFFF4, so this row tests the
    // plain comparison with the file's size.
    QTest::newRow("position beyond the end") << withData({4, 1, 0x7FFFFFF0, 4, 0});
    QTest::newRow("both at their largest") << withData({4, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0});
    QTest::newRow("negative position") << withData({4, 1, -4, 4, 0});
    // Position and length are in order in this row, 24 + 4 = 28, so the FileID alone has to cause
    // the Failure.
    QTest::newRow("negative FileID") << withData({-1, 1, 24, 4, 0});
}

void TestVerdata::damagedEntry()
{
    QFETCH(QByteArray, file);
    TestPatch patch;
    patch.WriteFile("v.mul", file);
    cVerdata verdata;
    QCOMPARE(verdata.cOpen(patch.Path("v.mul")), FileResult::Success);
    LoadedEntry entry;
    QVERIFY_THROWS_EXCEPTION(
        Failure, verdata.cLoad(0, entry.fileId, entry.block, entry.extra, entry.data, entry.length));
    // The length has to be checked against the file before the buffer grows, otherwise an entry of
    // a few bytes could ask for 2 GB.
    QVERIFY(entry.data.capacity() < file.size());
}

// Every cut: never a crash, only whole entries with all their data, and the
// cut shows: no count, fewer entries than the header counts, or an entry
// whose data is missing.
void TestVerdata::everyTruncationLoadsAPrefix()
{
    const QByteArray file =
        Fixture().Add(4, 1, 5, "first").AddRaw({8, 2, 0, -1, 6}).Add(12, 3, 7, "third").Bytes();
    // Here the order is FileID, block, extra, length, data, so {8, 2, 6, -1} is the raw entry
    // above with length and extra exchanged.
    const QList<LoadedEntry> all{{4, 1, 5, 5, "first"}, {8, 2, 6, -1, {}}, {12, 3, 7, 5, "third"}};
    // The file has 4 + 3 * 20 + 5 + 5 = 74 bytes and the loop includes both ends: cut 0 is an
    // empty device and cut 74 the whole file.
    for (int cut = 0; cut <= file.size(); ++cut) {
        MemoryDevice device(file.left(cut));
        cVerdata verdata;
        const qint32 opened = verdata.cOpen(&device);
        // Has to be asked before LoadEntries, which closes the file.
        const bool countsEveryEntry = verdata.cCount() == verdata.cHeaderCount();
        bool complete = false;
        const QList<LoadedEntry> loaded = LoadEntries(verdata, &complete);
        const QString at = QStringLiteral("cut at %1").arg(cut);
        QVERIFY2(opened == (cut < 4 ? FileResult::CannotOpen : FileResult::Success), qPrintable(at));
        QVERIFY2(loaded == all.mid(0, loaded.size()), qPrintable(at));
        // It takes all three conditions. Below 4 bytes both counts are 0 and no entry fails, so
        // only the result of cOpen tells; a cut at 30 leaves 1 entry of 3; a cut at 70 has the
        // whole table, but the third entry's data, at 69 to 73, is missing.
        const bool whole = opened == FileResult::Success && countsEveryEntry && complete;
        QVERIFY2(whole == (cut == file.size()), qPrintable(at));
        QVERIFY2(whole == (loaded.size() == all.size()), qPrintable(at));
    }
}

void TestVerdata::saveOnOpenedFileWritesNothing()
{
    TestPatch patch;
    const QByteArray file = Fixture().Add(4, 1, 0, "abc").Bytes();
    patch.WriteFile("v.mul", file);
    cVerdata verdata;
    QCOMPARE(verdata.cOpen(patch.Path("v.mul")), FileResult::Success);
    // A file opened for reading takes no entries: cSave answers 0 and throws nothing, and closing
    // must not rewrite the header either.
    QCOMPARE(verdata.cSave(4, 2, 0, "xyz", 3), 0);
    QCOMPARE(verdata.cClose(), FileResult::Success);
    QCOMPARE(patch.ReadFile("v.mul"), file);
}

void TestVerdata::saveBeyondReservedIsRefused()
{
    TestPatch patch;
    cVerdata verdata;
    QCOMPARE(verdata.cCreate(patch.Path("v.mul"), 1), FileResult::Success);
    QCOMPARE(verdata.cSave(4, 1, 0, "ab", 2), 2);
    // The table cannot grow once data stands behind it, so one entry more than reserved is refused
    // with a Failure instead of overwriting the first entry's data.
    QVERIFY_THROWS_EXCEPTION(Failure, verdata.cSave(4, 2, 0, "cd", 2));
    // The writer is still usable after the refusal: it finishes the file with the one entry it
    // took, 4 + 20 + 2 = 26 bytes, and nothing of "cd".
    QCOMPARE(verdata.cClose(), FileResult::Success);
    const QByteArray file = patch.ReadFile("v.mul");
    QCOMPARE(file.size(), 4 + 20 + 2);
    QCOMPARE(FieldAt(file, 0), 1);
    QCOMPARE(file.right(2), QByteArray("ab"));
}

void TestVerdata::closeTwice_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("opened") << "open";
    QTest::newRow("created") << "create";
}

void TestVerdata::closeTwice()
{
    QFETCH(QString, how);
    TestPatch patch;
    // A fixture without entries is just the count 0 in 4 bytes, enough for cOpen to succeed. In
    // the "created" row cCreate replaces this file.
    patch.WriteFile("v.mul", Fixture().Bytes());
    cVerdata verdata;
    // Closing an object that has opened nothing gives the same result as closing a second time.
    QCOMPARE(verdata.cClose(), FileResult::NotOpen);
    QCOMPARE(how == "open" ? verdata.cOpen(patch.Path("v.mul")) : verdata.cCreate(patch.Path("v.mul"), 1),
             FileResult::Success);
    QCOMPARE(verdata.cClose(), FileResult::Success);
    QCOMPARE(verdata.cClose(), FileResult::NotOpen);
}

void TestVerdata::illegalBlocksAreReported_data()
{
    QTest::addColumn<int>("fileIdFrom");
    QTest::addColumn<int>("fileIdTo");
    QTest::addColumn<qint32>("blockTo");
    QTest::addColumn<QStringList>("imported"); // "FileID:Block"

    QTest::newRow("full ranges") << 0 << 255 << 0x7FFFFFFF << QStringList{"4:5", "12:3"};
    // The filter on the FileID drops the legal gump 12:3 without a message; leaving out what was
    // not asked for is no finding.
    QTest::newRow("Art only") << 4 << 4 << 0x7FFFFFFF << QStringList{"4:5"};
    // The last block is part of the range: 12:3 is within 0 to 4, 4:5 is not.
    QTest::newRow("blocks 0..4") << 0 << 255 << 4 << QStringList{"12:3"};
}

void TestVerdata::illegalBlocksAreReported()
{
    QFETCH(int, fileIdFrom);
    QFETCH(int, fileIdTo);
    QFETCH(qint32, blockTo);
    QFETCH(QStringList, imported);
    TestPatch patch;
    patch.WriteFile("v.mul", Fixture()
                                 .Add(0, 0x70000, 0, "map")
                                 .Add(4, 5, 1, "art")
                                 .Add(4, 0x14000, 0, "art")
                                 .Add(12, 3, 2, "gump")
                                 .Add(8, 0x1000, 0, "sound")
                                 .Bytes());
    QVERIFY(mVerdata::LoadVerdata(patch.store, patch.Path("v.mul"), fileIdFrom, fileIdTo, 0, blockTo));
    // The same three messages are expected in every row, also for FileIDs and blocks outside the
    // range asked for. An illegal entry is therefore reported before the range is applied.
    QCOMPARE(patch.ui.messages,
             QStringList({mPatch::IllegalBlockMessage(0, 0x70000), mPatch::IllegalBlockMessage(4, 0x14000),
                          mPatch::IllegalBlockMessage(8, 0x1000)}));
    QCOMPARE(patch.store.PresentBlocks(), imported.size());
    for (const QString& key : imported) {
        const QStringList parts = key.split(':');
        // An offset above 0 is what the test takes as the sign of a stored block; the count before
        // it makes sure that there are no others.
        QVERIFY2(patch.store.Patches[parts[0].toInt()].Blocks[parts[1].toInt()].Offset > 0, qPrintable(key));
    }
}

void TestVerdata::fileIdAbove255_data()
{
    QTest::addColumn<qint32>("block");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QStringList>("messages");

    // A FileID of 300 reaches the import as 255. Block 0 passes as a block number, but there is no
    // table to store it in, so the load fails.
    QTest::newRow("block 0: no table for 255") << 0 << false << QStringList();
    // Block 7 is already illegal by its number, so it is reported like other illegal blocks and
    // the import succeeds without it.
    QTest::newRow("block 7: above MaxBlock") << 7 << true << QStringList{mPatch::IllegalBlockMessage(255, 7)};
}

void TestVerdata::fileIdAbove255()
{
    QFETCH(qint32, block);
    QFETCH(bool, loaded);
    QFETCH(QStringList, messages);
    TestPatch patch;
    patch.WriteFile("v.mul", Fixture().Add(4, 5, 0, "art").Add(300, block, 0, Bytes('z', 50)).Bytes());
    const Status status = mVerdata::LoadVerdata(patch.store, patch.Path("v.mul"), 0, 255, 0, 0x7FFFFFFF);
    QCOMPARE(status.ok, loaded);
    QCOMPARE(status.logged, !loaded);
    QCOMPARE(patch.ui.messages, messages);
    // The art entry stands before the odd one and is stored in both rows, also when the load ends
    // in a failure.
    QCOMPARE(patch.store.Patches[4].Count, 1);
    // An illegal block logs one line and a failed load logs one, so both rows come to a single
    // line: 0 + 1 for block 0 and 1 + 0 for block 7.
    QCOMPARE(patch.LogLines().filter("mVerdata.LoadVerdata: ").size(), messages.size() + (loaded ? 0 : 1));
}

void TestVerdata::damagedFileStopsImport_data()
{
    QTest::addColumn<QByteArray>("file");

    const Fixture first = Fixture().Add(4, 1, 0, "abc");
    // The only entry is sound and gets stored, but the header promises more than the file holds,
    // and that alone makes the import fail.
    QTest::newRow("count beyond the file") << first.Bytes(0x7FFFFFFF);
    // The copy keeps first at one entry for the rows that follow. With two entries the data starts
    // at 44, so the position is right and the length alone is wrong.
    QTest::newRow("largest length") << Fixture(first).AddRaw({4, 2, 44, 0x7FFFFFFF, 0}).Bytes();
    QTest::newRow("position beyond the end") << Fixture(first).AddRaw({4, 2, 0x7FFFFFF0, 16, 0}).Bytes();
    QTest::newRow("negative position") << Fixture(first).AddRaw({4, 2, -8, 4, 0}).Bytes();
    // The entry has no data to read, yet its negative FileID is enough to stop the import.
    QTest::newRow("negative FileID") << Fixture(first).AddRaw({-1, 2, 0, -1, 0}).Bytes();
}

void TestVerdata::damagedFileStopsImport()
{
    QFETCH(QByteArray, file);
    TestPatch patch;
    patch.WriteFile("v.mul", file);
    const Status status = mVerdata::LoadVerdata(patch.store, patch.Path("v.mul"), 0, 255, 0, 0x7FFFFFFF);
    QVERIFY(!status);
    QVERIFY(status.logged);
    QCOMPARE(status.operation, QStringLiteral("mVerdata.LoadVerdata"));
    // What came before the damage stays in the store; a failed import is not rolled back. A caller
    // who wants all or nothing has to see to that himself.
    QCOMPARE(patch.store.PresentBlocks(), 1);
    QCOMPARE(patch.store.Patches[4].Count, 1);
    QByteArray data;
    QVERIFY(patch.store.ReadBlock(4, 1, data));
    QCOMPARE(data, QByteArray("abc"));
    QCOMPARE(patch.LogLines().filter("mVerdata.LoadVerdata: ").size(), 1);
    // The failure goes to the caller through the status and to the log, but not to the user, so
    // showing it is left to the caller.
    QVERIFY(patch.ui.messages.isEmpty());
}

void TestVerdata::installThenImportGivesPatchData()
{
    TestPatch patch;
    patch.WriteFile("verdata.mul",
                    Fixture().Add(4, 5, 1, "art-old").Add(12, 2, 2, "gump").AddRaw({8, 1, 0, -1, 3}).Bytes());
    struct Block {
        int fileId;
        qint32 block;
        QByteArray data; // empty: present without data
    };
    // The list covers the first block of a kind, a block that the old file holds too, one without
    // data, and block numbers up to 65535. 4:5 replaces the old "art-old".
    const QList<Block> blocks{{0, 0, Bytes('m', 196)},    {4, 5, "art-new"}, {4, 9, {}},
                              {32, 374, Bytes('h', 708)}, {128, 3, "light"}, {129, 65535, "rc"}};
    // The extra is derived from the block number, so 4:5 gets 45 while the old file has 1. A
    // length of -1 stores a block as present without data.
    for (const Block& b : blocks)
        patch.store.StoreBlock(b.fileId, b.block, 40 + b.block, b.data.constData(),
                               b.data.isEmpty() ? -1 : b.data.size());
    QVERIFY(mVerdata::ExportVerdata(patch.store, patch.Folder()));

    // Neither the patch's block without data nor the old entry without
    // data is written.
    Patch imported(patch.DataFolder());
    QVERIFY(bool(imported.InitPatch()));
    QVERIFY(mVerdata::LoadVerdata(imported, patch.Path("verdata.mul"), 0, 255, 0, 0x7FFFFFFF));
    // Of the old file just the gump 12:2 remains: 4:5 is replaced by the patch and 8:1 has no
    // data. Together with the five patch blocks that have data, six blocks are expected.
    QList<Block> expected{{12, 2, "gump"}};
    for (const Block& b : blocks)
        if (!b.data.isEmpty()) expected << b;
    QCOMPARE(imported.PresentBlocks(), expected.size());
    for (const Block& b : expected) {
        QByteArray data;
        QVERIFY(imported.ReadBlock(b.fileId, b.block, data));
        QCOMPARE(data, b.data);
    }
    // 45 and not 1 shows that the extra comes from the patch's entry along with the data.
    QCOMPARE(imported.Patches[4].Blocks[5].Extra, 45);
    QVERIFY(patch.ui.messages.isEmpty());
}

void TestVerdata::installKeepsOldEntriesAndBackup_data()
{
    QTest::addColumn<QByteArray>("olderBackup"); // null: none
    QTest::newRow("no verdata.bak") << QByteArray();
    QTest::newRow("older verdata.bak") << QByteArray("older backup");
}

void TestVerdata::installKeepsOldEntriesAndBackup()
{
    QFETCH(QByteArray, olderBackup);
    TestPatch patch;
    Fixture old;
    // Odd numbers become art and even ones gumps, with i + 1 bytes each. Entry 6 is the one
    // without data, so the old data comes to 55 - 7 = 48 bytes.
    for (qint32 i = 0; i < 10; ++i)
        i == 6 ? old.AddRaw({16, i, 0, -1, i}) : old.Add(i % 2 ? 4 : 12, i, i, Bytes('a' + i, i + 1));
    const QByteArray oldFile = old.Bytes();
    patch.WriteFile("verdata.mul", oldFile);
    if (!olderBackup.isNull()) patch.WriteFile("verdata.bak", olderBackup);
    patch.store.StoreBlock(12, 7, 70, "gump", 4);
    // The old file holds 4:3 with data. As a block without data is not installed, the old entry
    // stays and the block is not deleted by this.
    patch.store.StoreBlock(4, 3, 30, nullptr, -1);
    patch.store.StoreBlock(0, 2, 20, Bytes('m', 196).constData(), 196);

    mVerdata::InstallReport report;
    QVERIFY(
        mVerdata::ExportVerdata(patch.store, patch.Folder(), {mVerdata::InstallLayout::Appended}, &report));
    QVERIFY(patch.ui.messages.isEmpty());
    // On a first install the backup and the kept first state are the same bytes. An older
    // verdata.bak is replaced.
    QCOMPARE(patch.ReadFile("verdata.bak"), oldFile);
    QCOMPARE(patch.ReadFile("verdata.mul.orig"), oldFile);
    // Both are helper names that exist during an install; after a successful one neither may be
    // left behind.
    QVERIFY(!QFileInfo::exists(patch.Path("verdata.tmp")));
    QVERIFY(!QFileInfo::exists(patch.Path("verdata.bak.new")));

    // The old entry and the patch's block without data are left out, and
    // the summary says so.
    QList<LoadedEntry> oldWithData = LoadEntries(patch.Path("verdata.bak"));
    oldWithData.removeIf([](const LoadedEntry& entry) { return entry.length <= 0; });
    QCOMPARE(oldWithData.size(), 9);
    // 0:2 was stored last but comes first, so the patch's entries follow FileID and block and not
    // the order in which they were stored.
    const QList<LoadedEntry> patchEntries{{0, 2, 20, 196, Bytes('m', 196)}, {12, 7, 70, 4, "gump"}};
    QCOMPARE(LoadEntries(patch.Path("verdata.mul")), oldWithData + patchEntries);
    const QByteArray file = patch.ReadFile("verdata.mul");
    // 9 old entries with data and 2 of the patch. The size is 4 + 220 + 48 + 200 = 472 bytes, so
    // the table has no spare entries and the data no gaps.
    QCOMPARE(FieldAt(file, 0), 11);
    QCOMPARE(file.size(), 4 + 11 * 20 + (oldFile.size() - 4 - 10 * 20) + 196 + 4);
    QCOMPARE(report.blocks, 2);
    QCOMPARE(report.blocksLeftOut, 1);
    QCOMPARE(report.oldEntriesLeftOut, 1);
    const QStringList notes = mVerdata::LeftOutNotes(report);
    QCOMPARE(notes.size(), 2);
    QVERIFY2(notes[0].startsWith("1 block without data was left out: ") && notes[0].contains("(apply)"),
             qPrintable(notes[0]));
    QCOMPARE(notes[1], QStringLiteral("1 entry without data of the previous verdata.mul was left out."));
}

// The second install replaces verdata.bak but never the first state; the
// same patch installed again gives the same file, in either layout. Where
// there was no verdata.mul, the first state is an empty verdata file.
void TestVerdata::installTwiceKeepsTheFirstState_data()
{
    QTest::addColumn<bool>("created");
    QTest::addColumn<mVerdata::InstallLayout>("layout");
    QTest::addColumn<bool>("sameFileAgain");
    // In this layout the second install finds its own blocks in the file and replaces them by the
    // same ones. The appended layout adds them to the first install's output once more, so its
    // file changes.
    QTest::newRow("one entry per block") << false << mVerdata::InstallLayout::OneEntryPerBlock << true;
    QTest::newRow("appended") << false << mVerdata::InstallLayout::Appended << false;
    QTest::newRow("no verdata.mul before") << true << mVerdata::InstallLayout::OneEntryPerBlock << true;
}

void TestVerdata::installTwiceKeepsTheFirstState()
{
    QFETCH(bool, created);
    QFETCH(mVerdata::InstallLayout, layout);
    QFETCH(bool, sameFileAgain);
    TestPatch patch;
    // Four zero bytes are a verdata file with the count 0, the state that verdata.mul.orig has to
    // hold when there was no file before.
    const QByteArray original =
        created ? QByteArray(4, '\0')
                : Fixture().Add(4, 5, 1, "a5").Add(12, 2, 2, "g2").Add(4, 5, 3, "a5 again").Bytes();
    if (!created) patch.WriteFile("verdata.mul", original);
    patch.store.StoreBlock(4, 5, 9, "patched", 7);
    patch.store.StoreBlock(0, 3, 0, Bytes('m', 196).constData(), 196);
    // The second option allows an install where there is no verdata.mul; without it such an
    // install is refused, as installRefused checks.
    const mVerdata::InstallOptions options{layout, created};

    mVerdata::InstallReport first, second;
    QVERIFY(mVerdata::ExportVerdata(patch.store, patch.Folder(), options, &first));
    const QByteArray firstOutput = patch.ReadFile("verdata.mul");
    QVERIFY(mVerdata::ExportVerdata(patch.store, patch.Folder(), options, &second));
    QCOMPARE(patch.ReadFile("verdata.mul.orig"), original);
    // The backup holds what the latest install replaced, which is the first install's output,
    // while verdata.mul.orig still has the original.
    QCOMPARE(patch.ReadFile("verdata.bak"), firstOutput);
    QCOMPARE(patch.ReadFile("verdata.mul") == firstOutput, sameFileAgain);
    QVERIFY(patch.ui.messages.isEmpty());

    QCOMPARE(first.firstStateMade, true);
    QCOMPARE(second.firstStateMade, false);
    QCOMPARE(first.created, created);
    // The first install into a folder without verdata.mul has nothing to back up, so the report
    // names no backup.
    QCOMPARE(first.backup.isEmpty(), created);
    const QString summary = mVerdata::InstallSummary(second);
    QVERIFY2(summary.contains(QDir::toNativeSeparators(patch.Path("verdata.bak"))) &&
                 summary.contains(QDir::toNativeSeparators(patch.Path("verdata.mul.orig"))),
             qPrintable(summary));
    QCOMPARE(second.blocks, 2);
}

void TestVerdata::installRefused_data()
{
    QTest::addColumn<bool>("withBlock");
    QTest::addColumn<QByteArray>("verdata"); // null: no verdata.mul
    QTest::addColumn<QString>("message");

    const QString empty = "There are no blocks in the patch to save.";
    // The patch is looked at before the folder: with no blocks to save the message is the same
    // whether verdata.mul exists or not.
    QTest::newRow("empty patch") << false << Fixture().Add(4, 1, 0, "a").Bytes() << empty;
    QTest::newRow("empty patch, no verdata.mul") << false << QByteArray() << empty;
    QTest::newRow("no verdata.mul") << true << QByteArray() << "There is no verdata.mul in %1.";
    QTest::newRow("only blocks without data")
        << false << Fixture().Add(4, 1, 0, "a").Bytes()
        << "Nothing installed. 1 block without data was left out: most of the game's readers misread an entry "
           "without data in verdata.mul. To remove a block, install into the game's files instead (apply), or "
           "use the client's own rule for deleting blocks.";
    QTest::newRow("verdata.mul without a count")
        << true << QByteArray("ab") << "Unable to read %1verdata.mul: it is too short to hold its entry count.";
    // An empty array is not a null one, so this row writes a file of 0 bytes, while QByteArray()
    // in the rows above means no file. Both this and the 2 bytes before are short of the 4-byte
    // count.
    QTest::newRow("empty verdata.mul")
        << true << QByteArray("") << "Unable to read %1verdata.mul: it is too short to hold its entry count.";
}

void TestVerdata::installRefused()
{
    QFETCH(bool, withBlock);
    QFETCH(QByteArray, verdata);
    QFETCH(QString, message);
    TestPatch patch;
    const QString folder = QDir::toNativeSeparators(patch.Folder());
    // The folder's path ends in a separator, which "%1verdata.mul" needs. Where the message names
    // the folder at the end of a sentence, the separator is cut off.
    if (message.contains("%1")) message = message.arg(message.contains(" in %1") ? folder.chopped(1) : folder);
    if (!verdata.isNull()) patch.WriteFile("verdata.mul", verdata);
    // The older backup is part of the snapshot, so a refusal that had already moved or replaced it
    // would be noticed.
    patch.WriteFile("verdata.bak", "backup");
    if (withBlock) patch.store.StoreBlock(4, 1, 0, "abc", 3);
    if (message.startsWith("Nothing installed")) patch.store.StoreBlock(4, 2, 0, nullptr, -1);
    const auto before = FolderContents(patch);
    const Status status = mVerdata::ExportVerdata(patch.store, patch.Folder());
    QVERIFY(!status);
    QCOMPARE(status.operation, QStringLiteral("mVerdata.ExportVerdata"));
    QCOMPARE(status.reason, message);
    // Ties the flag to the log itself: it has to be set exactly when a line was written, whichever
    // row runs.
    QCOMPARE(status.logged, !patch.LogLines().isEmpty());
    // The user gets one message, with the same text as the status.
    QCOMPARE(patch.ui.messages, QStringList{message});
    QCOMPARE(FolderContents(patch), before);
}

void TestVerdata::installFailureChangesNothing_data()
{
    QTest::addColumn<Injection>("injection");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<QString>("message"); // the start of the message
    QTest::addColumn<mVerdata::InstallLayout>("layout");

    const QString unchanged = kUnchangedStart;
    const auto plain = mVerdata::InstallLayout::Appended;
    const auto compact = mVerdata::InstallLayout::OneEntryPerBlock;
    // Nothing has been touched when verdata.tmp cannot be created, and the message starts
    // differently, so the test does not look for the sentence about the unchanged file in this
    // row.
    QTest::newRow("verdata.tmp is a folder")
        << Injection::TmpIsFolder << 16 << "Unable to create " << plain;
    QTest::newRow("backup cannot be made") << Injection::BackupIsFolder << 16 << unchanged << plain;
    QTest::newRow("verdata.bak cannot be replaced") << Injection::BakIsFolder << 16 << unchanged << plain;
    // 200 << 10 is 204800 bytes and 2 << 20 is 2097152; both are more than the 65536 bytes that
    // the test allows a file.
    QTest::newRow("disk full at the end") << Injection::DiskFull << (200 << 10) << unchanged << plain;
    QTest::newRow("disk full in the middle") << Injection::DiskFull << (2 << 20) << unchanged << plain;
    QTest::newRow("old entry cut short") << Injection::OldEntryCutShort << 16 << unchanged << plain;
    QTest::newRow("old count beyond the file") << Injection::OldHeaderTooLarge << 16 << unchanged << plain;
    QTest::newRow("compact: verdata.tmp is a folder")
        << Injection::TmpIsFolder << 16 << "Unable to create " << compact;
    QTest::newRow("compact: verdata.bak cannot be replaced")
        << Injection::BakIsFolder << 16 << unchanged << compact;
    QTest::newRow("compact: disk full in the middle")
        << Injection::DiskFull << (2 << 20) << unchanged << compact;
    QTest::newRow("compact: old entry cut short")
        << Injection::OldEntryCutShort << 16 << unchanged << compact;
    QTest::newRow("compact: old FileID negative")
        << Injection::OldNegativeFileID << 16 << unchanged << compact;
}

void TestVerdata::installFailureChangesNothing()
{
    QFETCH(Injection, injection);
    QFETCH(int, blockSize);
    QFETCH(QString, message);
    QFETCH(mVerdata::InstallLayout, layout);
#ifndef Q_OS_UNIX
    if (injection == Injection::DiskFull) QSKIP("the file size limit needs a POSIX system");
#endif
    TestPatch patch;
    Fixture old = Fixture().Add(4, 1, 0, "old art").Add(12, 2, 0, "old gump");
    // Three entries and 15 bytes of data make a file of 79 bytes, and 60 + 100 = 160 is past its
    // end. The old file is copied in both layouts, so both have to notice.
    if (injection == Injection::OldEntryCutShort) old.AddRaw({4, 2, 60, 100, 0});
    if (injection == Injection::OldNegativeFileID) old.AddRaw({-1, 2, 0, -1, 0});
    // The header says 3 where the table has 2 entries. Taking the 2 and going on would drop an
    // entry unnoticed, so the install has to stop.
    patch.WriteFile("verdata.mul", injection == Injection::OldHeaderTooLarge ? old.Bytes(3) : old.Bytes());
    if (injection == Injection::BakIsFolder)
        MakeFolder(patch, "verdata.bak");
    else
        patch.WriteFile("verdata.bak", "older backup");
    if (injection == Injection::TmpIsFolder) MakeFolder(patch, "verdata.tmp");
    // The backup is prepared under this name before it becomes verdata.bak; a folder there blocks
    // that step, while a folder named verdata.bak blocks the later one.
    if (injection == Injection::BackupIsFolder) MakeFolder(patch, "verdata.bak.new");
    patch.store.StoreBlock(4, 7, 0, Bytes('n', blockSize).constData(), blockSize);
    // Has to come before the size limit, so that the limit meets the install's own file and not a
    // pending write of the store.
    patch.store.FlushStore();
    const auto before = FolderContents(patch);

    Status status;
    if (injection == Injection::DiskFull) {
#ifdef Q_OS_UNIX
        // The limit object lives just in this block, so the log and the folder are examined after
        // it is gone.
        FileSizeLimit limit(64 << 10);
        status = mVerdata::ExportVerdata(patch.store, patch.Folder(), {layout});
#endif
    } else {
        status = mVerdata::ExportVerdata(patch.store, patch.Folder(), {layout});
    }
    QVERIFY(!status);
    QCOMPARE(patch.ui.messages.size(), 1);
    // Status and message have to agree, as a caller may show either.
    QCOMPARE(status.reason, patch.ui.messages[0]);
    QVERIFY2(patch.ui.messages[0].startsWith(message), qPrintable(patch.ui.messages[0]));
    if (message == kUnchangedStart)
        QVERIFY(patch.ui.messages[0].endsWith(". Your verdata.mul is unchanged."));
    // This covers the file, the older backup and the helper names at once: a verdata.tmp left
    // behind would fail here as much as a changed verdata.mul.
    QCOMPARE(FolderContents(patch), before);
    QVERIFY(!patch.LogLines().filter("mVerdata.ExportVerdata: ").isEmpty());
    QVERIFY(status.logged);
}

void TestVerdata::compactHoldsEachBlockOnce_data()
{
    QTest::addColumn<bool>("withPatch"); // false: the compact command on the file alone
    QTest::addColumn<QList<FileEntry>>("expected");

    // After the sorted kinds, the old entries that no kind claims, as they
    // were. No entry without data is written: neither the patch's, nor an
    // old one, nor an old key whose last entry has none.
    const QList<FileEntry> unclaimed{{300, 7, 4, 0, "z300"}, {4, 0x14000, 3, 7, "big"}, {1, 0, 3, 9, "one"}};
    // The patch replaces 4:1, adds 14:0 and gives data to 0:9, which had none in the old file. Its
    // block 4:3 has no data and is left out. Blocks are sorted as numbers, so 0x1FFF comes before
    // 0x2001 although the old file has them the other way round.
    QTest::newRow("install over the old file") << true
                                               << QList<FileEntry>{{0, 9, 196, 13, Bytes('m', 196)},
                                                                   {4, 1, 4, 10, "p-a1"},
                                                                   {4, 5, 7, 3, "a5-last"},
                                                                   {4, 0x1FFF, 5, 15, "a1fff"},
                                                                   {4, 0x2001, 5, 14, "a2001"},
                                                                   {8, 3, 2, 6, "s3"},
                                                                   {14, 0, 2, 12, "m0"},
                                                                   {128, 2, 2, 10, "l2"}} +
                                                      unclaimed;
    // 12:2 is missing here although its first entry holds "g2": the last entry of a key decides,
    // and that one has no data. 0:9 is missing too, as no patch supplies its data.
    QTest::newRow("compact command") << false
                                     << QList<FileEntry>{{4, 1, 2, 5, "a1"},
                                                         {4, 5, 7, 3, "a5-last"},
                                                         {4, 0x1FFF, 5, 15, "a1fff"},
                                                         {4, 0x2001, 5, 14, "a2001"},
                                                         {8, 3, 2, 6, "s3"},
                                                         {128, 2, 2, 10, "l2"}} +
                                            unclaimed;
}

// The patch's entry wins over the old file's, the old file's last over its
// earlier ones; keys in FileID and block order, then what no kind claims.
void TestVerdata::compactHoldsEachBlockOnce()
{
    QFETCH(bool, withPatch);
    QFETCH(QList<FileEntry>, expected);
    TestPatch patch;
    // Fifteen entries, out of order on purpose: 4:5 twice with data, 12:2 first with and then
    // without, FileIDs and blocks that no kind claims, and entries without data of FileIDs 0, 255
    // and 1000.
    const QByteArray oldFile = Fixture()
                                   .Add(4, 5, 1, "a5-first")
                                   .Add(12, 2, 2, "g2")
                                   .Add(300, 7, 0, "z300")
                                   .Add(4, 5, 3, "a5-last")
                                   .AddRaw({0, 9, 0, -1, 4})
                                   .Add(4, 1, 5, "a1")
                                   .Add(4, 0x2001, 14, "a2001")
                                   .Add(4, 0x1FFF, 15, "a1fff")
                                   .Add(8, 3, 6, "s3")
                                   .Add(4, 0x14000, 7, "big")
                                   .AddRaw({12, 2, 0, -1, 8})
                                   .Add(1, 0, 9, "one")
                                   .AddRaw({255, 0, 0, -1, 0})
                                   .Add(128, 2, 10, "l2")
                                   .AddRaw({1000, 3, 0, 0, 12})
                                   .Bytes();
    patch.WriteFile("verdata.mul", oldFile);
    if (withPatch) {
        patch.store.StoreBlock(4, 1, 10, "p-a1", 4);
        patch.store.StoreBlock(4, 3, 11, nullptr, -1);
        patch.store.StoreBlock(14, 0, 12, "m0", 2);
        patch.store.StoreBlock(0, 9, 13, Bytes('m', 196).constData(), 196);
        QVERIFY(
            mVerdata::ExportVerdata(patch.store, patch.Folder(), {mVerdata::InstallLayout::OneEntryPerBlock}));
    } else {
        // The command works on the file alone but has to keep the same promises as an install: a
        // backup with the old bytes and no helper files left.
        QVERIFY(mVerdata::CompactVerdata(patch.Path("verdata.mul")));
    }

    QVERIFY(patch.ui.messages.isEmpty());
    const QByteArray file = patch.ReadFile("verdata.mul");
    QCOMPARE(EntriesInFile(file), expected);
    qint64 dataBytes = 0;
    for (const FileEntry& entry : expected)
        dataBytes += entry.data.size();
    // No bytes of the dropped entries may remain. For the compact command that is 9 entries with
    // 33 bytes of data: 4 + 180 + 33 = 217.
    QCOMPARE(file.size(), 4 + 20 * expected.size() + dataBytes);
    QCOMPARE(patch.ReadFile("verdata.bak"), oldFile);
    QVERIFY(!QFileInfo::exists(patch.Path("verdata.tmp")));
    QVERIFY(!QFileInfo::exists(patch.Path("verdata.bak.new")));
}

void TestVerdata::compactRefusesItsHelpersNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the temporary file's name") << "verdata.tmp";
    // Written in capitals on purpose: the comparison has to ignore case, since on a file system
    // that does so this is the very name of the backup.
    QTest::newRow("the backup's name") << "verdata.BAK";
}

void TestVerdata::compactRefusesItsHelpersNames()
{
    QFETCH(QString, name);
    TestPatch patch;
    // The key 4:1 stands twice, so there is something to compact, and the refusal can come from
    // the name alone.
    patch.WriteFile(name, Fixture().Add(4, 1, 0, "a").Add(4, 1, 0, "b").Bytes());
    const auto before = FolderContents(patch);
    QVERIFY(!mVerdata::CompactVerdata(patch.Path(name)));
    QCOMPARE(patch.ui.messages.size(), 1);
    QVERIFY2(patch.ui.messages[0].startsWith("Unable to compact "), qPrintable(patch.ui.messages[0]));
    QCOMPARE(FolderContents(patch), before);
}

void TestVerdata::verifyFindings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("withGame"); // the game folder of WriteGameFolder
    QTest::addColumn<QStringList>("lines");

    // A gump's extra holds the width in its upper and the height in its lower 16 bits, so
    // 0x00100020 is 16 x 32. Tiledata blocks 0 and 1023 are the two ends of the range, one for
    // each of the two sizes.
    const Fixture clean = Fixture()
                              .Add(4, 1, 0, "art")
                              .Add(12, 2, 0x00100020, "gump")
                              .Add(30, 0, 0, Bytes('l', 836))
                              .Add(30, 1023, 0, Bytes('s', 1188))
                              .Add(32, 0, 0, Bytes('h', 1220));
    QTest::newRow("clean") << clean.Bytes() << false << QStringList();
    Fixture within, past;
    // The counts have to match what WriteGameFolder writes. Tiledata has 512 + 2 = 514 groups.
    const struct {
        qint32 fileId;
        qint32 held; // the game's blocks
    } kinds[] = {{0, 3},  {2, 3},  {4, 2},  {6, 2},    {8, 2},  {10, 2},
                 {12, 3}, {14, 1}, {16, 2}, {30, 514}, {32, 1}, {128, 2}};
    QStringList beyond;
    for (const auto& kind : kinds) {
        // Tiledata and hues need their proper sizes, otherwise these rows would bring findings
        // about the size as well. Both tiledata blocks, 513 and 514, are past 0x1FF and so take
        // 1188 bytes.
        const QByteArray data = kind.fileId == 30   ? Bytes('s', 1188)
                                : kind.fileId == 32 ? Bytes('h', 1220)
                                                    : "x";
        // 1 x 1, because an extra of 0 would be reported as a gump without width or height.
        const qint32 extra = kind.fileId == 12 ? 0x00010001 : 0;
        // Block numbers start at 0: with 2 art records block 1 is the last that fits and block 2
        // the first that does not.
        within.Add(kind.fileId, kind.held - 1, extra, data);
        past.Add(kind.fileId, kind.held, extra, data);
    }
    // A negative block is read as unsigned, 0xFFFFFFFF, and so lies past every count. That is why
    // Art has two blocks in the findings.
    past.Add(4, -1, 0, "negative");
    // Sound and light are named even for blocks within the counts, as that finding is about the
    // kind and not the number.
    QTest::newRow("clean within the game's counts")
        << within.Bytes() << true
        << QStringList{"Sound entries, a kind no known client reads from verdata: 1 (Sound 0x1)",
                       "Light entries, a kind no known client reads from verdata: 1 (Light 0x1)"};
    const QString noClient = QStringLiteral(" blocks no client of the game's folder takes, at or past its ");
    QTest::newRow("past the game's counts")
        << past.Bytes() << true
        << QStringList{"Sound entries, a kind no known client reads from verdata: 1 (Sound 0x2)",
                       "Light entries, a kind no known client reads from verdata: 1 (Light 0x2)",
                       "Map" + noClient + "3 blocks of map0.mul: 1 (Map 0x3)",
                       "Statics" + noClient + "3 records of staidx0.mul: 1 (Statics 0x3)",
                       "Art" + noClient + "2 records of artidx.mul: 2 (Art 0x2, Art 0xFFFFFFFF)",
                       "Anim" + noClient + "2 records of anim.idx: 1 (Anim 0x2)",
                       "Sound" + noClient + "2 records of soundidx.mul: 1 (Sound 0x2)",
                       "Texmaps" + noClient + "2 records of texidx.mul: 1 (Texmaps 0x2)",
                       "Gumps" + noClient + "3 records of GumpIdx.MUL: 1 (Gumps 0x3)",
                       "Multis" + noClient + "1 record of multi.idx: 1 (Multis 0x1)",
                       "Skills" + noClient + "2 records of skills.idx: 1 (Skills 0x2)",
                       "Tiledata" + noClient + "514 groups of tiledata.mul: 1 (Tiledata 0x202)",
                       "Hues" + noClient + "1 group of hues.mul: 1 (Hues 0x1)",
                       "Light" + noClient + "2 records of lightidx.mul: 1 (Light 0x2)"};
    QTest::newRow("duplicates, readers disagree")
        << Fixture().Add(4, 1, 0, "old").Add(8, 1, 0, "s").Add(4, 1, 0, "new").Bytes() << false
        << QStringList{"duplicate keys on which first-wins and last-wins readers disagree: 1 (Art 0x1)",
                       "Sound entries, a kind no known client reads from verdata: 1 (Sound 0x1)"};
    // The data is the same and the extras are not, 0 and 7, which is enough for the two sorts of
    // readers to disagree.
    QTest::newRow("duplicates, extras differ")
        << Fixture().Add(4, 1, 0, "same").Add(4, 1, 7, "same").Bytes() << false
        << QStringList{"duplicate keys on which first-wins and last-wins readers disagree: 1 (Art 0x1)"};
    // Three equal entries of 4:1 make one finding, since keys are counted here and not entries.
    QTest::newRow("duplicates, identical entries")
        << Fixture().Add(4, 1, 0, "same").Add(4, 2, 0, "x").Add(4, 1, 0, "same").Add(4, 1, 0, "same").Bytes()
        << false << QStringList{"duplicate keys with identical entries: 1 (Art 0x1)"};
    Fixture empty;
    // The lengths alternate between -1 and 0, and both count as without data. Seven blocks are
    // more than the five that a finding names, so the list has to end in "...".
    for (qint32 block = 0; block < 7; ++block)
        empty.AddRaw({4, block, 0, block % 2 ? 0 : -1, 0});
    // Statics was added last but is reported first, so the lines do not follow the order in the
    // file.
    QTest::newRow("entries without data")
        << Fixture(empty).AddRaw({2, 5, 0, -1, 0}).Bytes() << false
        << QStringList{"Statics entries without data: 1 (Statics 0x5)",
                       "Art entries without data: 7 (Art 0x0, Art 0x1, Art 0x2, Art 0x3, Art 0x4, ...)"};
    // The table of two entries ends at 44 and the file at 48, so 44 + 5 = 49 is one byte too far.
    // A negative position is put under the same finding.
    QTest::newRow("data past the end")
        << Fixture().AddRaw({4, 1, 44, 5, 0}).AddRaw({4, 2, -8, 4, 0}).Bytes() + "data" << false
        << QStringList{"data past the end of the file: 2 (Art 0x1, Art 0x2)"};
    // The second entry's data, at 40 to 43, covers the last four bytes of the table; from 44 on it
    // would be in the data part.
    QTest::newRow("data inside the entry table")
        << Fixture().AddRaw({4, 1, 0, 4, 0}).AddRaw({4, 2, 40, 4, 0}).Bytes() + "data" << false
        << QStringList{"data inside the entry table: 2 (Art 0x1, Art 0x2)"};
    // The header counts 3 and one entry is there. The check still goes on and reports on the entry
    // it can read.
    QTest::newRow("entry table cut short")
        << Fixture().AddRaw({4, 1, 0, -1, 0}).Bytes(3) << false
        << QStringList{"entry table past the end of the file: the header counts 3 entries, the file holds 1",
                       "Art entries without data: 1 (Art 0x1)"};
    // The first two blocks have the size that the other half of the range needs, and 964 fits
    // neither half, so size and block number have to be checked together.
    QTest::newRow("tiledata of the wrong size")
        << Fixture()
               .Add(30, 0, 0, Bytes('s', 1188))
               .Add(30, 512, 0, Bytes('l', 836))
               .Add(30, 3, 0, Bytes('n', 964))
               .Bytes()
        << false
        << QStringList{"tiledata blocks not of 836 bytes (blocks 0x0-0x1FF) or 1188 bytes (0x200-0x3FF): 3 "
                       "(Tiledata 0x0, Tiledata 0x200, Tiledata 0x3)"};
    QTest::newRow("hues of the wrong size") << Fixture().Add(32, 1, 0, Bytes('h', 708)).Bytes() << false
                                            << QStringList{"hues blocks not of 1220 bytes: 1 (Hues 0x1)"};
    // The halves of the extra have to be read without a sign: -1 is 65535 x 65535, and 32768 in
    // either half is a size and not a negative number. Just the first two entries have a half that
    // is 0.
    QTest::newRow("gump extras") << Fixture()
                                        .Add(12, 1, 0x00100000, "no height")
                                        .Add(12, 2, 0x00000010, "no width")
                                        .Add(12, 3, -1, "65535 x 65535")
                                        .Add(12, 4, qint32(0x80000010), "32768 wide")
                                        .Add(12, 5, 0x00108000, "32768 high")
                                        .Add(12, 6, 0x00010001, "1 x 1")
                                        .Bytes()
                                 << false
                                 << QStringList{
                                        "gump extras with a width or height of 0: 2 (Gumps 0x1, Gumps 0x2)"};
    // FileID 300 has no kind to name, so it is listed by its number. The map entry is there to
    // show that a kind which clients do read gives no line.
    QTest::newRow("kinds no client reads")
        << Fixture()
               .Add(31, 1, 0, "a")
               .Add(128, 2, 0, "l")
               .Add(129, 3, 0, "r")
               .Add(300, 4, 0, "x")
               .Add(0, 1, 0, "map")
               .Bytes()
        << false
        << QStringList{"Animdata entries, a kind no known client reads from verdata: 1 (Animdata 0x1)",
                       "Light entries, a kind no known client reads from verdata: 1 (Light 0x2)",
                       "Radarcol entries, a kind no known client reads from verdata: 1 (Radarcol 0x3)",
                       "entries of FileIDs outside 0 to 255, which name no kind: 1 (FileID 300 0x4)"};
}

void TestVerdata::verifyFindings()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, withGame);
    QFETCH(QStringList, lines);
    TestPatch patch;
    patch.WriteFile("verdata.mul", file);
    QString game;
    if (withGame) {
        WriteGameFolder(patch, "game");
        game = patch.Path("game");
    }
    const mVerify::Findings findings = mVerify::Verify(patch.Path("verdata.mul"), game);
    QVERIFY(findings.readable);
    QCOMPARE(findings.lines, lines);
    // Without a game folder the block numbers are not compared at all, and that is not noted as
    // something left unchecked; verifyCounts has the case of a folder without the files.
    QCOMPARE(findings.notChecked, QStringList());
}

// What the command line's info tells, and what a game folder without the
// index files leaves unchecked.
void TestVerdata::verifyCounts()
{
    TestPatch patch;
    patch.WriteFile("verdata.mul", Fixture()
                                       .Add(4, 1, 0, "a")
                                       .AddRaw({4, 1, 0, -1, 0})
                                       .Add(4, 1, 0, "b")
                                       .AddRaw({12, 1, 0, 0, 0x00010001})
                                       .Add(12, 1, 0x00010001, "g")
                                       .Add(4, 2, 0, "c")
                                       .Bytes());
    QDir(patch.Folder()).mkdir("empty");
    const mVerify::Findings findings = mVerify::Verify(patch.Path("verdata.mul"), patch.Path("empty"));
    QVERIFY(findings.readable);
    QCOMPARE(findings.entries, 6);
    // The entries beyond the first of each key are counted: 4:1 stands three times and 12:1 twice,
    // which makes 2 + 1 = 3. Entries without data take part in this.
    QCOMPARE(findings.duplicates, 3);
    // One with length -1 and one with length 0.
    QCOMPARE(findings.withoutData, 2);
    QCOMPARE(findings.notChecked,
             QStringList{QDir::toNativeSeparators(patch.Path("empty")) +
                         " has no file of Map, Statics, Art, Anim, Sound, Texmaps, Gumps, Multis, Skills, "
                         "Tiledata, Hues, Light: their block numbers are not checked"});
}

void TestVerdata::verifyUnreadable_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<QString>("reason");
    QTest::newRow("no file") << QByteArray() << "no such file";
    QTest::newRow("no count") << QByteArray("ab") << "the file has no entry count";
}

void TestVerdata::verifyUnreadable()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    TestPatch patch;
    if (!file.isNull()) patch.WriteFile("verdata.mul", file);
    const mVerify::Findings findings = mVerify::Verify(patch.Path("verdata.mul"));
    QVERIFY(!findings.readable);
    QCOMPARE(findings.reason, reason);
    // An unreadable file has a reason and no findings, so a caller has to look at readable first:
    // an empty list alone does not mean that the file is in order.
    QVERIFY(findings.lines.isEmpty());
}

// verdata.bak.new after an install that stopped: still a name of
// verdata.mul, it goes quietly; another file is the generation before, kept
// by an install whose last rename failed: it is set aside under a dated
// name, and the user told.
void TestVerdata::installKeepsAnEarlierGeneration_data()
{
    QTest::addColumn<bool>("kept");
    QTest::newRow("generation kept by an earlier install") << true;
    QTest::newRow("second name of verdata.mul") << false;
}

void TestVerdata::installKeepsAnEarlierGeneration()
{
    QFETCH(bool, kept);
    TestPatch patch;
    const QByteArray current = Fixture().Add(4, 1, 0, "current").Bytes();
    const QByteArray earlier = Fixture().Add(4, 1, 0, "earlier").Bytes();
    patch.WriteFile("verdata.mul", current);
    patch.WriteFile("verdata.bak", "older backup");
    // The else that belongs to this line is chosen by the platform: on Unix a hard link makes
    // verdata.bak.new a second name of verdata.mul, elsewhere the row is skipped. A statement put
    // between here and the #ifdef would break the pair.
    if (kept) patch.WriteFile("verdata.bak.new", earlier);
#ifdef Q_OS_UNIX
    else
        QCOMPARE(::link(QFile::encodeName(patch.Path("verdata.mul")).constData(),
                        QFile::encodeName(patch.Path("verdata.bak.new")).constData()),
                 0);
#else
    else
        QSKIP("second names of a file need a POSIX system");
#endif
    patch.store.StoreBlock(4, 2, 0, "new", 3);

    QVERIFY(mVerdata::ExportVerdata(patch.store, patch.Folder()));
    // In both rows the backup is the file just replaced, not the earlier generation that lay under
    // verdata.bak.new.
    QCOMPARE(patch.ReadFile("verdata.bak"), current);
    QVERIFY(!QFileInfo(patch.Path("verdata.bak.new")).exists());
    // The pattern takes names that end in a dot, eight digits, a hyphen and six digits. The exact
    // time is not known to the test, so it goes by the form of the name and expects one match.
    const QStringList dated = QDir(patch.Folder())
                                  .entryList({"verdata.bak.*"}, QDir::Files)
                                  .filter(QRegularExpression("\\.\\d{8}-\\d{6}$"));
    if (!kept) {
        QCOMPARE(dated, QStringList());
        QCOMPARE(patch.ui.messages, QStringList());
        return;
    }
    QCOMPARE(dated.size(), 1);
    // The bytes are compared, because moving the wrong one of the files to the dated name would
    // leave the same number of files.
    QCOMPARE(patch.ReadFile(dated[0]), earlier);
    QCOMPARE(patch.ui.messages,
             QStringList{"An earlier run kept the verdata.mul it replaced as verdata.bak.new. It is now " +
                         dated[0] + "."});
}

void TestVerdata::installKeepsThePermissions_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << 0600;
    QTest::newRow("shared with the group") << 0664;
    // The owner may not write this file, and the install has to succeed all the same and leave the
    // new file read only too.
    QTest::newRow("read only") << 0444;
}

void TestVerdata::installKeepsThePermissions()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes need a POSIX system");
#else
    QFETCH(int, mode);
    TestPatch patch;
    patch.WriteFile("verdata.mul", Fixture().Add(4, 1, 0, "old").Bytes());
    // Set with chmod, as the mode given at creation would be reduced by the umask and 0664 might
    // not come out as asked.
    QCOMPARE(::chmod(QFile::encodeName(patch.Path("verdata.mul")).constData(), mode_t(mode)), 0);
    patch.store.StoreBlock(4, 2, 0, "new", 3);
    QVERIFY(mVerdata::ExportVerdata(patch.store, patch.Folder()));
    struct stat status {
    };
    QCOMPARE(::stat(QFile::encodeName(patch.Path("verdata.mul")).constData(), &status), 0);
    // st_mode holds the file type as well; the mask leaves the nine permission bits that the row
    // gives.
    QCOMPARE(int(status.st_mode & 0777), mode);
    // The right mode on the old file would prove nothing, so this makes sure that the new one,
    // with the old entry and the patch's, is in place.
    QCOMPARE(LoadEntries(patch.Path("verdata.mul")).size(), 2);
#endif
}

// No widgets are used here, so the macro without a GUI is enough and the tests run where there is
// no display.
QTEST_GUILESS_MAIN(TestVerdata)
#include "test_verdata.moc"
