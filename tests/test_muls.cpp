// Reading MUL and index files block by block, and importing them into the
// patch (tiledata's two parts, hues conversion).

#include "TestSupport.h"
#include "core/BlockStore.h"
#include "core/FileTypes.h"
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/mHues.h"
#include "gamefiles/mImport.h"
#include "gamefiles/mMuls.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

namespace
{

// The Offset of an entry that holds no block.
constexpr qint32 kNoBlock = -1;

// Bytes that differ from their neighbours, so a shifted read shows.
QByteArray Pattern(qint64 size, int seed = 0)
{
    // The values run from 1 to 251 and so are never zero, which keeps file bytes apart from zeros
    // filled in by the reader. i * 7 alone would repeat every 251 bytes; i / 251 moves each run on
    // by one, so byte 0 is 1 and byte 251 is 2. Another seed gives a file that differs at each
    // position.
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + seed) % 251 + 1);
    return bytes;
}

QByteArray Zeros(qint64 size)
{
    return QByteArray(size, '\0');
}

// What the file holds from `from` for `count` bytes, then zeros up to size.
QByteArray HeldThenZeros(const QByteArray& file, qint64 from, qint64 count, qint64 size)
{
    // The count must be what the file really holds from there: the zeros fill only size - count
    // bytes, so a count too large would give a result shorter than size. With a count of 0 the
    // start does not matter, and it may be negative or past the end.
    return file.mid(from, count) + Zeros(size - count);
}

const BlockEntry& Entry(const Patch& patch, int fileId, qint32 block)
{
    return patch.Entry(fileId, block);
}

QByteArray StoredBytes(Patch& patch, int fileId, qint32 block)
{
    QByteArray bytes;
    patch.ReadBlock(fileId, block, bytes);
    return bytes;
}

struct IndexFields {
    qint32 offset;
    qint32 length;
    qint32 extra;
};

// Record n of an index, its missing bytes read as zero.
IndexFields FieldsOf(const QByteArray& index, qint32 n)
{
    // A whole record's worth of zeros is added for each record up to n, so there are always 12
    // bytes to take, even far past the end. A record (7, 3, 55) cut to 6 bytes reads as 7, 3, 0:
    // the lower two bytes of the length are held and its upper two are zero anyway.
    const QByteArray record =
        (index + Zeros(cMUL::kIndexRecordSize * (n + 1))).mid(cMUL::kIndexRecordSize * n, 12);
    return {le::GetI32(record.constData()), le::GetI32(record.constData() + 4),
            le::GetI32(record.constData() + 8)};
}

// Runs the call and gives the description of the Failure it threw, or an empty string when it
// threw none. Any other exception passes through to the test framework.
QString Failing(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Failure& failure) {
        return failure.Description();
    }
    return QString();
}

bool LoggedUnder(const TestPatch& patch, const QString& proc)
{
    // Exactly one line is asked for, so a failure that is logged twice on its way up does not pass
    // either.
    const QStringList lines = patch.LogLines();
    return lines.size() == 1 && lines.first().contains(proc + QStringLiteral(": "));
}

} // namespace

class TestMuls : public QObject
{
    Q_OBJECT

  private slots:
    void indexedBlocks_data();
    void indexedBlocks();
    void fixedSizeBlocks_data();
    void fixedSizeBlocks();
    void hostileRecords_data();
    void hostileRecords();
    void readsInAnyOrder_data();
    void readsInAnyOrder();
    void everyCutReadsWhatTheFilesHold_data();
    void everyCutReadsWhatTheFilesHold();
    void blockCountRounding_data();
    void blockCountRounding();
    void openFailures_data();
    void openFailures();
    void devicesTheReaderRefuses_data();
    void devicesTheReaderRefuses();
    void openAgainAfterClose();

    void wholeArtRange();
    void rangeAboveMaxBlock();
    void importTakesWhatTheSourceHolds_data();
    void importTakesWhatTheSourceHolds();
    void straightIntoMuoAsSaved_data();
    void straightIntoMuoAsSaved();
    void straightIntoMuoFails();
    void lengthMinusTwoEndsImport();
    void importFailures_data();
    void importFailures();
    void tiledataRanges_data();
    void tiledataRanges();
    void newerTiledataRefused_data();
    void newerTiledataRefused();
    void huesConversion();
    void huesShortGroup();
    void huesImport();
};

void TestMuls::indexedBlocks_data()
{
    // The length is what cLoad returns and the extra what it hands out; both come from the record
    // even when there is no data to read.
    QTest::addColumn<qint32>("record");
    QTest::addColumn<qint32>("length");
    QTest::addColumn<qint32>("extra");
    QTest::addColumn<QByteArray>("bytes"); // null: the buffer stays as it was

    const QByteArray mul = Pattern(64);
    QTest::newRow("data") << 0 << 5 << 11 << mul.left(5);
    QTest::newRow("length -1") << 1 << -1 << 22 << QByteArray();
    QTest::newRow("length 0") << 2 << 0 << 33 << QByteArray();
    // Six bytes of this record are left: the offset 7 and the lower half of the length 3. The
    // length still reads as 3, while the extra 55 is lost and reads as 0.
    QTest::newRow("record cut by the index end") << 3 << 3 << 0 << mul.mid(7, 3);
    // The index ends at byte 42 and record 4 would begin at 48. It reads as zeros, which means
    // length 0 and no data, and is not a failure.
    QTest::newRow("record past the index end") << 4 << 0 << 0 << QByteArray();
    QTest::newRow("far past the index end") << 100000 << 0 << 0 << QByteArray();
}

void TestMuls::indexedBlocks()
{
    QFETCH(qint32, record);
    QFETCH(qint32, length);
    QFETCH(qint32, extra);
    QFETCH(QByteArray, bytes);

    TestPatch patch;
    patch.WriteFile("a.mul", Pattern(64));
    // The last record is cut after its offset and two bytes of its length.
    patch.WriteFile("a.idx", IndexRecord(0, 5, 11) + IndexRecord(-1, -1, 22) + IndexRecord(5, 0, 33) +
                                 IndexRecord(7, 3, 55).left(6));
    cMUL mul;
    QCOMPARE(mul.cOpen(patch.Path("a.idx"), patch.Path("a.mul"), 0, 0, 0), FileResult::Success);

    // Both start with values that no record gives, so the test can tell a buffer left alone from
    // an emptied one, and an extra that was set from one that was not.
    const QByteArray before("untouched");
    QByteArray buffer = before;
    qint32 gotExtra = 12345;
    QCOMPARE(mul.cLoad(record, gotExtra, buffer), length);
    QCOMPARE(gotExtra, extra);
    QCOMPARE(buffer, bytes.isNull() ? before : bytes);
}

