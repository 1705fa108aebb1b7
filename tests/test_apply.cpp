// Applying a patch to the game's own files and restoring them: every file
// form read back with our readers, the other folder, restore points, the
// container's layout, and failures that must leave everything as it was.
#include "ContainerEncoder.h"
#include "TestSupport.h"
#include "core/Patch.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/mApply.h"
#include "gamefiles/mContainers.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mHues.h"
#include "gamefiles/mMuls.h"
#include "support/KernelCopy.h"
#include "support/LittleEndian.h"

#include <QDir>
#include <QtTest>
#include <zlib.h>

namespace
{

// A map block's number gives its container entry and its place there: block 4098 is in entry 4098
// / 4096 = 1 at place 2, which begins at byte 2 * 196 = 392.
constexpr qint32 kMapBlockSize = 196;
constexpr qint32 kMapBlocksPerEntry = 4096;

// The inner call, with a null pointer, gives zlib's starting value for the sum; the outer one runs
// it over the bytes. The tests compare the result with the checksum stored in a container's entry.
quint32 Adler(const QByteArray& bytes)
{
    return quint32(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                           uInt(bytes.size())));
}

// Little-endian, as the files store numbers: U32(3) is the bytes 03 00 00 00. The explicit length
// keeps the zero bytes, which would otherwise end the array.
QByteArray U32(quint32 value)
{
    char bytes[4];
    le::PutU32(bytes, value);
    return QByteArray(bytes, 4);
}

// The number is padded to eight digits, so id 10 gives build/artlegacymul/00000010.tga. Containers
// are searched by a hash of this name, so a different width or case here would name another entry.
QByteArray ArtName(qint64 id)
{
    return "build/artlegacymul/" + QByteArray::number(id).rightJustified(8, '0') + ".tga";
}
QByteArray GumpName(qint64 id)
{
    return "build/gumpartlegacymul/" + QByteArray::number(id).rightJustified(8, '0') + ".tga";
}
QByteArray MapName(qint64 id)
{
    return "build/map0legacymul/" + QByteArray::number(id).rightJustified(8, '0') + ".dat";
}
// Multis are padded to six digits, not eight: id 1 gives build/multicollection/000001.bin.
QByteArray MultiName(qint64 id)
{
    return "build/multicollection/" + QByteArray::number(id).rightJustified(6, '0') + ".bin";
}

// A container as the converter writes one: version 5, the first table at
// 0x200, entries without a header of their own.
QByteArray ContainerBytes(const std::vector<ContainerEncoder::Entry>& entries, quint32 capacity = 100)
{
    // Only the capacity is set here, the rest are the encoder's defaults. A test can pass a
    // capacity other than 100 to see that a rebuild lays out its own tables instead of copying the
    // old ones.
    ContainerEncoder::Layout layout;
    layout.capacity = capacity;
    return ContainerEncoder::Container(entries, layout);
}

// A container as our readers see it: each table's used entries.
struct ReadEntry {
    // The entry's offset in the file is not kept, since a rebuild may move data that must
    // otherwise stay the same. Read fills the members by position, so their order here must match
    // its initialiser.
    quint64 hash;
    quint32 headerLength, stored, size, adler;
    quint16 compression;
    QByteArray bytes; // header and data as stored
    int table;
};
struct ReadContainer {
    // Stays false when Read gives up early; the entries gathered up to then remain in the list, so
    // check this before relying on them.
    bool ok = false;
    // The count as the header claims it, not a sum over the tables; the tests compare it with the
    // number of entries found.
    quint32 total = 0;
    QList<int> perTable;
    QList<ReadEntry> entries;

    // Gives the first match in file order, or null. The pointer goes into entries, so it holds
    // only while this container lives and its list is left alone.
    const ReadEntry* Find(const QByteArray& name) const
    {
        const quint64 hash = cMYP::NameHash(name);
        for (const ReadEntry& entry : entries)
            if (entry.hash == hash) return &entry;
        return nullptr;
    }
};

