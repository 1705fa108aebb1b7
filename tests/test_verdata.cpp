#include "TestSupport.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "gamefiles/cVerdata.h"
#include "gamefiles/mVerdata.h"
#include "support/AppTitle.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"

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
        m_entries.push_back({fileId, block, 0, qint32(data.size()), extra});
        m_data.push_back(data);
        return *this;
    }
    Fixture& AddRaw(const RawEntry& entry)
    {
        m_entries.push_back(entry);
        m_data.push_back(QByteArray());
        return *this;
    }
    QByteArray Bytes() const { return Bytes(m_entries.size()); }
    QByteArray Bytes(qint32 headerCount) const
    {
        QByteArray table;
        QByteArray data;
        le::AppendI32(table, headerCount);
        const qint32 dataStart = 4 + 20 * m_entries.size();
        for (int i = 0; i < m_entries.size(); ++i) {
            RawEntry entry = m_entries[i];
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

// The entries cLoad delivers, up to the first that fails.
QList<LoadedEntry> LoadEntries(const QString& fileName, bool* complete = nullptr)
{
    QList<LoadedEntry> entries;
    cVerdata verdata;
    verdata.cOpen(fileName);
    try {
        for (qint32 i = 0; i < verdata.cCount(); ++i) {
            LoadedEntry entry;
            verdata.cLoad(i, entry.fileId, entry.block, entry.extra, entry.data, entry.length);
            entries << entry;
        }
        if (complete) *complete = true;
    } catch (const Failure&) {
        if (complete) *complete = false;
    }
    verdata.cClose();
    return entries;
}

qint32 FieldAt(const QByteArray& file, qint64 at)
{
    return le::GetI32(file.constData() + at);
}

QByteArray Bytes(char fill, int size)
{
    return QByteArray(size, fill);
}

// Every file and folder of the patch's folder with its content, except the
// log and the patch's own data folder.
QMap<QString, QByteArray> FolderContents(const TestPatch& patch)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(patch.Folder());
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (info.fileName() == AppTitle() + QStringLiteral(".log") ||
            info.fileName() == QStringLiteral("data"))
            continue;
        contents[info.fileName()] =
            info.isDir()
                ? QDir(info.filePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join('/').toUtf8()
                : patch.ReadFile(info.fileName());
    }
    return contents;
}

// A folder that no file can replace and that cannot be removed as a file.
void MakeFolder(const TestPatch& patch, const QString& name)
{
    QDir(patch.Folder()).mkdir(name);
    patch.WriteFile(name + QStringLiteral("/keep"), "x");
}

const QString kUnchangedStart = QStringLiteral("Unable to install the new verdata.mul: ");

enum class Injection {
    None,
    TmpIsFolder,
    BackupIsFolder,
    BakIsFolder,
    DiskFull,
    OldEntryCutShort,
    OldHeaderTooLarge
};

} // namespace

Q_DECLARE_METATYPE(Injection)

class TestVerdata : public QObject
{
    Q_OBJECT

  private slots:
    void createdFileHoldsReservedTable();
    void unfinishedFileReadsEmpty();
    void openResults_data();
    void openResults();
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
    void installRefused_data();
    void installRefused();
    void installFailureChangesNothing_data();
    void installFailureChangesNothing();
    void installKeepsAnEarlierGeneration_data();
    void installKeepsAnEarlierGeneration();
    void installKeepsThePermissions_data();
    void installKeepsThePermissions();
};

void TestVerdata::createdFileHoldsReservedTable()
{
    TestPatch patch;
    cVerdata verdata;
    QCOMPARE(verdata.Version, QStringLiteral("0.5"));
    QCOMPARE(verdata.cCreate(patch.Path("v.mul"), 3), cVerdata::kSuccess);
    QCOMPARE(verdata.cSave(4, 7, 0x1234, "0123456789", 10), 10);
    QCOMPARE(verdata.cClose(), cVerdata::kSuccess);
    QCOMPARE(verdata.cCount(), 1);

    QByteArray expected;
    for (qint32 field : {1, 4, 7, 64, 10, 0x1234, 255, 0, 0, -1, 0, 255, 0, 0, -1, 0})
        le::AppendI32(expected, field);
    expected += "0123456789";
    QCOMPARE(patch.ReadFile("v.mul"), expected);
}