void TestMuls::fixedSizeBlocks_data()
{
    QTest::addColumn<qint32>("blockSize");
    QTest::addColumn<qint32>("offset");
    QTest::addColumn<qint32>("fileSize");
    QTest::addColumn<qint32>("block");
    QTest::addColumn<qint32>("heldFrom");
    QTest::addColumn<qint32>("heldCount");

    QTest::newRow("map block 5") << 196 << 0 << 196 * 6 << 5 << 980 << 196;
    // Block 6 begins at 6 * 196 = 1176 and the file ends 10 bytes later. The reader still returns
    // a full block of 196 bytes, the last 186 of them zero.
    QTest::newRow("partly past the end") << 196 << 0 << 196 * 6 + 10 << 6 << 1176 << 10;
    QTest::newRow("past the end") << 196 << 0 << 196 * 6 << 10 << 0 << 0;
    // The blocks begin after 3 leading bytes, so block 2 begins at 3 + 2 * 4 = 11.
    QTest::newRow("behind a leading part") << 4 << 3 << 20 << 2 << 11 << 4;
}

void TestMuls::fixedSizeBlocks()
{
    QFETCH(qint32, blockSize);
    QFETCH(qint32, offset);
    QFETCH(qint32, fileSize);
    QFETCH(qint32, block);
    QFETCH(qint32, heldFrom);
    QFETCH(qint32, heldCount);

    TestPatch patch;
    const QByteArray file = Pattern(fileSize);
    patch.WriteFile("f.mul", file);
    cMUL mul;
    // An empty index name together with a block size selects blocks of one size. The 100 blocks
    // stated are more than the file holds, so the rows past its end are still within the range.
    QCOMPARE(mul.cOpen(QString(), patch.Path("f.mul"), blockSize, 100, offset), FileResult::Success);

    QByteArray buffer;
    qint32 extra = 0;
    QCOMPARE(mul.cLoad(block, extra, buffer), blockSize);
    // Without an index there is no extra to read, and -1 stands in its place.
    QCOMPARE(extra, -1);
    QCOMPARE(buffer, HeldThenZeros(file, heldFrom, heldCount, blockSize));
}

void TestMuls::hostileRecords_data()
{
    QTest::addColumn<qint32>("offset");
    QTest::addColumn<qint32>("length");
    QTest::addColumn<qint32>("expectedLength");
    QTest::addColumn<qint32>("heldFrom");
    QTest::addColumn<qint32>("heldCount"); // what the import stores; 0: no block

    constexpr qint32 largest = std::numeric_limits<qint32>::max();
    constexpr qint32 smallest = std::numeric_limits<qint32>::min();
    // The MUL file holds 100 bytes.
    QTest::newRow("largest length") << 0 << largest << 100 << 0 << 100;
    // A length greater than the whole MUL is cut to the MUL's size, not to what is left after the
    // offset. From byte 40 the reader thus returns 100 bytes: 60 from the file and 40 zeros.
    QTest::newRow("largest length from the middle") << 40 << largest << 100 << 40 << 60;
    // A length of 30 is below the MUL's size and is kept, so 10 bytes from the file are followed
    // by 20 zeros.
    QTest::newRow("runs past the end") << 90 << 30 << 30 << 90 << 10;
    QTest::newRow("offset -1") << -1 << 20 << 20 << 0 << 0;
    QTest::newRow("negative offset") << -5 << 20 << 20 << 0 << 0;
    QTest::newRow("smallest offset, largest length") << smallest << largest << 100 << 0 << 0;
    QTest::newRow("offset past the end") << 500 << 10 << 10 << 0 << 0;
    // The sum of these two does not fit into 32 bits. A sum that wrapped to a small or negative
    // number could pass for a place inside the file.
    QTest::newRow("offset + length beyond 32 bits") << largest - 15 << largest << 100 << 0 << 0;
}

// The reader never gives more than the MUL holds; the import takes only
// the bytes the MUL holds for the record, a negative offset for the
// game's "absent", and makes no block of a record whose data it has none of.
void TestMuls::hostileRecords()
{
    QFETCH(qint32, offset);
    QFETCH(qint32, length);
    QFETCH(qint32, expectedLength);
    QFETCH(qint32, heldFrom);
    QFETCH(qint32, heldCount);

    TestPatch patch;
    const QByteArray file = Pattern(100);
    patch.WriteFile("art.mul", file);
    patch.WriteFile("art.idx", IndexRecord(offset, length, 9));

    cMUL mul;
    QCOMPARE(mul.cOpen(patch.Path("art.idx"), patch.Path("art.mul"), 0, 0, 0), FileResult::Success);
    QByteArray buffer;
    qint32 extra = 0;
    QCOMPARE(mul.cLoad(0, extra, buffer), expectedLength);
    QCOMPARE(buffer, HeldThenZeros(file, heldFrom, heldCount, expectedLength));
    // Closed before the import opens the same two files itself.
    mul.cClose();

    QVERIFY(mMuls::LoadMUL(patch.store, patch.Path("art.mul"), patch.Path("art.idx"), FileId::Art, 0, 0));
    const BlockEntry& entry = Entry(patch.store, FileId::Art, 0);
    QCOMPARE(entry.IsPresent(), heldCount > 0);
    if (heldCount == 0) return;
    QCOMPARE(entry.Extra, 9);
    // The stored block ends where the MUL does: the zeros that cLoad adds to reach the length are
    // not taken into the patch.
    QCOMPARE(StoredBytes(patch.store, FileId::Art, 0), file.mid(heldFrom, heldCount));
}

void TestMuls::readsInAnyOrder_data()
{
    QTest::addColumn<bool>("overDevices");
    QTest::newRow("files") << false;
    QTest::newRow("devices") << true;
}