// Walks the container by hand instead of through cMYP, so that layout, order and stored bytes can
// be checked as they lie in the file. The header gives the first table at byte 12, the capacity at
// 20 and the total at 24; each table links to the next, and offset 0 ends the chain.
ReadContainer Read(const QByteArray& file)
{
    ReadContainer read;
    // The 40 bytes cover the header fields read below, the last of which ends at byte 28.
    if (file.size() < 40 || le::GetU32(file.constData()) != 0x0050594D) return read;
    read.total = le::GetU32(file.constData() + 24);
    const quint32 capacity = le::GetU32(file.constData() + 20);
    for (qint64 table = qint64(le::GetU64(file.constData() + 12)); table != 0;) {
        // The limit on tables ends a chain that links back to itself, which would otherwise never
        // reach offset 0.
        if (table + 12 > file.size() || read.perTable.size() > 10000) return read;
        const quint32 used = le::GetU32(file.constData() + table);
        // A table takes 12 bytes and 34 for each used entry, so 100 entries need 3412 bytes before
        // the end of the file. The product is taken in 64 bits so that a huge count cannot wrap
        // around.
        if (used > capacity || table + 12 + qint64(used) * 34 > file.size()) return read;
        for (quint32 i = 0; i < used; ++i) {
            const char* p = file.constData() + table + 12 + i * 34;
            // The values come in the order of the struct, not of the file. In the file an entry
            // has its offset at 0, header length at 8, stored size at 12, full size at 16, hash at
            // 20, checksum at 28 and compression at 32, 34 bytes in all. The table number is the
            // count of tables finished so far.
            ReadEntry entry{le::GetU64(p + 20),
                            le::GetU32(p + 8),
                            le::GetU32(p + 12),
                            le::GetU32(p + 16),
                            le::GetU32(p + 28),
                            le::GetU16(p + 32),
                            {},
                            int(read.perTable.size())};
            // The offset points at the entry's own header; the data follows after headerLength
            // bytes, and both are taken together.
            const qint64 offset = qint64(le::GetU64(p));
            if (offset + entry.headerLength + entry.stored > file.size()) return read;
            entry.bytes = file.mid(offset, entry.headerLength + entry.stored);
            read.entries << entry;
        }
        // Added only after the table's entries, because the loop above uses the list's size as the
        // number of the current table.
        read.perTable << int(used);
        table = qint64(le::GetU64(file.constData() + table + 4));
    }
    read.ok = true;
    return read;
}

// An entry's data as our container reader gives it; "missing" where the
// container has no entry of that name.
QByteArray DataOf(const QString& container, const QByteArray& name)
{
    // Failures come back as words instead of an empty array, so a failed comparison shows whether
    // the container did not open or the entry was not there.
    cMYP reader;
    if (reader.cOpen(container) != FileResult::Success) return "unreadable";
    const cMYP::Entry* entry = reader.FindNamed(name);
    QByteArray data = "missing", buffer;
    if (entry) {
        qint64 size = 0;
        const char* bytes = reader.Data(*entry, size, buffer);
        // This copies the bytes while the reader is still open, so the result depends neither on
        // the reader nor on the buffer after the close.
        data = QByteArray(bytes, size);
    }
    reader.cClose();
    return data;
}

// A block as a MUL and its index, or a fixed-size MUL, hold it now.
struct MulBlock {
    qint32 length;
    qint32 extra;
    QByteArray data;
};
// Opens the files anew for each call, so it sees what is on disk now. A fixed-size MUL is read
// with an empty index path, its block size and its number of blocks. The tests expect a length of
// -1 for "no block".
MulBlock ReadMul(const QString& mul, const QString& index, qint32 fixedSize, qint32 block, qint32 count = 1)
{
    cMUL reader;
    reader.cOpen(index, mul, fixedSize, count, 0);
    MulBlock read{0, 0, {}};
    read.length = reader.cLoad(block, read.extra, read.data);
    reader.cClose();
    return read;
}

// A pattern that can be worked out again from size and seed: seed 1 begins 31, 38, 45. The seed
// counts modulo 256, so 9999 gives the same bytes as 15, while two seeds less than 256 apart
// differ in every byte.
QByteArray Bytes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((seed * 31 + i * 7) & 0xFF);
    return bytes;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with _data supplies the rows for the
// one it is named after; helpers therefore stay outside the slots section. Each test makes its own
// TestPatch and game folder, so the order of the tests does not matter. State of the whole
// process, such as the kernel copy switch and the file size limit, has to be put back by the test
// that changes it.
class ApplyTest : public QObject
{
    Q_OBJECT

    // game/ with art.mul and artidx.mul (blocks 0..9), map0.mul (20 blocks),
    // hues.mul (4 groups) and tiledata.mul (the older layout, 520 static
    // groups).
    static void MakeMulFolder(TestPatch& test)
    {
        QDir(test.Folder()).mkpath("game");
        // A QVERIFY in a helper returns from the helper only: the calling test is marked as failed
        // but runs on.
        QVERIFY(WriteArt(test.Path("game")));
        QByteArray map;
        // Block n is Bytes(196, n), so a test can work out what an untouched block must hold. The
        // file has blocks 0 to 19, which makes 20 the first number past its end.
        for (int block = 0; block < 20; ++block)
            map += Bytes(kMapBlockSize, block);
        test.WriteFile("game/map0.mul", map);
        test.WriteFile("game/hues.mul", Bytes(4 * mHues::kGroupSize, 3));
        test.WriteFile("game/tiledata.mul",
                       Bytes(mMuls::kStaticPartStart + 520 * mMuls::kStaticGroupSize, 5));
    }

    // Empty data stores a block of length 0, which is how the tests ask for a block to be removed.
    static void Store(Patch& patch, int fileId, qint32 block, const QByteArray& data, qint32 extra = 0)
    {
        patch.StoreBlock(fileId, block, extra, data.constData(), qint32(data.size()));
    }

