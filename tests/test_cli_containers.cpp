// Imports from the game's .uop containers through mendkit-cli, each read back
// from the saved patch; info and list of a container; a container where a
// UOP patch file is expected.
#include "CliProgram.h"
#include "ContainerEncoder.h"
#include "TestSupport.h"
#include "core/BlockStore.h"
#include "core/PatchFiles.h"
#include "gamefiles/mGameFolder.h"
#include "support/LittleEndian.h"

#include <QtTest>

namespace
{

using ContainerEncoder::Entry;

// Runs the program in the given folder, so the bare file names that the tests pass, such as p.muo,
// resolve to the files of that test's own TestPatch.
ProcessRun Cli(const QStringList& arguments, const QString& folder)
{
    return RunProcess(CliProgram(), arguments, folder, 60000);
}

// Bytes that depend on size and seed alone, so the expected data can be built again without
// reading a file. The i / 251 term keeps the run from repeating every 256 bytes: with seed 1, byte
// 0 is 31 while byte 256 is (1792 + 31 + 1) & 0xFF = 32. A copy taken from the wrong offset
// therefore gives another hash.
QByteArray Pattern(qsizetype size, int seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed * 31 + i / 251) & 0xFF);
    return bytes;
}

// For maps the zero as last argument gives a name that contains "map0";
// infoAndListDescribeAContainer relies on this when it replaces that part to get another map.
QByteArray Name(int fileId, qint32 id)
{
    return mGameFolder::EntryName(fileId, id, 0);
}

// Lays out a gump as its container entry holds it: four bytes of width, four of height, both
// little-endian, then the rest. The import is expected to take these eight bytes off and pack them
// into the extra.
QByteArray WithSize(qint32 width, qint32 height, const QByteArray& rest)
{
    QByteArray bytes;
    le::AppendI32(bytes, width);
    le::AppendI32(bytes, height);
    return bytes + rest;
}

// "block:extra:start of the MD5 of its bytes".
QString Block(qint32 block, qint32 extra, const QByteArray& data)
{
    // Twelve hex digits are the first six bytes of the hash, enough to tell the blocks apart while
    // a failed comparison stays readable. The extra is printed signed, so map blocks show -1.
    return QStringLiteral("%1:%2:%3")
        .arg(block)
        .arg(extra)
        .arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().left(12)));
}

// Every block of the kind in the patch file, as Block has it.
QStringList BlocksIn(const QString& patchFile, int fileId)
{
    // The patch is loaded into a store of its own, so nothing from the test that wrote it can show
    // up in the result.
    TestPatch check;
    // A file that does not load gives one entry that Block can't produce, so the comparison with
    // the expected list fails and shows why.
    if (!mPatch::LoadMUO(check.store, patchFile, 0, 255, 0, mPatch::kOpenLimits.blockTo))
        return {"unreadable"};
    QStringList blocks;
    QByteArray data;
    // The list keeps the order of the visits, and QCOMPARE compares order too, so the expected
    // lists are written with rising block numbers.
    check.store.ForEachPresent(fileId, 0, INT32_MAX, [&](qint32 block, const BlockEntry& entry) {
        // The buffer is shared by the visits. Without the clear, bytes of the block before could
        // be hashed for this one if the read left the buffer alone.
        data.clear();
        check.store.ReadBlock(fileId, block, data);
        blocks << Block(block, entry.Extra, data);
    });
    return blocks;
}

} // namespace

// Each test works in a fresh TestPatch folder and drives the built program as a separate process,
// so what is checked is the exit code, the printed text and the files left behind.
class CliContainersTest : public QObject
{
    Q_OBJECT

  private slots:
    // The blocks column goes to --blocks as "from:to" with both ends included. The expected column
    // holds the blocks that must be in the saved patch, so a block too many fails as much as a
    // missing one.
    void importsEachKind_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<QString>("blocks");
        QTest::addColumn<QStringList>("expected");

