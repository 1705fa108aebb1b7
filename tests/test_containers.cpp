/*
 * Checks how containers are read, how their blocks are imported and which file of a folder stands
 * for a kind. ContainerEncoder builds the bytes, cMYP opens them from memory or from disk, and
 * what comes back is compared with what went in. Damage is made by overwriting single fields of a
 * good container: faults in the tables must be refused by cOpen, while an entry with false sizes
 * may fail only when its data are read. The import tests go through a TestPatch, whose store,
 * messages and log show what was kept and what the user was told.
 */
#include "ContainerEncoder.h"
#include "TestSupport.h"
#include "gamefiles/GumpTransform.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/mContainers.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mMuls.h"
#include "support/Failure.h"

#include <QBuffer>
#include <QDir>
#include <QRandomGenerator>
#include <QtTest>

namespace
{

using ContainerEncoder::Entry;

// The same size and seed give the same bytes each time, so a test can call this again for the
// expected data and need not keep a copy.
QByteArray Filled(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(random.bounded(7) * 31); // few values, so zlib has something to do
    return bytes;
}

// Eight entries in blocks of three slots: an empty slot in the middle, one
// entry with a 12-byte header, zlib and transformed entries.
std::vector<Entry> MixedEntries()
{
    // Eight slots at three to a block fill three table blocks with 3, 3 and 2. The entry without a
    // name is the empty slot, and a/5.dat is a real entry without data, which must not be taken
    // for one.
    return {
        {"a/0.dat", Filled(100, 1), cMYP::Plain, 0},
        {"a/1.dat", Filled(3000, 2), cMYP::Zlib, 0},
        {"", {}, cMYP::Plain, 0},
        {"a/3.dat", Filled(50, 3), cMYP::Plain, 12},
        {"a/4.dat", Filled(2000, 4), cMYP::ZlibTransformed, 12},
        {"a/5.dat", QByteArray(), cMYP::Plain, 0},
        {"a/6.dat", Filled(10, 6), cMYP::Zlib, 0},
        {"a/7.dat", Filled(5000, 7), cMYP::Plain, 0},
    };
}

// The marker text sets a missing entry apart from an empty one. Data may throw a Failure, which
// passes through to the caller.
QByteArray DataOf(cMYP& container, const QByteArray& name)
{
    const cMYP::Entry* entry = container.FindNamed(name);
    if (!entry) return "(missing)";
    QByteArray buffer;
    qint64 size = 0;
    const char* data = container.Data(*entry, size, buffer);
    // The bytes are copied before buffer goes out of scope, because data may point into it.
    return QByteArray(data, size);
}

// Overwrites four bytes in place and never grows the array, so at + 4 must lie within it. Calling
// data() on the non-const array detaches it first, so a copy can be damaged while the original
// stays good.
void PutU32(QByteArray& bytes, qint64 at, quint32 value)
{
    ContainerEncoder::PutU32(bytes.data() + at, value);
}
void PutU64(QByteArray& bytes, qint64 at, quint64 value)
{
    ContainerEncoder::PutU64(bytes.data() + at, value);
}

// The first table block and its first slot in a container of Layout{}.
constexpr qint64 kTable = 0x200;
// Offsets used from here are 8 for the header length, 12 for the stored size, 16 for the size once
// unpacked and 32 for the compression. In the block's head, the number of used slots is at 0 and
// the position of the next block at 4.
constexpr qint64 kSlot = kTable + cMYP::kTableHeadSize;

} // namespace

class TestContainers : public QObject
{
    Q_OBJECT