// In order, backwards, across the read-ahead window, larger than it, and
// scattered: every block reads what the file holds.
void TestMuls::readsInAnyOrder()
{
    QFETCH(bool, overDevices);
    TestPatch patch;
    // More than three windows long, so that reading in order has to refill the window several
    // times, the last time with only a part of it.
    const qint64 fileSize = 3 * cMUL::kReadAheadSize + 12345;
    const QByteArray file = Pattern(fileSize);
    patch.WriteFile("big.mul", file);

    QList<QPair<qint32, qint32>> blocks; // offset, length
    // Neighbouring blocks are 0 to 2 bytes apart, as in the offsets 0, 70001 and 140004, so the
    // reader cannot count on one block beginning where the last one ended.
    for (qint32 offset = 0; offset + 70001 <= fileSize; offset += 70001 + offset % 3)
        blocks.append({offset, 70001});
    // The number is taken before the list grows, because the loop below appends the same blocks in
    // reverse.
    const int inOrder = blocks.size();
    for (int i = inOrder - 1; i >= 0; --i)
        blocks.append(blocks[i]);
    // One block is 5 bytes larger than the window; the next has 10 bytes on each side of the first
    // window's end.
    blocks.append({100, qint32(cMUL::kReadAheadSize + 5)});
    blocks.append({qint32(cMUL::kReadAheadSize - 10), 20});
    // The fixed seed gives the same blocks in each run, so a failure can be repeated from the
    // block number in its message.
    QRandomGenerator random(7);
    for (int i = 0; i < 50; ++i) {
        const qint32 length = random.bounded(1, 200000);
        // The offset stays below fileSize - length, so each block lies wholly inside the file and
        // the expected bytes need no zeros.
        blocks.append({qint32(random.bounded(fileSize - length)), length});
    }
    QByteArray index;
    // The list becomes the index in its own order, so cLoad(i) reads blocks[i].
    for (const auto& [offset, length] : blocks)
        index += IndexRecord(offset, length, 0);
    patch.WriteFile("big.idx", index);

    MemoryDevice indexDevice(index);
    MemoryDevice mulDevice(file);
    cMUL mul;
    QCOMPARE(overDevices ? mul.cOpen(&indexDevice, &mulDevice, 0, 0, 0)
                         : mul.cOpen(patch.Path("big.idx"), patch.Path("big.mul"), 0, 0, 0),
             FileResult::Success);
    QByteArray buffer;
    for (int i = 0; i < blocks.size(); ++i) {
        qint32 extra = 0;
        QCOMPARE(mul.cLoad(i, extra, buffer), blocks[i].second);
        QVERIFY2(buffer == file.mid(blocks[i].first, blocks[i].second), qPrintable(QString::number(i)));
    }
}

void TestMuls::everyCutReadsWhatTheFilesHold_data()
{
    QTest::addColumn<QByteArray>("index"); // empty: blocks of blockSize bytes, no index
    QTest::addColumn<qint32>("blockSize");

    // The MUL holds 30 bytes; the last two records run past its end.
    const QByteArray index = IndexRecord(0, 5, 11) + IndexRecord(-1, -1, 22) + IndexRecord(5, 0, 33) +
                             IndexRecord(7, 3, 55) + IndexRecord(12, 18, 66) + IndexRecord(25, 10, 77) +
                             IndexRecord(2, 100, 88);
    QTest::newRow("indexed") << index << 0;
    QTest::newRow("fixed size") << QByteArray() << 4;
}

// Every cut of the index and of the MUL: a record that the index cut reads
// its missing bytes as zero, a block that the MUL cut reads what is held and
// zeros for the rest, an index length is cut to the MUL's size, and the
// block count tells where the index was cut.
void TestMuls::everyCutReadsWhatTheFilesHold()
{
    QFETCH(QByteArray, index);
    QFETCH(qint32, blockSize);
    // It is handed over in both rows but moves only the blocks of fixed size. With an index, the
    // record's offset is used as it stands.
    constexpr qint32 leadingPart = 3;
    const QByteArray file = Pattern(30);
    // Two more than there are blocks, so reads past the end are covered too: 30 / 4 + 2 = 9 for
    // the fixed size, and 7 + 2 = 9 for the index.
    const qint32 blocks = blockSize > 0 ? qint32(file.size()) / blockSize + 2
                                        : qint32(index.size() / cMUL::kIndexRecordSize) + 2;

    // An empty index has a single cut, so the fixed-size row runs the outer loop once. The indexed
    // row goes through 85 * 31 pairs of cuts.
    for (qint64 indexCut = 0; indexCut <= index.size(); ++indexCut) {
        for (qint32 mulCut = 0; mulCut <= file.size(); ++mulCut) {
            const QByteArray heldIndex = index.left(indexCut);
            const QByteArray held = file.left(mulCut);
            MemoryDevice indexDevice(heldIndex);
            MemoryDevice mulDevice(held);
            cMUL mul;
            QCOMPARE(
                mul.cOpen(blockSize > 0 ? nullptr : &indexDevice, &mulDevice, blockSize, 100, leadingPart),
                FileResult::Success);
            if (blockSize == 0) QCOMPARE(mul.BlockCount(), qint32(std::nearbyint(indexCut / 12.0)));
            for (qint32 n = 0; n < blocks; ++n) {
                const IndexFields fields = blockSize > 0
                                               ? IndexFields{leadingPart + n * blockSize, blockSize, -1}
                                               : FieldsOf(heldIndex, n);
                // Only a length from an index is cut to the MUL's size; a fixed block keeps its
                // size and is filled with zeros. In an empty MUL a record's length thus becomes 0.
                // Zero and negative lengths pass as they are.
                const qint32 length =
                    blockSize == 0 && fields.length > 0 ? qMin(fields.length, mulCut) : fields.length;
                // What lies between the offset and the MUL's end, at least 0 and at most the
                // length. For offset 25 in 30 bytes that is 5 of 10; an offset past the end gives
                // 0.
                const qint32 heldCount =
                    fields.offset < 0 ? 0 : qBound(0, mulCut - fields.offset, qMax(length, 0));
                // When there is no length to read, the buffer must keep what it held before the
                // call.
                const QByteArray expected = length > 0 ? HeldThenZeros(held, fields.offset, heldCount, length)
                                                       : QByteArray("untouched");
                QByteArray buffer("untouched");
                qint32 extra = 0;
                const QString at =
                    QStringLiteral("index cut at %1, MUL at %2, block %3").arg(indexCut).arg(mulCut).arg(n);
                QVERIFY2(mul.cLoad(n, extra, buffer) == length, qPrintable(at));
                QVERIFY2(extra == fields.extra, qPrintable(at));
                QVERIFY2(buffer == expected, qPrintable(at));
            }
            QCOMPARE(mul.cClose(), FileResult::Success);
            // The caller's device stays open after cClose, which ends only the reader's use of it.
            QVERIFY(mulDevice.isOpen());
        }
    }
}

void TestMuls::blockCountRounding_data()
{
    QTest::addColumn<int>("indexSize");
    QTest::addColumn<qint32>("blockCount");

    // The count is the size divided by 12 and rounded, not cut: 17 bytes give 1.42 and so 1, while
    // 19 give 1.58 and so 2.
    QTest::newRow("whole records") << 24 << 2;
    QTest::newRow("below a half") << 17 << 1;
    QTest::newRow("above a half") << 19 << 2;
    // An exact half goes to the even neighbour: 30 bytes are 2.5 records and count as 2, 42 are
    // 3.5 and count as 4. Rounding halves up would give 3 for the first.
    QTest::newRow("a half to even, down") << 30 << 2;
    QTest::newRow("a half to even, up") << 42 << 4;
}