        // Big enough plain entries to go as one copy, an empty slot, a
        // 12-byte header, a zlib entry and today's last static.
        const QByteArray big1 = Pattern(40000, 1), big2 = Pattern(50000, 2), small = Pattern(300, 3);
        // Two entries to a table block spread these six over three tables. The empty slot must
        // give no block 2, and block 3 must come back without its 12-byte header.
        QTest::newRow("art") << int(FileId::Art) << "artLegacyMUL.uop"
                             << ContainerEncoder::Container({{Name(FileId::Art, 0), big1},
                                                             {Name(FileId::Art, 1), big2},
                                                             {"", {}},
                                                             {Name(FileId::Art, 3), small, cMYP::Plain, 12},
                                                             {Name(FileId::Art, 4), small, cMYP::Zlib},
                                                             {Name(FileId::Art, 0x13FFF), big1}},
                                                            {5, 2, 0x200})
                             << "0:500000"
                             << QStringList{Block(0, 0, big1), Block(1, 0, big2), Block(3, 0, small),
                                            Block(4, 0, small), Block(0x13FFF, 0, big1)};
        // Block 4 is in the container but past the end of the range, so it must stay out although
        // block 3, the upper bound, is taken.
        QTest::newRow("art, blocks 0:3, the first run copied whole")
            << int(FileId::Art) << "artLegacyMUL.uop"
            << ContainerEncoder::Container({{Name(FileId::Art, 0), big1},
                                            {Name(FileId::Art, 1), big2},
                                            {Name(FileId::Art, 3), small, cMYP::Plain, 12},
                                            {Name(FileId::Art, 4), big1}})
            << "0:3" << QStringList{Block(0, 0, big1), Block(1, 0, big2), Block(3, 0, small)};
        // The range starts after the first entry, so a copy that began at the first data would
        // bring block 0 along. Block 2 is simply absent here, with no slot standing for it.
        QTest::newRow("art, blocks 1:3") << int(FileId::Art) << "artLegacyMUL.uop"
                                         << ContainerEncoder::Container({{Name(FileId::Art, 0), big1},
                                                                         {Name(FileId::Art, 1), big2},
                                                                         {Name(FileId::Art, 3), small}})
                                         << "1:3" << QStringList{Block(1, 0, big2), Block(3, 0, small)};
        // The extra made of the width and height ahead of the gump's bytes,
        // also of the transformed newer gumps.
        QTest::newRow("gumps") << int(FileId::Gumps) << "gumpartLegacyMUL.uop"
                               << ContainerEncoder::Container(
                                      {{Name(FileId::Gumps, 2), WithSize(20, 30, small)},
                                       {Name(FileId::Gumps, 9), WithSize(640, 480, big1),
                                        cMYP::ZlibTransformed, 12},
                                       {Name(FileId::Gumps, 0xFFFF), WithSize(1, 2, big2)}})
                               << "0:500000"
                               << QStringList{Block(2, (20 << 16) | 30, small),
                                              Block(9, (640 << 16) | 480, big1),
                                              Block(0xFFFF, (1 << 16) | 2, big2)};
        // Plain gumps copied as one run of more than a megabyte, the width
        // and height of the second across the end of the first megabyte.
        const QByteArray nearlyMegabyte = Pattern((1 << 20) - 4 - 8, 7);
        // With the first gump at the start of the run, its 8 + 1048564 bytes end 4 short of
        // 1048576. The second gump's width is then the last four bytes of the first megabyte and
        // its height the first four of the next. The first extra is (44 << 16) | 1000 = 2884584.
        QTest::newRow("gumps copied whole, a width and height across a megabyte")
            << int(FileId::Gumps) << "gumpartLegacyMUL.uop"
            << ContainerEncoder::Container({{Name(FileId::Gumps, 0), WithSize(44, 1000, nearlyMegabyte)},
                                            {Name(FileId::Gumps, 1), WithSize(3, 4, big1)},
                                            {Name(FileId::Gumps, 5), WithSize(0x123, 0x456, big2)}})
            << "0:500000"
            << QStringList{Block(0, (44 << 16) | 1000, nearlyMegabyte), Block(1, (3 << 16) | 4, big1),
                           Block(5, (0x123 << 16) | 0x456, big2)};
        // Every sound wanted, the first table block's all plain: copied from
        // the first data to the file's end, but for the zlib entry in the
        // second block.
        QTest::newRow("sound, copied from its first data on")
            << int(FileId::Sound) << "soundLegacyMUL.uop"
            << ContainerEncoder::Container({{Name(FileId::Sound, 0), big1},
                                            {Name(FileId::Sound, 1), big2},
                                            {Name(FileId::Sound, 2), small, cMYP::Zlib},
                                            {Name(FileId::Sound, 5), big1, cMYP::Plain, 12}},
                                           {5, 2, 0x200})
            << "0:500000"
            << QStringList{Block(0, 1, big1), Block(1, 2, big2), Block(2, 3, small), Block(5, 6, big1)};
        // A sound's expected extra is its block number plus one, so 0xFFF carries 0x1000.
        QTest::newRow("sound") << int(FileId::Sound) << "soundLegacyMUL.uop"
                               << ContainerEncoder::Container(
                                      {{Name(FileId::Sound, 0), big1}, {Name(FileId::Sound, 0xFFF), small}})
                               << "0:500000" << QStringList{Block(0, 1, big1), Block(0xFFF, 0x1000, small)};
        // Entry 1 is the last and carries one block more, which is trimmed.
        const QByteArray chunk0 = Pattern(4096 * 196, 4), chunk1 = Pattern(4097 * 196, 5);
        // Entry 0 holds blocks 0 to 4095 at 196 bytes each, so a range that starts at 4095 takes
        // just its last 196 bytes. Entry 1 starts at block 4096, which makes the offset of block
        // 4097 in it 196. The loop stops before 8192, the surplus block.
        QStringList mapBlocks{Block(4095, -1, chunk0.right(196))};
        for (qint32 block = 4096; block < 8192; ++block)
            mapBlocks << Block(block, -1, chunk1.mid((block - 4096) * 196, 196));
        // The upper bound lies beyond block 8192 on purpose: if that block is left out, it is
        // because of the trimming and not because of the range.
        QTest::newRow("map, blocks across two entries, the last trimmed")
            << int(FileId::Map) << "map0LegacyMUL.uop"
            << ContainerEncoder::Container({{Name(FileId::Map, 0), chunk0}, {Name(FileId::Map, 1), chunk1}})
            << "4095:8200" << mapBlocks;
        // The container's piece flags 0, 0x100 and 1 become 1, 1 and 0 in the rows, and the cliloc
        // numbers of the second piece have no place there. The housing entry is no multi and must
        // add no block.
        QTest::newRow("multis")
            << int(FileId::Multis) << "MultiCollection.uop"
            << ContainerEncoder::Container({{Name(FileId::Multis, 7),
                                             ContainerEncoder::Multi(7, {{0x64, -3, 2, 0, 0, {}},
                                                                {0x65, 4, -1, 20, 0x100, {1061234, 1061235}},
                                                                {0x66, 0, 0, 5, 1, {}}}),
                                             cMYP::Zlib},
                                            {mGameFolder::HousingEntryName(), Pattern(100, 6), cMYP::Zlib}})
            << "0:500000"
            << QStringList{Block(
                   7, 0, ContainerEncoder::MulRow(0x64, -3, 2, 0, 1) + ContainerEncoder::MulRow(0x65, 4, -1, 20, 1) + ContainerEncoder::MulRow(0x66, 0, 0, 5, 0))};
    }
    // No p.muo exists beforehand, so the import has to create it. The kind is passed by its name
    // from FileTypes, and the result is judged from the saved file rather than from what the
    // program prints.
    void importsEachKind()
    {
        QFETCH(int, fileId);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, container);
        QFETCH(QString, blocks);
        QFETCH(QStringList, expected);
        TestPatch patch;
        patch.WriteFile(fileName, container);
        const ProcessRun run =
            Cli({"import", "p.muo", FileTypes[size_t(fileId)].Name, fileName, "--blocks", blocks},
                patch.Folder());
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(BlocksIn(patch.Path("p.muo"), fileId), expected);
    }

    void refusesAContainerOfAnotherKind()
    {
        TestPatch patch;
        patch.WriteFile("gumpartLegacyMUL.uop",
                        ContainerEncoder::Container({{Name(FileId::Gumps, 1), "12345678"}}));
        const ProcessRun run = Cli({"import", "p.muo", "Art", "gumpartLegacyMUL.uop"}, patch.Folder());
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("the game's container of Gumps, not of Art; import it as Gumps"),
                 qPrintable(run.err));
        // A refused import must not leave a new patch file behind, not even an empty one.
        QVERIFY(!QFile::exists(patch.Path("p.muo")));
    }

    // Our UOP patches share the suffix; the first bytes decide.
    void refusesAContainerAsAPatchFile()
    {
        // The kind asked for here is "uop", the patch format, so the message has to tell the two
        // formats apart and also name the kind under which the container can be imported.
        TestPatch patch;
        patch.WriteFile("artLegacyMUL.uop", ContainerEncoder::Container({{Name(FileId::Art, 1), "art"}}));
        const ProcessRun run = Cli({"import", "p.muo", "uop", "artLegacyMUL.uop"}, patch.Folder());
        QCOMPARE(run.code, 1);
        QVERIFY2(
            run.err.contains("artLegacyMUL.uop is one of the game's .uop containers, not a UOP patch file; "
                             "import it as Art"),
            qPrintable(run.err));
    }

    void infoAndListDescribeAContainer()
    {
        TestPatch patch;
        // The entry is renamed from map 0 to map 3 to match the file name, and its data is 392
        // bytes, two blocks of 196. The layout asks for version 4 and room for 100 entries in a
        // table, so the single entry fits in one table block.
        patch.WriteFile(
            "map3LegacyMUL.uop",
            ContainerEncoder::Container({{Name(FileId::Map, 0).replace("map0", "map3"), Pattern(2 * 196, 1)}},
                                        {4, 100, 0x28}));
        const ProcessRun info = Cli({"info", "map3LegacyMUL.uop"}, patch.Folder());
        QVERIFY2(info.code == 0, qPrintable(info.err));
        QVERIFY2(
            info.out.contains("the game's .uop container (not a UOP patch file), version 4\nEntries: 1 in 1 "
                              "table blocks"),
            qPrintable(info.out));
        QVERIFY2(info.out.contains("Names of: Map 3"), qPrintable(info.out));
        // The map number appears in the line of names, while this row is for the kind Map as a
        // whole; its 2 agrees with the two blocks of data.
        QVERIFY2(info.out.contains("Map\t0\t2"), qPrintable(info.out));
        const ProcessRun list = Cli({"list", "map3LegacyMUL.uop"}, patch.Folder());
        QVERIFY2(list.code == 0, qPrintable(list.err));
        // Counting line ends makes the test strict: an added heading or summary line in the
        // listing would fail it.
        QCOMPARE(list.out.count('\n'), 2);
    }
};

// The guiless main needs no display. The class is declared in a .cpp file with Q_OBJECT, so the
// moc output has to be included below it, where the class is complete.
QTEST_GUILESS_MAIN(CliContainersTest)
#include "test_cli_containers.moc"