  private slots:
    // Each MUL form, in place: the blocks read back as the patch has them,
    // the others as they were; a block without data becomes "no block".
    void mulFormsReadBack()
    {
        TestPatch test;
        MakeMulFolder(test);
        const QByteArray oldArt = test.ReadFile("game/art.mul");
        Store(test.store, FileId::Art, 1, "new one", 0x11);
        // WriteArt gives block 4 five bytes of data, so finding "no block" there afterwards is the
        // apply's doing.
        Store(test.store, FileId::Art, 4, QByteArray());
        // The index ends with block 9, so it has to grow by records 10 to 14, of which 10 to 13
        // have nothing to point at.
        Store(test.store, FileId::Art, 14, "past the index's end", 0x22);
        Store(test.store, FileId::Map, 3, Bytes(kMapBlockSize, 100));
        Store(test.store, FileId::Map, 4, Bytes(kMapBlockSize, 101));
        // Tiledata blocks from 512 on are static groups, so block 600 is group 600 - 512 = 88,
        // inside the 520 groups the file has.
        Store(test.store, FileId::Tiledata, 600, Bytes(mMuls::kStaticGroupSize, 7));
        // In the patch each hue lies in a slot of kSlotSize, in the file the entries of kEntrySize
        // follow one another directly. Hue n is filled with the value n + 1 to show a mix-up of
        // the two, and the header is left zero so that the file's own can be told from it.
        QByteArray hues(mHues::kBlockSize, '\0');
        for (int hue = 0; hue < mHues::kHuesPerGroup; ++hue)
            hues.replace(mHues::kHeaderSize + hue * mHues::kSlotSize, mHues::kEntrySize,
                         QByteArray(mHues::kEntrySize, char(hue + 1)));
        Store(test.store, FileId::Hues, 2, hues);
        const QByteArray oldHues = test.ReadFile("game/hues.mul");

        const mApply::Outcome outcome = mApply::Apply(test.store, test.Path("game"));
        QVERIFY2(outcome.status, qPrintable(outcome.status.reason));
        // Three art blocks, two map blocks, one of tiledata and one of hues; the removed art block
        // 4 counts as well.
        QCOMPARE(outcome.blocks, qint64(7));

        const QString art = test.Path("game/art.mul"), artIdx = test.Path("game/artidx.mul");
        // The new data goes behind the old and the index is pointed at it, so the former contents
        // must still be the beginning of the file.
        QVERIFY(test.ReadFile("game/art.mul").startsWith(oldArt)); // appended only
        MulBlock block = ReadMul(art, artIdx, 0, 1);
        QCOMPARE(block.data, QByteArray("new one"));
        QCOMPARE(block.extra, 0x11);
        QCOMPARE(ReadMul(art, artIdx, 0, 4).length, -1);
        QCOMPARE(ReadMul(art, artIdx, 0, 14).data, QByteArray("past the index's end"));
        QCOMPARE(ReadMul(art, artIdx, 0, 12).length, -1); // the gap the index grew by
        QCOMPARE(ReadMul(art, artIdx, 0, 3).data, QByteArray(4, char(3)));
        const QString map = test.Path("game/map0.mul");
        QCOMPARE(ReadMul(map, "", kMapBlockSize, 3, 20).data, Bytes(kMapBlockSize, 100));
        QCOMPARE(ReadMul(map, "", kMapBlockSize, 5, 20).data, Bytes(kMapBlockSize, 5));
        const QByteArray tiledata = test.ReadFile("game/tiledata.mul");
        QCOMPARE(
            tiledata.mid(mMuls::kStaticPartStart + 88 * mMuls::kStaticGroupSize, mMuls::kStaticGroupSize),
            Bytes(mMuls::kStaticGroupSize, 7));
        // A hues group keeps its header; its entries come from the slots.
        const QByteArray group = test.ReadFile("game/hues.mul").mid(2 * mHues::kGroupSize, mHues::kGroupSize);
        QCOMPARE(group.left(mHues::kHeaderSize), oldHues.mid(2 * mHues::kGroupSize, mHues::kHeaderSize));
        // Hue 7 was filled with 7 + 1 = 8. Without a length, mid runs to the end of the group, so
        // this also shows that nothing follows the last entry.
        QCOMPARE(group.mid(mHues::kHeaderSize + 7 * mHues::kEntrySize),
                 QByteArray(mHues::kEntrySize, char(8)));
    }