void TestMuls::blockCountRounding()
{
    QFETCH(int, indexSize);
    QFETCH(qint32, blockCount);

    TestPatch patch;
    patch.WriteFile("a.mul", Pattern(10));
    patch.WriteFile("a.idx", Zeros(indexSize));
    cMUL mul;
    QCOMPARE(mul.cOpen(patch.Path("a.idx"), patch.Path("a.mul"), 0, 0, 0), FileResult::Success);
    QCOMPARE(mul.BlockCount(), blockCount);
}

void TestMuls::openFailures_data()
{
    QTest::addColumn<QString>("idx");
    QTest::addColumn<QString>("mulName");
    QTest::addColumn<qint32>("blockSize");
    QTest::addColumn<qint32>("blocks");
    QTest::addColumn<qint32>("code");

    QTest::newRow("missing MUL") << "a.idx"
                                 << "missing.mul" << 0 << 0 << FileResult::CannotOpen;
    QTest::newRow("missing index") << "missing.idx"
                                   << "a.mul" << 0 << 0 << FileResult::CannotOpen;
    QTest::newRow("missing fixed-size MUL") << ""
                                            << "missing.mul" << 196 << 10 << FileResult::CannotOpen;
    // This file exists. What is refused is a block size with no blocks, and it has a code of its
    // own.
    QTest::newRow("fixed size without blocks") << ""
                                               << "a.mul" << 196 << 0 << FileResult::NoFixedBlocks;
}

// A failed cOpen creates nothing and makes every cLoad fail.
void TestMuls::openFailures()
{
    QFETCH(QString, idx);
    QFETCH(QString, mulName);
    QFETCH(qint32, blockSize);
    QFETCH(qint32, blocks);
    QFETCH(qint32, code);

    TestPatch patch;
    patch.WriteFile("a.mul", Pattern(400));
    patch.WriteFile("a.idx", IndexRecord(0, 4, 0));
    cMUL mul;
    // An empty name in the row becomes a null string and not a path, since the path of an empty
    // name would be the folder.
    QCOMPARE(
        mul.cOpen(idx.isEmpty() ? QString() : patch.Path(idx), patch.Path(mulName), blockSize, blocks, 0),
        code);

    QByteArray buffer;
    qint32 extra = 0;
    QVERIFY_THROWS_EXCEPTION(Failure, mul.cLoad(0, extra, buffer));
    // Opening for reading must not leave an empty file behind under the missing name.
    QVERIFY(!QFile::exists(patch.Path("missing.mul")));
    QVERIFY(!QFile::exists(patch.Path("missing.idx")));
    // Closing after a failed open is allowed and reports success.
    QCOMPARE(mul.cClose(), FileResult::Success);
}

void TestMuls::devicesTheReaderRefuses_data()
{
    QTest::addColumn<bool>("withIndex");
    QTest::addColumn<DeviceState>("indexState");
    QTest::addColumn<DeviceState>("mulState");
    QTest::addColumn<QString>("reason");

    QTest::newRow("MUL not open") << true << DeviceState::Readable << DeviceState::Closed
                                  << "cannot read the MUL: the device is not open for reading";
    QTest::newRow("MUL read in sequence") << true << DeviceState::Readable << DeviceState::Sequential
                                          << "cannot read the MUL: the device can only be read in sequence";
    // The block size handed to cOpen below is 0, so the blocks can be found only through an index,
    // and a null device for it is refused.
    QTest::newRow("no index") << false << DeviceState::Readable << DeviceState::Readable
                              << "cannot read the index: no device was given";
    QTest::newRow("index write-only") << true << DeviceState::WriteOnly << DeviceState::Readable
                                      << "cannot read the index: the device is not open for reading";
}

// A refused cOpen tells why, and so does every cLoad after it.
void TestMuls::devicesTheReaderRefuses()
{
    QFETCH(bool, withIndex);
    QFETCH(DeviceState, indexState);
    QFETCH(DeviceState, mulState);
    QFETCH(QString, reason);

    MemoryDevice index(IndexRecord(0, 4, 0), indexState);
    MemoryDevice data(Pattern(10), mulState);
    cMUL mul;
    QCOMPARE(mul.cOpen(withIndex ? &index : nullptr, &data, 0, 0, 0), FileResult::CannotOpen);
    // The reason names which of the two devices was refused, so it tells the rows apart where the
    // code is the same for all.
    QCOMPARE(mul.ErrorString(), reason);
    QByteArray buffer;
    qint32 extra = 0;
    QCOMPARE(Failing([&] { mul.cLoad(0, extra, buffer); }), reason);
    QCOMPARE(mul.cClose(), FileResult::Success);
}

// One object reads two files one after the other, as the tiledata import does.
void TestMuls::openAgainAfterClose()
{
    TestPatch patch;
    // The seeds differ, so bytes left over from the first file cannot pass for those of the
    // second.
    const QByteArray first = Pattern(50, 1);
    const QByteArray second = Pattern(50, 2);
    patch.WriteFile("1.mul", first);
    patch.WriteFile("1.idx", IndexRecord(10, 4, 3));
    patch.WriteFile("2.mul", second);

    cMUL mul;
    QByteArray buffer;
    qint32 extra = 0;
    QCOMPARE(mul.cOpen(patch.Path("1.idx"), patch.Path("1.mul"), 0, 0, 0), FileResult::Success);
    // A second cOpen is refused while a file is open, and the first file stays readable, as the
    // next read shows.
    QCOMPARE(mul.cOpen(QString(), patch.Path("2.mul"), 5, 10, 0), FileResult::AlreadyOpen);
    QCOMPARE(mul.cLoad(0, extra, buffer), 4);
    QCOMPARE(buffer, first.mid(10, 4));
    QCOMPARE(mul.cClose(), FileResult::Success);
    // After cClose the reader must not answer from bytes it still holds in memory.
    QVERIFY_THROWS_EXCEPTION(Failure, mul.cLoad(0, extra, buffer));

    QCOMPARE(mul.cOpen(QString(), patch.Path("2.mul"), 5, 10, 0), FileResult::Success);
    QCOMPARE(mul.cLoad(1, extra, buffer), 5);
    QCOMPARE(buffer, second.mid(5, 5));
    // The extra still holds 3 from the first file before this read, so -1 shows that it was set
    // anew.
    QCOMPARE(extra, -1);
    QCOMPARE(mul.cClose(), FileResult::Success);
}