  private slots:
    void nameHashHasThePublishedValues_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<quint64>("hash");
        QTest::newRow("housing") << QByteArray("build/multicollection/housing.bin")
                                 << quint64(0x126D1E99DDEDEE0A);
        // The hash covers the name as text, so the padding counts: seven digits for this gump and
        // eight for art. Another width would give another hash, and the entry would not be found.
        QTest::newRow("gump, 7 digits")
            << QByteArray("build/gumpartlegacymul/0009834.tga") << quint64(0x906142EFE9FDB38A);
        QTest::newRow("art 0") << QByteArray("build/artlegacymul/00000000.tga")
                               << quint64(0x99361F7D3A53AEA8);
    }
    void nameHashHasThePublishedValues()
    {
        QFETCH(QByteArray, name);
        QFETCH(quint64, hash);
        QCOMPARE(cMYP::NameHash(name), hash);
    }

    void readsEveryEntryBack_data()
    {
        QTest::addColumn<quint32>("version");
        QTest::addColumn<qint64>("firstTable");
        // The two rows place the first table differently, so a reader that assumed 0x200 and did
        // not follow the header would fail the second.
        QTest::newRow("converter-made, tables from 0x200") << quint32(5) << qint64(0x200);
        QTest::newRow("newer, tables right after the header") << quint32(4) << qint64(0x28);
    }
    void readsEveryEntryBack()
    {
        QFETCH(quint32, version);
        QFETCH(qint64, firstTable);
        const std::vector<Entry> entries = MixedEntries();
        QByteArray bytes = ContainerEncoder::Container(entries, {version, 3, firstTable});
        // The buffer works on bytes itself and not on a copy, so bytes is declared first, outlives
        // it and is complete before it is opened.
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        cMYP container;
        QCOMPARE(container.cOpen(&device), 0);
        QCOMPARE(container.FileHeader().version, version);
        QCOMPARE(container.TableBlocks(), 3);
        // The empty slot is not an entry: eight were given and seven are listed.
        QCOMPARE(container.Entries().size(), entries.size() - 1);
        for (const Entry& entry : entries)
            if (!entry.name.isEmpty()) QCOMPARE(DataOf(container, entry.name), entry.data);
        // This is the name the empty slot would have had in the sequence. Looking it up must give
        // null and not a neighbouring entry.
        QVERIFY(!container.FindNamed("a/2.dat"));
    }

    void opensByName()
    {
        QTemporaryDir folder;
        const QString name = QDir(folder.path()).filePath(QStringLiteral("artLegacyMUL.uop"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ContainerEncoder::Container(MixedEntries()));
        // Closing writes out what QFile still buffers; cOpen opens the file by name and could
        // otherwise find it incomplete.
        file.close();
        cMYP container;
        QCOMPARE(container.cOpen(name), 0);
        QCOMPARE(DataOf(container, "a/7.dat"), Filled(5000, 7));
        QVERIFY(mGameFolder::IsContainer(name));
        // The same object is used again after a successful open, so the result and the error text
        // must be those of the new call.
        QCOMPARE(container.cOpen(QDir(folder.path()).filePath(QStringLiteral("missing.uop"))),
                 FileResult::CannotOpen);
        QVERIFY(container.ErrorString().contains(QLatin1String("missing.uop")));
    }

    void transformComesBack_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("one value repeated") << QByteArray(4000, 'q');
        // All 256 values in falling order, three times over, make 768 bytes in which no value is
        // missing and no neighbours are equal.
        QByteArray everyValue;
        for (int round = 0; round < 3; ++round)
            for (int value = 255; value >= 0; --value)
                everyValue.append(char(value));
        QTest::newRow("every value, three times") << everyValue;
        QTest::newRow("a gump-like mixture") << Filled(20000, 9) + QByteArray(500, '\0') + Filled(700, 10);
    }
    void transformComesBack()
    {
        QFETCH(QByteArray, plain);
        QByteArray out;
        QString why;
        // Undo reports failure through its result and why, so why is shown when the round trip
        // breaks.
        QVERIFY2(GumpTransform::Undo(ContainerEncoder::GumpTransformed(plain), out, why), qPrintable(why));
        QCOMPARE(out, plain);
    }

    void transformRefusesWhatItCannotBe_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("reason");
        QTest::newRow("too short") << QByteArray(500, '\0') << "too few";
        // All-zero move-to-front indexes read as all-zero counts.
        QTest::newRow("counts nothing") << QByteArray(2000, '\0') << "counts 0 bytes";
        // The stream is made from 100 bytes and then loses its last 60. Its counts still promise
        // 100, so Undo has to compare them with what is left and not read on past the end.
        QByteArray lying = ContainerEncoder::GumpTransformed(QByteArray(100, 'a'));
        lying.chop(60); // the counts stay, the segments are cut
        QTest::newRow("counts more than it holds") << lying << "counts 100 bytes";
    }
    void transformRefusesWhatItCannotBe()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QString, reason);
        QByteArray out;
        QString why;
        QVERIFY(!GumpTransform::Undo(stream, out, why));
        QVERIFY2(why.contains(reason), qPrintable(why));
    }

    // Damaged tables are refused at cOpen with the reason.
    void refusesHostileTables_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // Two entries in blocks of two slots give a single table block at kTable, so the offsets
        // below all fall in the header, that block or its first slot. Each row damages its own
        // copy.
        const QByteArray good = ContainerEncoder::Container({{"a", "12345"}, {"b", "678"}}, {5, 2, kTable});
        QTest::newRow("too short") << good.left(30) << "too short";
        QByteArray magic = good;
        magic[0] = 'U';
        QTest::newRow("other magic") << magic << "magic";
        // The header keeps the position of the first table block at offset 12.
        QByteArray first = good;
        PutU64(first, 12, quint64(good.size()) + 1);
        QTest::newRow("first block past the end") << first << "past the end";
        // The block names itself as the next one. A reader that just followed the chain would
        // never finish.
        QByteArray loop = good;
        PutU64(loop, kTable + 4, kTable);
        QTest::newRow("chain loops") << loop << "comes back";
        // Position 8 is within the file but inside the header, so a check against the file's end
        // alone would let it through.
        QByteArray inside = good;
        PutU64(inside, 12, 8);
        QTest::newRow("block inside the header") << inside << "outside the file";
        QByteArray beyond = good;
        PutU64(beyond, kTable + 4, quint64(good.size()) + 100);
        QTest::newRow("next block past the end") << beyond << "next block past the end";
        QByteArray overfull = good;
        PutU32(overfull, kTable, 3);
        QTest::newRow("more used than capacity") << overfull << "uses 3 slots of 2";
        // Both the capacity in the header and the block's count are raised. With the count alone,
        // the row would be refused for using more slots than the capacity, as in the row above,
        // and never reach the check for the end.
        QByteArray cut = good;
        PutU32(cut, 20, 5000);
        PutU32(cut, kTable, 5000);
        QTest::newRow("table cut by the end") << cut << "cut short";
        QByteArray pastEnd = good;
        PutU32(pastEnd, kSlot + 16, 1 << 30);
        QTest::newRow("entry past the end") << pastEnd << "slot 0 has its data past the end";
        // The length is close to the 32-bit limit, so a sum kept in 32 bits would wrap: 0xFFFFFFF0
        // + 0x20 gives 0x10, which looks like a position inside the file.
        QByteArray headerPastEnd = good;
        PutU32(headerPastEnd, kSlot + 8, 0xFFFFFFF0);
        QTest::newRow("header length past the end") << headerPastEnd << "past the end";
    }
    void refusesHostileTables()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        cMYP container;
        QCOMPARE(container.cOpen(&device), FileResult::CannotOpen);
        QVERIFY2(container.ErrorString().contains(reason), qPrintable(container.ErrorString()));
        // A refused container must leave no entries behind, not even those read before the fault
        // was met.
        QVERIFY(container.Entries().empty());
    }

    // Entries whose sizes lie fail when read, with the reason; the others
    // still read.
    void refusesLyingEntries_data()
    {
        QTest::addColumn<quint16>("compression");
        QTest::addColumn<qint64>("field");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("reason");
        // field is an offset within the first slot and value is what is written there; -1 leaves
        // the container as it was encoded.
        QTest::newRow("stream cut by its stored size")
            << quint16(cMYP::Zlib) << qint64(12) << qint64(20) << "ends inside";
        QTest::newRow("claims more than it holds")
            << quint16(cMYP::Zlib) << qint64(16) << qint64(6000) << "where it claims 6000";
        // The stream holds 5000 bytes but claims 100. Unpacking has to stop at the claim, or a
        // small entry could fill the memory.
        QTest::newRow("bomb: inflates past its claim")
            << quint16(cMYP::Zlib) << qint64(16) << qint64(100) << "more than the 100";
        QTest::newRow("claims more than any entry")
            << quint16(cMYP::Zlib) << qint64(16) << qint64(cMYP::kLargestEntry + 1) << "more than the";
        // Nothing needs patching here, since the encoder itself is given the unknown compression.
        QTest::newRow("unknown compression") << quint16(2) << qint64(-1) << qint64(0) << "compression 2";
        // The compression is changed to 3 after encoding, so the stream still unpacks, but to
        // plain 'z' bytes that never went through the transform.
        QTest::newRow("transform of nothing")
            << quint16(cMYP::Zlib) << qint64(32) << qint64(3) << "cannot be transformed back";
    }
    void refusesLyingEntries()
    {
        QFETCH(quint16, compression);
        QFETCH(qint64, field);
        QFETCH(qint64, value);
        QFETCH(QString, reason);
        const QByteArray plain = QByteArray(5000, 'z');
        QByteArray bytes = ContainerEncoder::Container({{"a", plain, compression}, {"b", "ok"}});
        if (field >= 0) {
            // The compression is a 16-bit field, so only its low byte is set. Writing 32 bits
            // would run over into the bytes after it.
            if (field == 32)
                bytes[kSlot + 32] = char(value);
            else
                PutU32(bytes, kSlot + field, quint32(value));
        }
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        cMYP container;
        // Opening succeeds for all the rows, even for a claim above kLargestEntry: these faults
        // concern the entry's content and come out when it is read.
        QCOMPARE(container.cOpen(&device), 0);
        // QFAIL returns from the test, so the check after the block is reached only when the
        // Failure was thrown and caught.
        try {
            DataOf(container, "a");
            QFAIL("the entry was read");
        } catch (const Failure& failure) {
            QVERIFY2(failure.Description().contains(reason), qPrintable(failure.Description()));
        }
        // One bad entry must not spoil the container: the next one is still read through the same
        // object.
        QCOMPARE(DataOf(container, "b"), QByteArray("ok"));
    }

    void tellsTheKindByTheNames_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<int>("number");
        QTest::newRow("art") << int(FileId::Art) << 0;
        QTest::newRow("gumps") << int(FileId::Gumps) << 0;
        QTest::newRow("sound") << int(FileId::Sound) << 0;
        QTest::newRow("map 3") << int(FileId::Map) << 3;
        QTest::newRow("multis") << int(FileId::Multis) << 0;
    }
    void tellsTheKindByTheNames()
    {
        QFETCH(int, fileId);
        QFETCH(int, number);
        // The data are a single "x", so nothing but the entry's name can tell the kind and, for a
        // map, its number.
        QByteArray bytes = ContainerEncoder::Container({{mGameFolder::EntryName(fileId, 5, number), "x"}});
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        cMYP container;
        QCOMPARE(container.cOpen(&device), 0);
        // Starts at -1, which no row expects, so a number that was never set does not pass for map
        // 0.
        int found = -1;
        QCOMPARE(mGameFolder::KindOfContainer(container, &found), fileId);
        QCOMPARE(found, number);
    }

    // Today's art index has 0x14000 records, statics up to 0x13FFF.
    void currentArtIndexImportsEveryRecord()
    {
        TestPatch patch;
        // That is 81920 records, with 0x13FFF as the last. Each block is one byte long and lies at
        // the offset equal to its number, so record and data are easy to match.
        constexpr qint32 records = 0x14000;
        QByteArray index;
        for (qint32 block = 0; block < records; ++block)
            index += IndexRecord(block, 1, 0);
        QByteArray art(records, '\0');
        for (qint32 block = 0; block < records; ++block)
            art[block] = char(block);
        patch.WriteFile(QStringLiteral("artidx.mul"), index);
        patch.WriteFile(QStringLiteral("art.mul"), art);
        // The limit passed here has to let block 0x13FFF through; a lower one would cut off the
        // last statics and the count below would be short.
        QVERIFY(mMuls::LoadMUL(patch.store, patch.Path(QStringLiteral("art.mul")),
                               patch.Path(QStringLiteral("artidx.mul")), FileId::Art, 0,
                               mPatch::kOpenLimits.blockTo));
        QCOMPARE(patch.ui.messages, QStringList());
        QCOMPARE(patch.store.Patches[FileId::Art].Count, records);
        QByteArray last;
        QVERIFY(patch.store.ReadBlock(FileId::Art, records - 1, last));
        // The last block is 0x13FFF, so its byte is the low one, 0xFF.
        QCOMPARE(last, QByteArray(1, char(records - 1)));
    }

    // A container whose chain goes wrong after its first table block is
    // refused whole, though its data were already being copied.
    void refusalAfterTheFirstTableBlockStoresNothing()
    {
        TestPatch patch;
        std::vector<Entry> entries;
        // Four entries at two to a block give two table blocks, so the first is in order and the
        // fault lies in the second.
        for (qint32 id = 0; id < 4; ++id)
            entries.push_back({mGameFolder::EntryName(FileId::Art, id, 0), Filled(40000, quint32(id))});
        QByteArray bytes = ContainerEncoder::Container(entries, {5, 2, kTable});
        // The first block's link gives the position of the second, whose own link is then pointed
        // back at the first. The chain closes only after two entries have been seen.
        const qint64 second = qint64(qFromLittleEndian<quint64>(bytes.constData() + kTable + 4));
        PutU64(bytes, second + 4, kTable);
        patch.WriteFile(QStringLiteral("artLegacyMUL.uop"), bytes);
        const Status done = mContainers::LoadContainer(
            patch.store, patch.Path(QStringLiteral("artLegacyMUL.uop")), FileId::Art, 0, mPatch::kOpenLimits.blockTo);
        QVERIFY(!done);
        QVERIFY2(done.reason.contains("comes back"), qPrintable(done.reason));
        // Blocks copied before the fault was met must be gone as well; a refused import may not
        // leave half a kind in the store.
        QCOMPARE(patch.store.PresentBlocks(FileId::Art, FileId::Art), qint64(0));
    }

    // A map entry whose size is not a whole number of blocks: its last,
    // partial block is not imported, and the user is told.
    void mapEntryEndingInsideABlockIsTold()
    {
        TestPatch patch;
        // This makes 4095 whole blocks, numbered 0 to 4094, and 100 bytes of block 4095, which is
        // the 0xFFF named in the message.
        const QByteArray chunk = Filled(4095 * 196 + 100, 8);
        patch.WriteFile(QStringLiteral("map0LegacyMUL.uop"),
                        ContainerEncoder::Container({{mGameFolder::EntryName(FileId::Map, 0, 0), chunk}}));
        QVERIFY(mContainers::LoadContainer(patch.store, patch.Path(QStringLiteral("map0LegacyMUL.uop")),
                                           FileId::Map, 0, mPatch::kOpenLimits.blockTo));
        QCOMPARE(patch.store.Patches[FileId::Map].Count, 4095);
        QByteArray last;
        QVERIFY(patch.store.ReadBlock(FileId::Map, 4094, last));
        // The last whole block starts at 4094 * 196 and must hold its own bytes, not any of the
        // partial block after it.
        QCOMPARE(last, chunk.mid(4094 * 196, 196));
        const QString message = QStringLiteral(
            "map0LegacyMUL.uop ends 1 of its entries inside a block (the first 100 bytes into Map block "
            "0xFFF; blocks of 196 bytes); those partial blocks were not imported.");
        QCOMPARE(patch.ui.messages, QStringList{message});
        QCOMPARE(patch.LogLines().size(), 1);
        // Only the end of the log line is compared, so the log may put something of its own before
        // the message.
        QVERIFY(patch.LogLines()[0].endsWith(message));
    }

    // The container before the MUL and its index, before nothing.
    void resolvesTheFileTheClientsRead()
    {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        // The files are created empty, so the choice between them can rest on their names and not
        // on what they hold.
        auto touch = [&](const QString& name) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        };
        QCOMPARE(int(mGameFolder::FileOfKind(FileId::Art, folder.path()).form),
                 int(mGameFolder::Form::Missing));
        // An art MUL cannot be read without its index, so alone it still counts as missing.
        touch(QStringLiteral("ART.MUL"));
        QCOMPARE(int(mGameFolder::FileOfKind(FileId::Art, folder.path()).form),
                 int(mGameFolder::Form::Missing));
        touch(QStringLiteral("artidx.mul"));
        const mGameFolder::KindFile indexed = mGameFolder::FileOfKind(FileId::Art, folder.path());
        QCOMPARE(int(indexed.form), int(mGameFolder::Form::IndexedMul));
        // Names are matched without regard to case, but the path returned keeps the spelling on
        // disk, which a case-sensitive file system needs to open the file.
        QCOMPARE(indexed.data, dir.filePath(QStringLiteral("ART.MUL")));
        QCOMPARE(indexed.index, dir.filePath(QStringLiteral("artidx.mul")));
        // The MUL and its index are still there, so this shows that the container goes before them
        // and not merely that it is found.
        touch(QStringLiteral("artlegacymul.uop"));
        const mGameFolder::KindFile container = mGameFolder::FileOfKind(FileId::Art, folder.path());
        QCOMPARE(int(container.form), int(mGameFolder::Form::Container));
        QCOMPARE(container.data, dir.filePath(QStringLiteral("artlegacymul.uop")));
        // Map blocks have a fixed size and need no index, so the MUL is enough by itself.
        touch(QStringLiteral("map2.mul"));
        const mGameFolder::KindFile map = mGameFolder::FileOfKind(FileId::Map, folder.path(), 2);
        QCOMPARE(int(map.form), int(mGameFolder::Form::FixedMul));
        QCOMPARE(map.data, dir.filePath(QStringLiteral("map2.mul")));
        touch(QStringLiteral("map2LegacyMUL.uop"));
        QCOMPARE(int(mGameFolder::FileOfKind(FileId::Map, folder.path(), 2).form),
                 int(mGameFolder::Form::Container));
        // Only files of map 2 exist, and they must not be handed out for map 0.
        QCOMPARE(int(mGameFolder::FileOfKind(FileId::Map, folder.path(), 0).form),
                 int(mGameFolder::Form::Missing));
    }
};

QTEST_GUILESS_MAIN(TestContainers)
#include "test_containers.moc"