    // The container is rebuilt: rising ids, 100 to a table, the exact
    // total, untouched entries byte for byte, new ones uncompressed with
    // their Adler-32, a block without data dropped, names of no block kept.
    void containerIsRebuiltAsTheClientsNeedIt()
    {
        TestPatch test;
        QDir(test.Folder()).mkpath("game");
        std::vector<ContainerEncoder::Entry> entries;
        // Id 150 is left out so that the patch can add it between existing ids, and entry 7 alone
        // gets a nonzero compression value, which has to survive the rebuild.
        for (int id = 0; id < 230; ++id)
            if (id != 150) entries.push_back({ArtName(id), Bytes(20 + id, id), quint16(id == 7 ? 1 : 0)});
        std::swap(entries[3], entries[200]); // out of order in the old file
        entries.push_back({"build/somethingelse/1.bin", "no block's name"});
        // Tables of 50 in the old file, so that the 100 expected below can only come from the
        // rebuild: its 230 entries become 231, in tables of 100, 100 and 31.
        const QByteArray old = ContainerBytes(entries, 50);
        test.WriteFile("game/artLegacyMUL.uop", old);
        Store(test.store, FileId::Art, 10, "changed", 1);
        Store(test.store, FileId::Art, 150, "added");
        Store(test.store, FileId::Art, 20, QByteArray());
        Store(test.store, FileId::Art, 300, "beyond");

        const mApply::Outcome outcome = mApply::Apply(test.store, test.Path("game"));
        QVERIFY2(outcome.status, qPrintable(outcome.status.reason));
        const ReadContainer before = Read(old);
        const ReadContainer after = Read(test.ReadFile("game/artLegacyMUL.uop"));
        QVERIFY(after.ok);
        QCOMPARE(after.total, quint32(after.entries.size()));
        // Ids 150 and 300 come in and 20 goes: 230 + 2 - 1 = 231.
        QCOMPARE(after.entries.size(), before.entries.size() + 1); // one added, one gone, one beyond
        // The last table is left out, since it holds only what remains.
        for (int table = 0; table + 1 < after.perTable.size(); ++table)
            QCOMPARE(after.perTable[table], 100);
        // Rising ids first, with 150 in its place and 300 after 229, then the entry whose name
        // belongs to no block.
        QList<quint64> expectedOrder;
        for (int id = 0; id <= 300; ++id)
            if (id != 20 && (id < 230 || id == 300)) expectedOrder << cMYP::NameHash(ArtName(id));
        expectedOrder << cMYP::NameHash("build/somethingelse/1.bin");
        QList<quint64> order;
        for (const ReadEntry& entry : after.entries)
            order << entry.hash;
        QCOMPARE(order, expectedOrder);
        for (const ReadEntry& entry : before.entries) {
            if (entry.hash == cMYP::NameHash(ArtName(10)) || entry.hash == cMYP::NameHash(ArtName(20)))
                continue;
            // Searched by hash, because sorting and the new tables change an entry's position.
            const auto kept = std::find_if(after.entries.begin(), after.entries.end(),
                                           [&](const ReadEntry& e) { return e.hash == entry.hash; });
            QVERIFY(kept != after.entries.end());
            QCOMPARE(kept->bytes, entry.bytes);
            QCOMPARE(kept->adler, entry.adler);
            QCOMPARE(kept->compression, entry.compression);
        }
        // The comparison of the order above has already shown that this entry exists, so Find does
        // not give null here.
        const ReadEntry* changed = after.Find(ArtName(10));
        QCOMPARE(changed->compression, quint16(0));
        QCOMPARE(changed->adler, Adler("changed"));
        const QString container = test.Path("game/artLegacyMUL.uop");
        QCOMPARE(DataOf(container, ArtName(10)), QByteArray("changed"));
        QCOMPARE(DataOf(container, ArtName(150)), QByteArray("added"));
        QCOMPARE(DataOf(container, ArtName(300)), QByteArray("beyond"));
        QCOMPARE(DataOf(container, ArtName(20)), QByteArray("missing"));
    }

    // Runs of kept entries large enough for the kernel's copy, behind a
    // changed entry that keeps their place in a page or moves them by part
    // of one, with the kernel's copy and without.
    void keptRunsStayByteForByte_data()
    {
        QTest::addColumn<int>("grownBy");
        QTest::addColumn<bool>("kernel");
        QTest::newRow("same size, in the kernel") << 0 << true;
        QTest::newRow("moved by part of a page, in the kernel") << 123 << true;
        QTest::newRow("moved by part of a page, read and written") << 123 << false;
    }
    void keptRunsStayByteForByte()
    {
        QFETCH(int, grownBy);
        QFETCH(bool, kernel);
        TestPatch test;
        QDir(test.Folder()).mkpath("game");
        std::vector<ContainerEncoder::Entry> entries;
        // Sizes from 1000 to 1096 bytes, about 334 KB in all, most of it behind the changed entry
        // 5.
        for (int id = 0; id < 320; ++id)
            entries.push_back({ArtName(id), Bytes(1000 + id % 97, id), 0});
        const QByteArray old = ContainerBytes(entries);
        test.WriteFile("game/artLegacyMUL.uop", old);
        // Entry 5 was 1005 bytes long. With 0 it keeps that size and what follows can keep its
        // place; with 123 it takes 1128 bytes and the entries behind it move by 123.
        Store(test.store, FileId::Art, 5, Bytes(1000 + 5 + grownBy, 99));
        KernelCopy::SetAllowed(kernel);
        const mApply::Outcome outcome = mApply::Apply(test.store, test.Path("game"));
        // Switched back before the first check, because a failing QVERIFY2 leaves the test at once
        // and later tests would run with the setting of this row.
        KernelCopy::SetAllowed(true);
        QVERIFY2(outcome.status, qPrintable(outcome.status.reason));
        const ReadContainer before = Read(old);
        const ReadContainer after = Read(test.ReadFile("game/artLegacyMUL.uop"));
        QVERIFY(after.ok);
        QCOMPARE(after.entries.size(), before.entries.size());
        // Entries can be compared by position, since both files list the same ids in rising order.
        for (int i = 0; i < before.entries.size(); ++i)
            if (i != 5) QCOMPARE(after.entries[i].bytes, before.entries[i].bytes);
        QCOMPARE(after.entries[5].bytes, Bytes(1000 + 5 + grownBy, 99));
    }