// The import dialog's default range on Art: every record of the index with
// data becomes a block, nothing past the index's end; the records without
// data are counted, and the blocks the patch held there stay as they were.
void TestMuls::wholeArtRange()
{
    TestPatch patch;
    const QByteArray file = Pattern(20);
    patch.WriteFile("art.mul", file);
    constexpr qint32 records = 45000;
    // Only records 0 and 2 have data. Record 1, the long run after record 2 and the last record,
    // whose length is 0, have none, which makes 45000 - 2 = 44998 left out.
    QByteArray index = IndexRecord(0, 4, 7) + IndexRecord(-1, -1, 9) + IndexRecord(4, 3, 0x1234);
    for (qint32 block = 3; block < records - 1; ++block)
        index += IndexRecord(-1, -1, -1);
    index += IndexRecord(8, 0, 5);
    patch.WriteFile("art.idx", index);
    // Block 1 is in the patch beforehand with the extra 11, and the source's record 1 has no data,
    // so the import must leave it alone.
    patch.store.StoreBlock(FileId::Art, 1, 11, "kept", 4);

    mMuls::LeftOut leftOut;
    QVERIFY(mImport::Import(patch.store, FileId::Art, patch.Path("art.mul"), patch.Path("art.idx"),
                            {0, 0, 0, 400000}, &leftOut));

    QCOMPARE(leftOut.withoutData, records - 2);
    QCOMPARE(mImport::LeftOutText(leftOut), QStringLiteral("44998 records without data left out"));
    // The two imported blocks and the one kept: the count covers what the patch holds, not only
    // what this import added.
    QCOMPARE(patch.store.Patches[FileId::Art].Count, 3);
    QCOMPARE(StoredBytes(patch.store, FileId::Art, 0), file.left(4));
    QCOMPARE(Entry(patch.store, FileId::Art, 0).Extra, 7);
    QCOMPARE(StoredBytes(patch.store, FileId::Art, 1), QByteArray("kept"));
    QCOMPARE(Entry(patch.store, FileId::Art, 1).Extra, 11);
    QCOMPARE(StoredBytes(patch.store, FileId::Art, 2), file.mid(4, 3));
    QCOMPARE(Entry(patch.store, FileId::Art, 2).Extra, 0x1234);
    // The first record of the empty run, the last record of the index, and the first number past
    // it.
    for (qint32 block : {3, records - 1, records})
        QVERIFY(!Entry(patch.store, FileId::Art, block).IsPresent());
    // One breath for every 20000 records of the 45000 makes 2. Walking the whole range up to
    // 400000 would give 20.
    QCOMPARE(patch.ui.breaths, records / 20000);
    QVERIFY(patch.ui.messages.isEmpty());
}

void TestMuls::importTakesWhatTheSourceHolds_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QByteArray>("mul");
    QTest::addColumn<QByteArray>("idx");      // null: the kind has no index
    QTest::addColumn<qint32>("blockTo");      // the import's range is 0..blockTo
    QTest::addColumn<QList<qint32>>("sizes"); // of blocks 0, 1, ...; 0: no block
    QTest::addColumn<qint64>("withoutData");
    QTest::addColumn<QString>("message"); // after "k.mul "; empty: none

    const QByteArray three = IndexRecord(0, 4, 1) + IndexRecord(-1, -1, 2) + IndexRecord(4, 4, 3);
    const QList<qint32> threeSizes{4, 0, 4};
    QTest::newRow("index shorter than MaxBlock")
        << int(FileId::Art) << Pattern(8) << three << 400000 << threeSizes << qint64(1) << "";
    // The fourth record lacks its last byte and is passed over. It is not counted among the
    // records without data either: the 1 is the second record.
    QTest::newRow("record cut by the index's end")
        << int(FileId::Gumps) << Pattern(8) << three + IndexRecord(0, 4, 4).left(11) << 400000 << threeSizes
        << qint64(1) << "";
    // A length of 0 and a negative offset both mean that there is no data, whatever the other
    // field says.
    QTest::newRow("length 0 and offset -1 with a length")
        << int(FileId::Sound) << Pattern(8)
        << IndexRecord(0, 0, 1) + IndexRecord(-1, 8, 2) + IndexRecord(0, 8, 3) << 400000
        << QList<qint32>{0, 0, 8} << qint64(2) << "";
    // The record asks for 6 bytes from byte 4 of 8, so 4 are stored and the message gives both
    // numbers.
    QTest::newRow("data cut by the MUL's end")
        << int(FileId::Multis) << Pattern(8) << three + IndexRecord(4, 6, 4) << 400000
        << QList<qint32>{4, 0, 4, 4} << qint64(1)
        << "ends inside 1 of its blocks (the first is Multis block 0x3: 6 bytes in the index, 4 in the "
           "file); "
           "they were imported with only the bytes the file holds.";
    // The message must show the length the index gives, 5000, and not the one cut to the MUL's
    // size.
    QTest::newRow("length past the whole MUL")
        << int(FileId::Art) << Pattern(1000) << IndexRecord(0, 5000, 0) + IndexRecord(500, 5000, 0) << 400000
        << QList<qint32>{1000, 500} << qint64(0)
        << "ends inside 2 of its blocks (the first is Art block 0x0: 5000 bytes in the index, 1000 in the "
           "file); they were imported with only the bytes the file holds.";
    // Offset 8 is the first byte past the end, so nothing of the record is held. Such records are
    // told of in the message and are not counted as records without data.
    QTest::newRow("data wholly past the MUL's end")
        << int(FileId::Art) << Pattern(8)
        << IndexRecord(0, 4, 0) + IndexRecord(8, 4, 0) + IndexRecord(20, 1, 0) << 400000
        << QList<qint32>{4, 0, 0} << qint64(0)
        << "ends before the data of 2 of its blocks (the first is Art block 0x1); they were not imported.";
    QTest::newRow("map ending mid-block")
        << int(FileId::Map) << Pattern(196 * 2 + 50) << QByteArray() << 400000 << QList<qint32>{196, 196}
        << qint64(0)
        << "ends 50 bytes into Map block 0x2 (blocks of 196 bytes); that partial block was not "
           "imported.";
    QTest::newRow("map ending on a block boundary")
        << int(FileId::Map) << Pattern(196 * 3) << QByteArray() << 400000 << QList<qint32>{196, 196, 196}
        << qint64(0) << "";
    QTest::newRow("radarcol of an odd size")
        << int(FileId::Radarcol) << Pattern(5) << QByteArray() << 400000 << QList<qint32>{2, 2} << qint64(0)
        << "ends 1 byte into Radarcol block 0x2 (blocks of 2 bytes); that partial block was not imported.";
    // The message counts in the source's groups of 708 bytes, while the blocks stored have the
    // larger verdata size. The partial group is number 374, which is 0x176.
    QTest::newRow("hues of 374 groups and 300 bytes")
        << int(FileId::Hues) << Pattern(374 * mHues::kGroupSize + 300) << QByteArray() << 400000
        << QList<qint32>(374, mHues::kBlockSize) << qint64(0)
        << "ends 300 bytes into Hues block 0x176 (blocks of 708 bytes); that partial block was not imported.";
    // The file ends inside block 2 as well, but the range stops at block 1, so there is nothing to
    // tell.
    QTest::newRow("a range before the partial group")
        << int(FileId::Hues) << Pattern(2 * mHues::kGroupSize + 300) << QByteArray() << 1
        << QList<qint32>{mHues::kBlockSize, mHues::kBlockSize} << qint64(0) << "";
    QTest::newRow("tiledata land part only")
        << int(FileId::Tiledata) << Pattern(mMuls::kStaticPartStart) << QByteArray() << 400000
        << QList<qint32>(512, mMuls::kLandGroupSize) << qint64(0) << "";
    QTest::newRow("tiledata ending in a land group")
        << int(FileId::Tiledata) << Pattern(mMuls::kLandGroupSize * 10 + 100) << QByteArray() << 400000
        << QList<qint32>(10, mMuls::kLandGroupSize) << qint64(0)
        << "ends 100 bytes into Tiledata block 0xA (blocks of 836 bytes); that partial block was not "
           "imported.";
    // After 512 land groups and 2 static groups the tail falls into block 514, which is 0x202, and
    // is measured against the static group's size.
    QTest::newRow("tiledata with a 17-byte tail")
        << int(FileId::Tiledata) << Pattern(mMuls::kStaticPartStart + 2 * mMuls::kStaticGroupSize + 17)
        << QByteArray() << 400000
        << QList<qint32>(512, mMuls::kLandGroupSize) + QList<qint32>(2, mMuls::kStaticGroupSize) << qint64(0)
        << "ends 17 bytes into Tiledata block 0x202 (blocks of 1188 bytes); that partial block was not "
           "imported.";
}