void TestVerdata::unfinishedFileReadsEmpty()
{
    TestPatch patch;
    {
        cVerdata verdata;
        QCOMPARE(verdata.cCreate(patch.Path("v.mul"), 2), cVerdata::kSuccess);
        verdata.cSave(4, 1, 0, "abc", 3);
    }
    cVerdata reader;
    QCOMPARE(reader.cOpen(patch.Path("v.mul")), cVerdata::kSuccess);
    QCOMPARE(reader.cCount(), 0);
    QCOMPARE(reader.cHeaderCount(), 0);
}

void TestVerdata::openResults_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<qint32>("result");
    QTest::addColumn<qint32>("count");
    QTest::addColumn<qint32>("headerCount");

    const Fixture two = Fixture().Add(4, 1, 0, "a").Add(4, 2, 0, "b");
    QTest::newRow("no file") << QByteArray() << cVerdata::kNoSuchFile << 0 << 0;
    QTest::newRow("shorter than the count") << QByteArray(3, '\0') << cVerdata::kCannotOpen << 0 << 0;
    QTest::newRow("two entries") << two.Bytes() << cVerdata::kSuccess << 2 << 2;
    QTest::newRow("count beyond the file") << two.Bytes(0x7FFFFFFF) << cVerdata::kSuccess << 2 << 0x7FFFFFFF;
    QTest::newRow("negative count") << two.Bytes(-5) << cVerdata::kSuccess << 0 << -5;
    QTest::newRow("last entry cut short")
        << Fixture().AddRaw({4, 1, 0, -1, 0}).AddRaw({4, 2, 0, -1, 0}).Bytes().chopped(1)
        << cVerdata::kSuccess << 1 << 2;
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
    QTest::newRow("length -1") << Fixture().AddRaw({8, 3, 0, -1, 77}).Bytes() << -1 << 8 << 3 << 77
                               << QByteArray("keep");
    QTest::newRow("length 0") << Fixture().AddRaw({8, 3, 0, 0, 77}).Bytes() << 0 << 8 << 3 << 77
                              << QByteArray("keep");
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
    QCOMPARE(verdata.cOpen(patch.Path("v.mul")), cVerdata::kSuccess);
    LoadedEntry entry;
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
        QCOMPARE(verdata.cOpen(patch.Path("v.mul")), cVerdata::kSuccess);
    }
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
    QTest::newRow("one byte beyond the end") << withData({4, 1, 24, 5, 0});
    QTest::newRow("largest length") << withData({4, 1, 24, 0x7FFFFFFF, 0});
    QTest::newRow("position beyond the end") << withData({4, 1, 0x7FFFFFF0, 4, 0});
    QTest::newRow("both at their largest") << withData({4, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0});
    QTest::newRow("negative position") << withData({4, 1, -4, 4, 0});
    QTest::newRow("negative FileID") << withData({-1, 1, 24, 4, 0});
}

void TestVerdata::damagedEntry()
{
    QFETCH(QByteArray, file);
    TestPatch patch;
    patch.WriteFile("v.mul", file);
    cVerdata verdata;
    QCOMPARE(verdata.cOpen(patch.Path("v.mul")), cVerdata::kSuccess);
    LoadedEntry entry;
    QVERIFY_THROWS_EXCEPTION(
        Failure, verdata.cLoad(0, entry.fileId, entry.block, entry.extra, entry.data, entry.length));
    QVERIFY(entry.data.capacity() < file.size());
}