    // Gump entries begin with width and height; a map entry is rewritten
    // with its other blocks as they were.
    void containerKindsHoldTheirOwnLayout()
    {
        TestPatch test;
        QDir(test.Folder()).mkpath("game");
        test.WriteFile("game/gumpartLegacyMUL.uop", ContainerBytes({{GumpName(5), "old gump"}}));
        QByteArray chunk0, chunk1;
        // The second chunk is one seed ahead of the first, so that a block taken from the wrong
        // entry shows at the same place.
        for (int block = 0; block < kMapBlocksPerEntry; ++block) {
            chunk0 += Bytes(kMapBlockSize, block);
            chunk1 += Bytes(kMapBlockSize, block + 1);
        }
        test.WriteFile("game/map0LegacyMUL.uop",
                       ContainerBytes({{MapName(0), chunk0}, {MapName(1), chunk1}}));
        // The extra holds the width in its upper 16 bits and the height in the lower: 3 and 2
        // here. The entry must begin with them as two 32-bit numbers, before the pixels.
        Store(test.store, FileId::Gumps, 5, "pixels", (3 << 16) | 2);
        // Block 4098 falls into entry 1 at place 2; entry 0 must come through unchanged.
        Store(test.store, FileId::Map, kMapBlocksPerEntry + 2, Bytes(kMapBlockSize, 9999));

        const mApply::Outcome outcome = mApply::Apply(test.store, test.Path("game"));
        QVERIFY2(outcome.status, qPrintable(outcome.status.reason));
        QCOMPARE(DataOf(test.Path("game/gumpartLegacyMUL.uop"), GumpName(5)), U32(3) + U32(2) + "pixels");
        const QString map = test.Path("game/map0LegacyMUL.uop");
        QCOMPARE(DataOf(map, MapName(0)), chunk0);
        QByteArray expected = chunk1;
        expected.replace(2 * kMapBlockSize, kMapBlockSize, Bytes(kMapBlockSize, 9999));
        QCOMPARE(DataOf(map, MapName(1)), expected);
    }