// A block the source does not have would, installed, delete the client's
// own block, and a partial fixed-size group is a broken one: the import
// takes what the source holds, and tells the user and the log in one
// message of what it cut or left out.
void TestMuls::importTakesWhatTheSourceHolds()
{
    QFETCH(int, source);
    QFETCH(QByteArray, mul);
    QFETCH(QByteArray, idx);
    QFETCH(qint32, blockTo);
    QFETCH(QList<qint32>, sizes);
    QFETCH(qint64, withoutData);
    QFETCH(QString, message);

    TestPatch patch;
    patch.WriteFile("k.mul", mul);
    if (!idx.isNull()) patch.WriteFile("k.idx", idx);
    mMuls::LeftOut leftOut;
    QVERIFY(mImport::Import(patch.store, source, patch.Path("k.mul"),
                            idx.isNull() ? QString() : patch.Path("k.idx"), {0, 0, 0, blockTo}, &leftOut));

    QCOMPARE(leftOut.withoutData, withoutData);
    QList<qint32> stored;
    // The loop goes one block past the expected ones, to show that nothing was stored after the
    // last.
    for (qint32 block = 0; block <= sizes.size(); ++block) {
        const BlockEntry& entry = Entry(patch.store, source, block);
        // An entry that is present but has no data would be the deletion described above, so none
        // may come out of an import.
        QVERIFY(!entry.IsPresent() || entry.HasData());
        if (block < sizes.size())
            stored << (entry.IsPresent() ? entry.Size : 0);
        else
            QVERIFY(!entry.IsPresent());
    }
    QCOMPARE(stored, sizes);
    const qint32 lastSize = sizes.isEmpty() ? 0 : sizes.last();
    // Only for the kinds stored as they lie in the file: with an index the offsets vary, and hues
    // are converted. For tiledata with 514 blocks the last is static group 1, so it begins one
    // static group after the static part's start.
    if (idx.isNull() && source != FileId::Hues && lastSize > 0) {
        const qint64 start = source == FileId::Tiledata && sizes.size() > 512
                                 ? mMuls::kStaticPartStart + qint64(sizes.size() - 513) * lastSize
                                 : qint64(sizes.size() - 1) * lastSize;
        QCOMPARE(StoredBytes(patch.store, source, qint32(sizes.size() - 1)), mul.mid(start, lastSize));
    }
    if (message.isEmpty()) {
        QVERIFY(patch.ui.messages.isEmpty());
        QVERIFY(patch.LogLines().isEmpty());
        return;
    }
    QCOMPARE(patch.ui.messages, QStringList{"k.mul " + message});
    QCOMPARE(patch.LogLines().size(), 1);
    QVERIFY(patch.LogLines()[0].endsWith(patch.ui.messages[0]));
}

void TestMuls::straightIntoMuoAsSaved_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QByteArray>("mul");
    QTest::addColumn<QByteArray>("idx"); // null: the kind has no index
    QTest::addColumn<qint32>("blockFrom");
    QTest::addColumn<qint32>("blockTo");

    // With a MUL of 50 bytes, record 4 asks for 70 bytes from byte 21 and finds 29, and record 5
    // lies wholly past the end.
    const QByteArray statics = IndexRecord(0, 14, 1) + IndexRecord(-1, -1, 2) + IndexRecord(14, 7, 3) +
                               IndexRecord(21, 0, 4) + IndexRecord(21, 70, 5) + IndexRecord(900, 7, 6);
    QTest::newRow("statics: without data, cut short, past the end")
        << int(FileId::Statics) << Pattern(50) << statics << 0 << 500000;
    // Of this range only block 2 has data, so the file must hold that one block under its own
    // number.
    QTest::newRow("art, a range") << int(FileId::Art) << Pattern(50) << statics << 1 << 2;
    QTest::newRow("map with a partial block")
        << int(FileId::Map) << Pattern(196 * 5 + 3) << QByteArray() << 0 << 500000;
    QTest::newRow("light, not put into verdata")
        << int(FileId::Light) << Pattern(50) << statics << 0 << 500000;
    QTest::newRow("hues, converted") << int(FileId::Hues) << Pattern(3 * mHues::kGroupSize) << QByteArray()
                                     << 0 << 500000;
    // The range crosses from land to static groups at block 512. The file holds static groups up
    // to block 514 and a partial one after it, so blocks 500 to 514 are written.
    QTest::newRow("tiledata, both parts")
        << int(FileId::Tiledata) << Pattern(mMuls::kStaticPartStart + 3 * mMuls::kStaticGroupSize + 17)
        << QByteArray() << 500 << 600;
}