void TestVerdata::everyTruncationLoadsAPrefix()
{
    TestPatch patch;
    const QByteArray file =
        Fixture().Add(4, 1, 5, "first").AddRaw({8, 2, 0, -1, 6}).Add(12, 3, 7, "third").Bytes();
    patch.WriteFile("v.mul", file);
    bool complete = false;
    const QList<LoadedEntry> all = LoadEntries(patch.Path("v.mul"), &complete);
    QVERIFY(complete);
    QCOMPARE(all.size(), 3);
    for (int cut = 0; cut < file.size(); ++cut) {
        patch.WriteFile("cut.mul", file.left(cut));
        const QList<LoadedEntry> loaded = LoadEntries(patch.Path("cut.mul"));
        QVERIFY2(loaded.size() < all.size(), qPrintable(QString::number(cut)));
        QCOMPARE(loaded, all.mid(0, loaded.size()));
    }
}

void TestVerdata::saveOnOpenedFileWritesNothing()
{
    TestPatch patch;
    const QByteArray file = Fixture().Add(4, 1, 0, "abc").Bytes();
    patch.WriteFile("v.mul", file);
    cVerdata verdata;
    QCOMPARE(verdata.cOpen(patch.Path("v.mul")), cVerdata::kSuccess);
    QCOMPARE(verdata.cSave(4, 2, 0, "xyz", 3), 0);
    QCOMPARE(verdata.cClose(), cVerdata::kSuccess);
    QCOMPARE(patch.ReadFile("v.mul"), file);
}

void TestVerdata::saveBeyondReservedIsRefused()
{
    TestPatch patch;
    cVerdata verdata;
    QCOMPARE(verdata.cCreate(patch.Path("v.mul"), 1), cVerdata::kSuccess);
    QCOMPARE(verdata.cSave(4, 1, 0, "ab", 2), 2);
    QVERIFY_THROWS_EXCEPTION(Failure, verdata.cSave(4, 2, 0, "cd", 2));
    QCOMPARE(verdata.cClose(), cVerdata::kSuccess);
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
    patch.WriteFile("v.mul", Fixture().Bytes());
    cVerdata verdata;
    QCOMPARE(verdata.cClose(), cVerdata::kNotOpen);
    QCOMPARE(how == "open" ? verdata.cOpen(patch.Path("v.mul")) : verdata.cCreate(patch.Path("v.mul"), 1),
             cVerdata::kSuccess);
    QCOMPARE(verdata.cClose(), cVerdata::kSuccess);
    QCOMPARE(verdata.cClose(), cVerdata::kNotOpen);
}

void TestVerdata::illegalBlocksAreReported_data()
{
    QTest::addColumn<int>("fileIdFrom");
    QTest::addColumn<int>("fileIdTo");
    QTest::addColumn<qint32>("blockTo");
    QTest::addColumn<QStringList>("imported"); // "FileID:Block"

    QTest::newRow("full ranges") << 0 << 255 << 0x7FFFFFFF << QStringList{"4:5", "12:3"};
    QTest::newRow("Art only") << 4 << 4 << 0x7FFFFFFF << QStringList{"4:5"};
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
                                 .Add(0, 400000, 0, "map")
                                 .Add(4, 5, 1, "art")
                                 .Add(4, 65537, 0, "art")
                                 .Add(12, 3, 2, "gump")
                                 .Add(8, 256, 0, "sound")
                                 .Bytes());
    QVERIFY(mVerdata::LoadVerdata(patch.store, patch.Path("v.mul"), fileIdFrom, fileIdTo, 0, blockTo));
    QCOMPARE(patch.ui.messages,
             QStringList({mPatch::IllegalBlockMessage(0, 400000), mPatch::IllegalBlockMessage(4, 65537),
                          mPatch::IllegalBlockMessage(8, 256)}));
    QCOMPARE(patch.store.PresentBlocks(), imported.size());
    for (const QString& key : imported) {
        const QStringList parts = key.split(':');
        QVERIFY2(patch.store.Patches[parts[0].toInt()].Blocks[parts[1].toInt()].Offset > 0, qPrintable(key));
    }
}