    // Multis go into MultiCollection.uop (a newer file: version 4, entries
    // with 12-byte headers) zlib-compressed, the import reading the patch's
    // rows back. A changed multi keeps the flags and cliloc numbers of the
    // pieces it still has; an unchanged one, the others and housing.bin keep
    // their entries, but for an uncompressed one, which the clients cannot
    // read; a removed one is gone; the restore puts all back.
    void multisGoIntoTheCollection()
    {
        using ContainerEncoder::MulRow;
        using ContainerEncoder::Multi;
        TestPatch test;
        QDir(test.Folder()).mkpath("game");
        const QByteArray housing = mGameFolder::HousingEntryName();
        // A piece is its tile, x, y, z, flags and cliloc numbers. Multi 4 is the only one stored
        // uncompressed, and the housing entry comes first so that its move to the end can be seen.
        std::vector<ContainerEncoder::Entry> entries{
            {housing, Bytes(300, 1), cMYP::Zlib, 12},
            {MultiName(1),
             Multi(1, {{0x64, 0, 0, 0, 0x100, {1061234}}, {0x65, 1, 0, 0, 0, {99}}, {0x66, 2, 0, 5, 0x101, {7, 8}}}),
             cMYP::Zlib, 12},
            {MultiName(2), Multi(2, {{0x70, 0, 0, 0, 0, {5}}}), cMYP::Zlib, 12},
            {MultiName(3), Multi(3, {{0x71, 0, 0, 0, 0, {}}}), cMYP::Zlib, 12},
            {MultiName(4), Multi(4, {{0x73, 0, 0, 0, 0, {}}}), cMYP::Plain, 12},
            {MultiName(5), Multi(5, {{0x72, -1, -1, 0, 1, {}}}), cMYP::Zlib, 12}};
        const QByteArray old = ContainerEncoder::Container(entries, {4, 100, 0x28});
        test.WriteFile("game/MultiCollection.uop", old);
        // Multi 1: 0x64 stays, 0x65 moves, 0x66 stays hidden, 0x67 is new.
        const QByteArray rows1 =
            MulRow(0x64, 0, 0, 0, 1) + MulRow(0x65, 1, 1, 0, 1) + MulRow(0x66, 2, 0, 5, 0) + MulRow(0x67, 3, 0, 0, 0);
        // These rows repeat what multis 2 and 4 already hold. Multi 2 can therefore keep its
        // entry, while 4 is written anew only because it was stored uncompressed.
        const QByteArray rows2 = MulRow(0x70, 0, 0, 0, 1), rows4 = MulRow(0x73, 0, 0, 0, 1);
        // The last value of a row is the reverse of the lowest flag bit in the container: 1
        // becomes flags 0, and 0 becomes flags 1.
        const QByteArray rows7 = MulRow(0x80, 0, 0, 0, 1) + MulRow(0x81, 0, 1, 0, 0);
        Store(test.store, FileId::Multis, 1, rows1);
        Store(test.store, FileId::Multis, 2, rows2);
        Store(test.store, FileId::Multis, 3, QByteArray());
        Store(test.store, FileId::Multis, 4, rows4);
        Store(test.store, FileId::Multis, 7, rows7);

        const mApply::Outcome outcome = mApply::Apply(test.store, test.Path("game"));
        QVERIFY2(outcome.status, qPrintable(outcome.status.reason));
        // Multis 1, 2, 3, 4 and 7: the removed one and the one that stays the same count too.
        QCOMPARE(outcome.blocks, qint64(5));
        QCOMPARE(outcome.findings, QStringList());
        // Only piece 0x65 of multi 1 loses a number, 99, because it moves from y 0 to y 1; 0x64
        // and 0x66 stay where they were and keep theirs.
        QCOMPARE(outcome.notes, QStringList{"MultiCollection.uop: pieces that carried cliloc numbers are gone, moved "
                                            "or changed in 1 multi (0x1); their numbers are not kept, since the "
                                            "patch's rows carry none"});
        const QString container = test.Path("game/MultiCollection.uop");
        const ReadContainer before = Read(old), after = Read(test.ReadFile("game/MultiCollection.uop"));
        QVERIFY(after.ok);
        // Multis 1, 2, 4, 5 and 7 and the housing entry: 3 is gone and 7 is new, so the total is
        // the same as before.
        QCOMPARE(after.total, quint32(6));
        QList<quint64> order;
        for (const ReadEntry& entry : after.entries)
            order << entry.hash;
        QCOMPARE(order, (QList<quint64>{cMYP::NameHash(MultiName(1)), cMYP::NameHash(MultiName(2)),
                                        cMYP::NameHash(MultiName(4)), cMYP::NameHash(MultiName(5)),
                                        cMYP::NameHash(MultiName(7)), cMYP::NameHash(housing)}));
        // Multi 2 is in the patch with equal pieces, multi 5 and the housing entry are not in it
        // at all; all three must be taken over with their 12-byte headers.
        for (const QByteArray& name : {housing, MultiName(2), MultiName(5)}) {
            const ReadEntry* kept = after.Find(name);
            QCOMPARE(kept->bytes, before.Find(name)->bytes);
            QCOMPARE(kept->headerLength, quint32(12));
            QCOMPARE(kept->adler, before.Find(name)->adler);
        }
        for (const QByteArray& name : {MultiName(1), MultiName(4), MultiName(7)}) {
            const ReadEntry* made = after.Find(name);
            QCOMPARE(made->compression, quint16(cMYP::Zlib));
            QCOMPARE(made->headerLength, quint32(0));
            // The checksum is taken over the compressed bytes as stored; with a header length of 0
            // those are the whole entry.
            QCOMPARE(made->adler, Adler(made->bytes));
        }
        // Piece 0x64 keeps flags 0x100, which its row cannot express, and 0x66 keeps 0x101. The
        // moved 0x65 has only what its row says, as does the new 0x67, whose 0 becomes flag 1.
        QCOMPARE(DataOf(container, MultiName(1)),
                 Multi(1, {{0x64, 0, 0, 0, 0x100, {1061234}},
                           {0x65, 1, 1, 0, 0, {}},
                           {0x66, 2, 0, 5, 0x101, {7, 8}},
                           {0x67, 3, 0, 0, 1, {}}}));
        QCOMPARE(DataOf(container, MultiName(4)), Multi(4, {{0x73, 0, 0, 0, 0, {}}}));
        QCOMPARE(DataOf(container, MultiName(7)), Multi(7, {{0x80, 0, 0, 0, 0, {}}, {0x81, 0, 1, 0, 1, {}}}));
        QCOMPARE(DataOf(container, MultiName(3)), QByteArray("missing"));

        TestPatch imported;
        QVERIFY(mContainers::LoadContainer(imported.store, container, FileId::Multis, 0, 0x21FF));
        // Multi 5 was never in the patch but is in the container, so the import brings it too,
        // with its flag 1 turned into 0. Multi 3 and the housing entry give no block.
        const QList<std::pair<qint32, QByteArray>> expected{
            {1, rows1}, {2, rows2}, {4, rows4}, {5, MulRow(0x72, -1, -1, 0, 0)}, {7, rows7}};
        QCOMPARE(imported.store.PresentBlocks(FileId::Multis, FileId::Multis), qint64(expected.size()));
        for (const auto& [id, rows] : expected) {
            QByteArray read;
            QVERIFY(imported.store.ReadBlock(FileId::Multis, id, read));
            QCOMPARE(read, rows);
        }

        const mApply::Restored restored = mApply::Restore(test.Path("game"));
        QVERIFY2(restored.status, qPrintable(restored.status.reason));
        QCOMPARE(test.ReadFile("game/MultiCollection.uop"), old);
    }