// The command line's import into a new patch file writes it from the MUL at
// once: the file is what the import into a patch and its save would write,
// with the same messages and counts.
void TestMuls::straightIntoMuoAsSaved()
{
    QFETCH(int, source);
    QFETCH(QByteArray, mul);
    QFETCH(QByteArray, idx);
    QFETCH(qint32, blockFrom);
    QFETCH(qint32, blockTo);

    TestPatch patch;
    patch.WriteFile("k.mul", mul);
    if (!idx.isNull()) patch.WriteFile("k.idx", idx);
    const QString index = idx.isNull() ? QString() : patch.Path("k.idx");
    mMuls::LeftOut importedLeftOut;
    // The import into the patch and its save give the file that the direct way is measured
    // against.
    QVERIFY(mImport::Import(patch.store, source, patch.Path("k.mul"), index, {0, 0, blockFrom, blockTo},
                            &importedLeftOut));
    QVERIFY(mPatch::SaveMUO(patch.store, patch.Path("saved.muo")));
    const QStringList importMessages = patch.ui.messages;

    // Cleared so that the second run's messages are compared alone and not added to the first
    // run's.
    patch.ui.messages.clear();
    mMuls::LeftOut straightLeftOut;
    qint64 blocks = -1;
    QVERIFY(mMuls::SaveMULAsMUO(patch.Path("k.mul"), index, quint8(source), blockFrom, blockTo,
                                patch.Path("straight.muo"), blocks, &straightLeftOut));

    QCOMPARE(patch.ReadFile("straight.muo"), patch.ReadFile("saved.muo"));
    QCOMPARE(blocks, patch.store.PresentBlocks());
    // Two files without blocks would be equal as well and would prove nothing.
    QVERIFY(blocks > 0);
    QCOMPARE(straightLeftOut.withoutData, importedLeftOut.withoutData);
    QCOMPARE(patch.ui.messages, importMessages);
}