void TestVerdata::fileIdAbove255_data()
{
    QTest::addColumn<qint32>("block");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("block 0: no table for 255") << 0 << false << QStringList();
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
    QCOMPARE(patch.store.Patches[4].Count, 1);
    QCOMPARE(patch.LogLines().filter("mVerdata.LoadVerdata: ").size(), loaded ? 0 : 1);
}

void TestVerdata::damagedFileStopsImport_data()
{
    QTest::addColumn<QByteArray>("file");

    const Fixture first = Fixture().Add(4, 1, 0, "abc");
    QTest::newRow("count beyond the file") << first.Bytes(0x7FFFFFFF);
    QTest::newRow("largest length") << Fixture(first).AddRaw({4, 2, 44, 0x7FFFFFFF, 0}).Bytes();
    QTest::newRow("position beyond the end") << Fixture(first).AddRaw({4, 2, 0x7FFFFFF0, 16, 0}).Bytes();
    QTest::newRow("negative position") << Fixture(first).AddRaw({4, 2, -8, 4, 0}).Bytes();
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
    QCOMPARE(patch.store.PresentBlocks(), 1);
    QCOMPARE(patch.store.Patches[4].Count, 1);
    QByteArray data;
    QVERIFY(patch.store.ReadBlock(4, 1, data));
    QCOMPARE(data, QByteArray("abc"));
    QCOMPARE(patch.LogLines().filter("mVerdata.LoadVerdata: ").size(), 1);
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
    const QList<Block> blocks{{0, 0, Bytes('m', 196)},    {4, 5, "art-new"}, {4, 9, {}},
                              {32, 374, Bytes('h', 708)}, {128, 3, "light"}, {129, 65535, "rc"}};
    for (const Block& b : blocks)
        patch.store.StoreBlock(b.fileId, b.block, 40 + b.block, b.data.constData(),
                               b.data.isEmpty() ? -1 : b.data.size());
    QVERIFY(mVerdata::ExportVerdata(patch.store));

    Patch imported(patch.DataFolder());
    QVERIFY(bool(imported.InitPatch()));
    QVERIFY(mVerdata::LoadVerdata(imported, patch.Path("verdata.mul"), 0, 255, 0, 0x7FFFFFFF));
    const QList<Block> expected = blocks + QList<Block>{{12, 2, "gump"}, {8, 1, {}}};
    QCOMPARE(imported.PresentBlocks(), expected.size());
    for (const Block& b : expected) {
        QByteArray data;
        const BlockEntry& entry = imported.Patches[b.fileId].Blocks[b.block];
        QVERIFY(entry.Offset != -1);
        QCOMPARE(imported.ReadBlock(b.fileId, b.block, data), !b.data.isEmpty());
        if (!b.data.isEmpty()) QCOMPARE(data, b.data);
    }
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
    for (qint32 i = 0; i < 10; ++i)
        i == 6 ? old.AddRaw({16, i, 0, -1, i}) : old.Add(i % 2 ? 4 : 12, i, i, Bytes('a' + i, i + 1));
    const QByteArray oldFile = old.Bytes();
    patch.WriteFile("verdata.mul", oldFile);
    if (!olderBackup.isNull()) patch.WriteFile("verdata.bak", olderBackup);
    patch.store.StoreBlock(12, 7, 70, "gump", 4);
    patch.store.StoreBlock(4, 3, 30, nullptr, -1);
    patch.store.StoreBlock(0, 2, 20, Bytes('m', 196).constData(), 196);

    QVERIFY(mVerdata::ExportVerdata(patch.store, patch.Folder()));
    QVERIFY(patch.ui.messages.isEmpty());
    QCOMPARE(patch.ReadFile("verdata.bak"), oldFile);
    QVERIFY(!QFileInfo::exists(patch.Path("verdata.tmp")));
    QVERIFY(!QFileInfo::exists(patch.Path("verdata.bak.new")));

    const QList<LoadedEntry> entries = LoadEntries(patch.Path("verdata.mul"));
    const QList<LoadedEntry> patchEntries{
        {0, 2, 20, 196, Bytes('m', 196)}, {4, 3, 30, -1, {}}, {12, 7, 70, 4, "gump"}};
    QCOMPARE(entries, LoadEntries(patch.Path("verdata.bak")) + patchEntries);
    const QByteArray file = patch.ReadFile("verdata.mul");
    QCOMPARE(FieldAt(file, 0), 13);
    QCOMPARE(file.size(), 4 + 13 * 20 + (oldFile.size() - 4 - 10 * 20) + 196 + 4);
    const qint64 artEntry = 4 + 11 * 20;
    QCOMPARE(FieldAt(file, artEntry + 8), 0);
    QCOMPARE(FieldAt(file, artEntry + 12), -1);
}