    // --out: the game's folder stays byte for byte; the other folder gets
    // the changed files only, complete.
    void outLeavesTheGameFolderAlone()
    {
        TestPatch test;
        MakeMulFolder(test);
        // The folder now has art both as a container and as a MUL pair. The list of shipped files
        // below shows that the container is the one that gets patched.
        test.WriteFile("game/artLegacyMUL.uop", ContainerBytes({{ArtName(1), "one"}, {ArtName(2), "two"}}));
        Store(test.store, FileId::Art, 2, "TWO");
        Store(test.store, FileId::Map, 0, Bytes(kMapBlockSize, 77));
        // Taken after all of the setup, so that any later difference comes from the apply.
        const auto before = FolderSnapshot(test.Path("game"));

        const mApply::Outcome outcome = mApply::Apply(test.store, test.Path("game"), test.Path("ship"));
        QVERIFY2(outcome.status, qPrintable(outcome.status.reason));
        QCOMPARE(FolderSnapshot(test.Path("game")), before);
        // Only files directly in the folder are listed, sorted by name; a subfolder would not show
        // up here.
        QCOMPARE(QDir(test.Path("ship")).entryList(QDir::Files),
                 (QStringList{"artLegacyMUL.uop", "map0.mul"}));
        QCOMPARE(DataOf(test.Path("ship/artLegacyMUL.uop"), ArtName(1)), QByteArray("one"));
        QCOMPARE(DataOf(test.Path("ship/artLegacyMUL.uop"), ArtName(2)), QByteArray("TWO"));
        // The game's map can serve as the starting point, since the snapshot has just shown that
        // it was not touched.
        QByteArray map = test.ReadFile("game/map0.mul");
        map.replace(0, kMapBlockSize, Bytes(kMapBlockSize, 77));
        QCOMPARE(test.ReadFile("ship/map0.mul"), map);
    }

    // Two applies, two restores: each goes one apply back, byte for byte,
    // and then nothing is left to restore.
    void restoreGoesBackOneApplyAtATime()
    {
        TestPatch test;
        MakeMulFolder(test);
        test.WriteFile("game/gumpartLegacyMUL.uop", ContainerBytes({{GumpName(1), "gump"}}));
        // A snapshot takes in everything below game/, so a restore must also clear away whatever
        // its apply added there, not just bring back the contents.
        const auto original = FolderSnapshot(test.Path("game"));
        Store(test.store, FileId::Art, 1, "first");
        Store(test.store, FileId::Map, 2, Bytes(kMapBlockSize, 1));
        Store(test.store, FileId::Gumps, 1, "first gump", 0x10001);
        QVERIFY(mApply::Apply(test.store, test.Path("game")).status);
        const auto afterFirst = FolderSnapshot(test.Path("game"));
        Store(test.store, FileId::Art, 1, "second");
        Store(test.store, FileId::Map, 2, Bytes(kMapBlockSize, 2));
        QVERIFY(mApply::Apply(test.store, test.Path("game")).status);

        mApply::Restored restored = mApply::Restore(test.Path("game"));
        QVERIFY2(restored.status, qPrintable(restored.status.reason));
        QVERIFY(restored.anything);
        // The gump was not stored again, yet its container is in the list: the second apply writes
        // all blocks the patch holds, not only those changed since the first. The order of the
        // names is part of the comparison.
        QCOMPARE(restored.files, (QStringList{"map0.mul", "art.mul", "artidx.mul", "gumpartLegacyMUL.uop"}));
        QCOMPARE(FolderSnapshot(test.Path("game")), afterFirst);
        restored = mApply::Restore(test.Path("game"));
        QVERIFY2(restored.status, qPrintable(restored.status.reason));
        QVERIFY(restored.anything);
        QCOMPARE(FolderSnapshot(test.Path("game")), original);
        // Having nothing to restore is a success; only the anything flag tells it from a restore
        // that did something.
        restored = mApply::Restore(test.Path("game"));
        QVERIFY(restored.status);
        QVERIFY(!restored.anything);
    }