// A failure leaves no file, and is logged as the import's.
void TestMuls::straightIntoMuoFails()
{
    TestPatch patch;
    patch.WriteFile("art.mul", Pattern(20));
    // It starts at -1 so that the 0 checked below must have been set by the failed call.
    qint64 blocks = -1;
    const Status missingIndex = mMuls::SaveMULAsMUO(patch.Path("art.mul"), patch.Path("missing.idx"),
                                                    FileId::Art, 0, 10, patch.Path("new.muo"), blocks);
    QVERIFY(!missingIndex);
    QCOMPARE(blocks, 0);
    QVERIFY(LoggedUnder(patch, QStringLiteral("mMuls.LoadMUL")));
    QVERIFY2(!QFileInfo::exists(patch.Path("new.muo")), "no file");
    // The pattern also finds a file left half written under a longer name that begins with
    // new.muo, hidden or not.
    QCOMPARE(QDir(patch.Folder()).entryList({"new.muo*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestMuls::rangeAboveMaxBlock()
{
    TestPatch patch;
    patch.WriteFile("art.mul", Pattern(20));
    patch.WriteFile("art.idx", IndexRecord(0, 4, 7));
    patch.store.StoreBlock(FileId::Art, 7, 0, "abc", 3);
    // StoreBlock alone does not bring the count up to date; the import does, and the 1 below is
    // this block.
    QCOMPARE(patch.store.Patches[FileId::Art].Count, 0);

    // The index has a single record, so no number from 70000 on is read. The import still succeeds
    // and changes no block.
    QVERIFY(
        mMuls::LoadMUL(patch.store, patch.Path("art.mul"), patch.Path("art.idx"), FileId::Art, 70000, 80000));
    QCOMPARE(patch.store.Patches[FileId::Art].Count, 1);
    QCOMPARE(patch.store.PresentBlocks(FileId::Art, FileId::Art), 1);
}

void TestMuls::lengthMinusTwoEndsImport()
{
    TestPatch patch;
    patch.WriteFile("art.mul", Pattern(20));
    // Record 2 has the length -2, which ends the import there, unlike -1, which only leaves its
    // own record out. Block 3 has data and is still not read, and the import counts as a success.
    patch.WriteFile("art.idx", IndexRecord(0, 4, 1) + IndexRecord(4, 4, 2) + IndexRecord(8, -2, 3) +
                                   IndexRecord(8, 4, 4));

    QVERIFY(mMuls::LoadMUL(patch.store, patch.Path("art.mul"), patch.Path("art.idx"), FileId::Art, 0, 10));
    QCOMPARE(patch.store.Patches[FileId::Art].Count, 2);
    QCOMPARE(Entry(patch.store, FileId::Art, 1).Extra, 2);
    QCOMPARE(Entry(patch.store, FileId::Art, 2).Offset, kNoBlock);
    QCOMPARE(Entry(patch.store, FileId::Art, 3).Offset, kNoBlock);
}

void TestMuls::importFailures_data()
{
    QTest::addColumn<QString>("mulName");
    QTest::addColumn<QString>("idx");
    QTest::addColumn<qint32>("blockFrom");
    QTest::addColumn<qint32>("blockTo");
    QTest::addColumn<bool>("logged");

    // The one failure here that writes no log line; the status still reports it.
    QTest::newRow("missing MUL: nothing happens") << "missing.mul"
                                                  << "art.idx" << 0 << 400000 << false;
    QTest::newRow("missing index") << "art.mul"
                                   << "missing.idx" << 0 << 400000 << true;
    QTest::newRow("block number below 0") << "art.mul"
                                          << "art.idx" << -1 << 400000 << true;
    // Files that cannot be opened fail the import also when the range
    // holds no block to read.
    QTest::newRow("missing index, empty range") << "art.mul"
                                                << "missing.idx" << 10 << 5 << true;
    QTest::newRow("index too large, empty range") << "art.mul"
                                                  << "huge.idx" << 10 << 5 << true;
}

// Nothing is imported, in particular no run of empty blocks for a missing
// index; a failure is logged.
void TestMuls::importFailures()
{
    QFETCH(QString, mulName);
    QFETCH(QString, idx);
    QFETCH(qint32, blockFrom);
    QFETCH(qint32, blockTo);
    QFETCH(bool, logged);

    TestPatch patch;
    patch.WriteFile("art.mul", Pattern(20));
    patch.WriteFile("art.idx", IndexRecord(0, 4, 7));
    QFile huge(patch.Path("huge.idx"));
    // One byte past the largest size allowed. The size is set without writing any content, so the
    // test has no large file to fill.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(cMUL::kLargestIndexSize + 1));
    huge.close();

    const Status status =
        mMuls::LoadMUL(patch.store, patch.Path(mulName), patch.Path(idx), FileId::Art, blockFrom, blockTo);
    QVERIFY(!status);
    QCOMPARE(status.logged, logged);
    QCOMPARE(patch.store.PresentBlocks(FileId::Art, FileId::Art), 0);
    // Checked beside the blocks themselves, as a failed import must leave the count alone too.
    QCOMPARE(patch.store.Patches[FileId::Art].Count, 0);
    if (logged)
        QVERIFY(LoggedUnder(patch, QStringLiteral("mMuls.LoadMUL")));
    else
        QVERIFY(patch.LogLines().isEmpty());
}

void TestMuls::tiledataRanges_data()
{
    QTest::addColumn<qint32>("blockFrom");
    QTest::addColumn<qint32>("blockTo");
    QTest::addColumn<qint32>("fileSize");
    QTest::addColumn<qint32>("firstBlock");
    QTest::addColumn<qint32>("lastBlock");

    const qint32 whole = mMuls::kStaticPartStart + 512 * mMuls::kStaticGroupSize;
    QTest::newRow("land and static") << 500 << 520 << whole << 500 << 520;
    QTest::newRow("static only") << 600 << 700 << whole << 600 << 700;
    QTest::newRow("land only") << 0 << 3 << whole << 0 << 3;
    // The file holds 512 land and 512 static groups, so the last block is 1023, whatever the range
    // asks for.
    QTest::newRow("past the last block") << 1000 << 400000 << whole << 1000 << 1023;
    // Three static groups are blocks 512 to 514. The 100 bytes after them are no whole group and
    // make no block.
    QTest::newRow("short file") << 0 << 1023 << mMuls::kStaticPartStart + 3 * mMuls::kStaticGroupSize + 100
                                << 0 << 514;
    // 601480 bytes fit both layouts: the older with 146 static groups, as 428032 + 146 * 1188, and
    // the newer with 82, as 493568 + 82 * 1316. The older one is taken, so the last block is 512 +
    // 145.
    QTest::newRow("size of both layouts is the older one") << 0 << 1023 << 601480 << 0 << 512 + 145;
}

void TestMuls::tiledataRanges()
{
    QFETCH(qint32, blockFrom);
    QFETCH(qint32, blockTo);
    QFETCH(qint32, fileSize);
    QFETCH(qint32, firstBlock);
    QFETCH(qint32, lastBlock);

    TestPatch patch;
    const QByteArray file = Pattern(fileSize);
    patch.WriteFile("tiledata.mul", file);

    QVERIFY(mMuls::LoadTiledata(patch.store, patch.Path("tiledata.mul"), blockFrom, blockTo));

    QCOMPARE(patch.store.Patches[FileId::Tiledata].Count, lastBlock - firstBlock + 1);
    for (qint32 block = firstBlock; block <= lastBlock; ++block) {
        const bool land = block < 512;
        const qint32 size = land ? mMuls::kLandGroupSize : mMuls::kStaticGroupSize;
        // Block numbers run on from land to static, so the static part counts from 512: block 514
        // begins 2 * 1188 bytes after the static part's start.
        const qint64 start =
            land ? qint64(block) * size : mMuls::kStaticPartStart + qint64(block - 512) * size;
        const qint64 held = qBound(qint64(0), fileSize - start, qint64(size));
        QCOMPARE(Entry(patch.store, FileId::Tiledata, block).Extra, -1);
        QVERIFY2(StoredBytes(patch.store, FileId::Tiledata, block) == HeldThenZeros(file, start, held, size),
                 qPrintable(QString::number(block)));
    }
}

void TestMuls::newerTiledataRefused_data()
{
    QTest::addColumn<qint32>("fileSize");

    // This is 493568 bytes. Read as the older layout it would leave 65536 bytes for static groups,
    // which is no multiple of 1188, so this size fits the newer layout only.
    constexpr qint32 newerLandPart = 512 * 964;
    QTest::newRow("2048 static groups") << newerLandPart + 2048 * 1316;
    QTest::newRow("land part only") << newerLandPart;
}

// 964-byte land and 1316-byte static groups cut as the older layout would be
// wrong groups in every block; the clients read neither layout's blocks
// in the newer one.
void TestMuls::newerTiledataRefused()
{
    QFETCH(qint32, fileSize);

    TestPatch patch;
    patch.WriteFile("tiledata.mul", Pattern(fileSize));
    const Status status = mMuls::LoadTiledata(patch.store, patch.Path("tiledata.mul"), 0, 1023);
    QVERIFY(!status);
    QVERIFY(status.logged);
    QCOMPARE(patch.store.PresentBlocks(FileId::Tiledata, FileId::Tiledata), 0);
    QCOMPARE(patch.ui.messages.size(), 1);
    // The caller, the user and the log are told in the same words, once each.
    QCOMPARE(status.reason, patch.ui.messages[0]);
    QVERIFY2(patch.ui.messages[0].startsWith(QStringLiteral("tiledata.mul has the newer tiledata layout")),
             qPrintable(patch.ui.messages[0]));
    QVERIFY(LoggedUnder(patch, QStringLiteral("mMuls.LoadTiledata")));
}

void TestMuls::huesConversion()
{
    TestPatch patch;
    // The 12 bytes beyond the group must be ignored, and the first 4 are set to 0xff to show that
    // the header is written as zeros and not copied.
    QByteArray group = Pattern(mHues::kGroupSize + 12);
    group.replace(0, 4, QByteArray(4, '\xff'));

    QByteArray block;
    QVERIFY(mHues::ToVerdataHues(group, block));

    QCOMPARE(block.size(), mHues::kBlockSize);
    QCOMPARE(block.left(4), Zeros(4));
    // A group is a header of 4 bytes and 8 entries of 88. In the block each entry takes 152 bytes,
    // its own 88 and then 64 zeros, so the block has 4 + 8 * 152 = 1220 bytes.
    for (int i = 0; i < 8; ++i) {
        const QByteArray slot = block.mid(4 + 152 * i, 152);
        QCOMPARE(slot.left(88), group.mid(4 + 88 * i, 88));
        QCOMPARE(slot.mid(88), Zeros(64));
    }
}

void TestMuls::huesShortGroup()
{
    TestPatch patch;
    QByteArray block("before");
    // One byte short of a group is refused, and the output keeps its former content instead of a
    // partial block.
    QVERIFY(!mHues::ToVerdataHues(Pattern(mHues::kGroupSize - 1), block));
    QCOMPARE(block, QByteArray("before"));
    QVERIFY(LoggedUnder(patch, QStringLiteral("mHues.ToVerdataHues")));
}

// Hues blocks are stored in their verdata form.
void TestMuls::huesImport()
{
    TestPatch patch;
    const QByteArray file = Pattern(2 * mHues::kGroupSize);
    patch.WriteFile("hues.mul", file);

    QVERIFY(mMuls::LoadMUL(patch.store, patch.Path("hues.mul"), QString(), FileId::Hues, 0, 400000));

    QCOMPARE(patch.store.Patches[FileId::Hues].Count, 2);
    for (qint32 block : {0, 1}) {
        QByteArray converted;
        // The expected block is converted here from the same group of the file, so the test checks
        // that the import converts and picks the right group; the conversion itself is tested
        // above.
        QVERIFY(mHues::ToVerdataHues(file.mid(block * mHues::kGroupSize, mHues::kGroupSize), converted));
        QCOMPARE(Entry(patch.store, FileId::Hues, block).Size, mHues::kBlockSize);
        QCOMPARE(Entry(patch.store, FileId::Hues, block).Extra, -1);
        QCOMPARE(StoredBytes(patch.store, FileId::Hues, block), converted);
    }
}

QTEST_GUILESS_MAIN(TestMuls)
#include "test_muls.moc"