void TestVerdata::installRefused_data()
{
    QTest::addColumn<bool>("withBlock");
    QTest::addColumn<QByteArray>("verdata"); // null: no verdata.mul
    QTest::addColumn<QString>("message");

    const QString empty = "There are no blocks in the patch to save.";
    QTest::newRow("empty patch") << false << Fixture().Add(4, 1, 0, "a").Bytes() << empty;
    QTest::newRow("empty patch, no verdata.mul") << false << QByteArray() << empty;
    QTest::newRow("no verdata.mul") << true << QByteArray()
                                    << "Cannot find verdata.mul in the directory you run Mendkit.";
    QTest::newRow("verdata.mul without a count")
        << true << QByteArray("ab")
        << "Unable to read the verdata.mul: it is too short to hold its entry count.";
    QTest::newRow("empty verdata.mul")
        << true << QByteArray("")
        << "Unable to read the verdata.mul: it is too short to hold its entry count.";
}

void TestVerdata::installRefused()
{
    QFETCH(bool, withBlock);
    QFETCH(QByteArray, verdata);
    QFETCH(QString, message);
    TestPatch patch;
    if (!verdata.isNull()) patch.WriteFile("verdata.mul", verdata);
    patch.WriteFile("verdata.bak", "backup");
    if (withBlock) patch.store.StoreBlock(4, 1, 0, "abc", 3);
    const auto before = FolderContents(patch);
    const Status status = mVerdata::ExportVerdata(patch.store);
    QVERIFY(!status);
    QCOMPARE(status.operation, QStringLiteral("mVerdata.ExportVerdata"));
    QCOMPARE(status.reason, message);
    QCOMPARE(status.logged, !patch.LogLines().isEmpty());
    QCOMPARE(patch.ui.messages, QStringList{message});
    QCOMPARE(FolderContents(patch), before);
}

void TestVerdata::installFailureChangesNothing_data()
{
    QTest::addColumn<Injection>("injection");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<QString>("message"); // the start of the message

    const QString unchanged = kUnchangedStart;
    QTest::newRow("verdata.tmp is a folder")
        << Injection::TmpIsFolder << 16 << "Unable to create the new verdata.mul";
    QTest::newRow("backup cannot be made") << Injection::BackupIsFolder << 16 << unchanged;
    QTest::newRow("verdata.bak cannot be replaced") << Injection::BakIsFolder << 16 << unchanged;
    QTest::newRow("disk full at the end") << Injection::DiskFull << (200 << 10) << unchanged;
    QTest::newRow("disk full in the middle") << Injection::DiskFull << (2 << 20) << unchanged;
    QTest::newRow("old entry cut short") << Injection::OldEntryCutShort << 16 << unchanged;
    QTest::newRow("old count beyond the file") << Injection::OldHeaderTooLarge << 16 << unchanged;
}