    // A file changed after the apply (a client update) is not thrown away
    // by a restore.
    void restoreRefusesAFileChangedSince()
    {
        TestPatch test;
        MakeMulFolder(test);
        Store(test.store, FileId::Art, 1, "patched");
        QVERIFY(mApply::Apply(test.store, test.Path("game")).status);
        // Stands for the update: a valid index, but with a single record of 12 bytes instead of
        // the ten it had.
        test.WriteFile("game/artidx.mul", IndexRecord(0, 1, 0));
        const auto before = FolderSnapshot(test.Path("game"));
        const mApply::Restored restored = mApply::Restore(test.Path("game"));
        QVERIFY(!restored.status);
        QVERIFY2(restored.status.reason.contains("artidx.mul has been changed since the apply"),
                 qPrintable(restored.status.reason));
        // One changed file stops the whole restore, so art.mul must stay patched although it was
        // not changed since.
        QCOMPARE(FolderSnapshot(test.Path("game")), before);
    }

    // Refusals before writing and failures while writing both leave every
    // file as it was, and leave no restore point behind.
    void failuresLeaveEverythingAsItWas_data()
    {
        // The first column picks the setup in the test below, the second is a part of the message
        // the apply must give.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no file for a kind") << "no sound"
                                            << "has no soundLegacyMUL.uop or Sound MUL file";
        QTest::newRow("block past a fixed file's end") << "map past end"
                                                       << "lies past the end of";
        QTest::newRow("block of the wrong size") << "short map"
                                                 << "holds 10 bytes";
        QTest::newRow("full disk") << "full disk"
                                   << "cannot write";
        QTest::newRow("read-only file") << "read-only"
                                        << "cannot open";
        QTest::newRow("read-only folder") << "read-only folder"
                                          << "cannot make new files in ";
    }

    void failuresLeaveEverythingAsItWas()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        TestPatch test;
        MakeMulFolder(test);
        test.WriteFile("game/artLegacyMUL.uop", ContainerBytes({{ArtName(1), "one"}}));
        Store(test.store, FileId::Map, 1, Bytes(kMapBlockSize, 1));
        // For the full disk: with 300000 bytes the art container cannot stay below the limit of
        // 200000, while the map file with its 3920 bytes can. A file that could be written must be
        // back as it was as well.
        Store(test.store, FileId::Art, 2, Bytes(300000, 2));
        Store(test.store, FileId::Gumps, 2, "gump");
        // The gump block needs a file to go to, and the empty index is also the file that the
        // read-only row locks.
        test.WriteFile("game/gumpart.mul", "");
        test.WriteFile("game/gumpidx.mul", "");
        // The game folder has neither form of the sound file, so storing this block is enough to
        // cause the refusal.
        if (failure == "no sound") Store(test.store, FileId::Sound, 1, "sound");
        // Blocks 0 to 19 exist, so 20 is the first one past the end.
        if (failure == "map past end") Store(test.store, FileId::Map, 20, Bytes(kMapBlockSize, 1));
        if (failure == "short map") Store(test.store, FileId::Map, 2, Bytes(10, 1));
        const auto before = FolderSnapshot(test.Path("game"));
        // Declared outside the branches so that the limit or the lock has ended before the result
        // is checked.
        mApply::Outcome outcome;
        if (failure == "full disk") {
#ifndef Q_OS_UNIX
            QSKIP("the file size limit needs a POSIX system");
#else
            // Applies to every file of this process, so it must end with this block, before the
            // test writes any output of its own.
            FileSizeLimit limit(200000);
            outcome = mApply::Apply(test.store, test.Path("game"));
#endif
        } else if (failure.startsWith("read-only")) {
#ifndef Q_OS_LINUX
            QSKIP("the immutable attribute needs Linux");
#else
            // Lifted when the block ends, also when QSKIP leaves the test; a lock left in place
            // would keep the temporary folder from being removed.
            Immutable readOnly(test.Path(failure == "read-only" ? "game/gumpidx.mul" : "game"));
            if (!readOnly.IsSet()) QSKIP("the immutable attribute cannot be set here");
            outcome = mApply::Apply(test.store, test.Path("game"));
#endif
        } else {
            outcome = mApply::Apply(test.store, test.Path("game"));
        }
        QVERIFY(!outcome.status);
        QVERIFY2(outcome.status.reason.contains(reason), qPrintable(outcome.status.reason));
        QCOMPARE(FolderSnapshot(test.Path("game")), before);
    }
};

// The tests need no windows, so this main makes only a QCoreApplication and runs without a
// display. The moc output is included after it because the class with Q_OBJECT is declared in a
// source file, not in a header.
QTEST_GUILESS_MAIN(ApplyTest)
#include "test_apply.moc"