void TestVerdata::installFailureChangesNothing()
{
    QFETCH(Injection, injection);
    QFETCH(int, blockSize);
    QFETCH(QString, message);
#ifndef Q_OS_UNIX
    if (injection == Injection::DiskFull) QSKIP("the file size limit needs a POSIX system");
#endif
    TestPatch patch;
    Fixture old = Fixture().Add(4, 1, 0, "old art").Add(12, 2, 0, "old gump");
    if (injection == Injection::OldEntryCutShort) old.AddRaw({4, 2, 60, 100, 0});
    patch.WriteFile("verdata.mul", injection == Injection::OldHeaderTooLarge ? old.Bytes(3) : old.Bytes());
    if (injection == Injection::BakIsFolder)
        MakeFolder(patch, "verdata.bak");
    else
        patch.WriteFile("verdata.bak", "older backup");
    if (injection == Injection::TmpIsFolder) MakeFolder(patch, "verdata.tmp");
    if (injection == Injection::BackupIsFolder) MakeFolder(patch, "verdata.bak.new");
    patch.store.StoreBlock(4, 7, 0, Bytes('n', blockSize).constData(), blockSize);
    patch.store.FlushStore();
    const auto before = FolderContents(patch);

    Status status;
    if (injection == Injection::DiskFull) {
#ifdef Q_OS_UNIX
        FileSizeLimit limit(64 << 10);
        status = mVerdata::ExportVerdata(patch.store, patch.Folder());
#endif
    } else {
        status = mVerdata::ExportVerdata(patch.store, patch.Folder());
    }
    QVERIFY(!status);
    QCOMPARE(patch.ui.messages.size(), 1);
    QCOMPARE(status.reason, patch.ui.messages[0]);
    QVERIFY2(patch.ui.messages[0].startsWith(message), qPrintable(patch.ui.messages[0]));
    if (message == kUnchangedStart)
        QVERIFY(patch.ui.messages[0].endsWith(". Your verdata.mul is unchanged."));
    QCOMPARE(FolderContents(patch), before);
    QVERIFY(!patch.LogLines().filter("mVerdata.ExportVerdata: ").isEmpty());
    QVERIFY(status.logged);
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
    QCOMPARE(patch.ReadFile("verdata.bak"), current);
    QVERIFY(!QFileInfo(patch.Path("verdata.bak.new")).exists());
    const QStringList dated = QDir(patch.Folder())
                                  .entryList({"verdata.bak.*"}, QDir::Files)
                                  .filter(QRegularExpression("\\.\\d{8}-\\d{6}$"));
    if (!kept) {
        QCOMPARE(dated, QStringList());
        QCOMPARE(patch.ui.messages, QStringList());
        return;
    }
    QCOMPARE(dated.size(), 1);
    QCOMPARE(patch.ReadFile(dated[0]), earlier);
    QCOMPARE(
        patch.ui.messages,
        QStringList{"An earlier install kept the verdata.mul it replaced as verdata.bak.new. It is now " +
                    dated[0] + "."});
}

void TestVerdata::installKeepsThePermissions_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << 0600;
    QTest::newRow("shared with the group") << 0664;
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
    QCOMPARE(::chmod(QFile::encodeName(patch.Path("verdata.mul")).constData(), mode_t(mode)), 0);
    patch.store.StoreBlock(4, 2, 0, "new", 3);
    QVERIFY(mVerdata::ExportVerdata(patch.store, patch.Folder()));
    struct stat status {
    };
    QCOMPARE(::stat(QFile::encodeName(patch.Path("verdata.mul")).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 0777), mode);
    QCOMPARE(LoadEntries(patch.Path("verdata.mul")).size(), 2);
#endif
}

QTEST_GUILESS_MAIN(TestVerdata)
#include "test_verdata.moc"
