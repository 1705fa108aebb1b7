/*
 * Checks the store that holds a patch: one table of entries per kind and one data file with the
 * bytes. Storing a block appends its bytes to a buffered file and puts their position into the
 * entry, and reading follows that position back. Positions start at 1, which leaves offset 0 for a
 * present block without data and -1 for an absent one. Counts are compared after Recount, after a
 * delete, or after a failure path has ended. Further tests cover replacing a whole patch, a full
 * or missing data file, and the signals that announce changes.
 */
#include "TestSupport.h"
#include "core/BlockCommands.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "support/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

// Entries of the kind's table, but the one of block stored, that are not
// the empty slot.
qint32 EntriesOtherThanEmpty(const Patch& patch, int fileId, qint32 stored)
{
    qint32 found = 0;
    const BlockTable& blocks = patch.Patches[size_t(fileId)].Blocks;
    // A kind whose table has not been made yet has no entries, so the result is 0.
    for (qint32 block = 0; block < qint32(blocks.size()); ++block) {
        const BlockEntry& entry = blocks[size_t(block)];
        // Size and extra are looked at too, because an entry can be absent by its offset and still
        // hold leftovers of an earlier patch. Passing -1 as stored exempts no entry.
        found += block != stored && (entry.IsPresent() || entry.Size != 0 || entry.Extra != 0);
    }
    return found;
}

class BlockStoreTest : public QObject
{
    Q_OBJECT

  private slots:
    void freshStoreIsEmpty()
    {
        TestPatch patch;
        for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
            QCOMPARE(patch.store.Patches[fileId].Count, 0);
            for (const BlockEntry& entry : patch.store.Patches[fileId].Blocks)
                QCOMPARE(entry.Offset, -1);
            // HasBlockTable tells whether the kind can have a table, which follows from its
            // MaxBlock. It is true for such a kind even while the table has not been made.
            QCOMPARE(patch.store.HasBlockTable(fileId), FileTypes[fileId].MaxBlock > 0);
        }
        QCOMPARE(patch.store.PresentBlocks(), 0);
        // The data file exists from the start and is empty, before any block is stored.
        QVERIFY(QFileInfo(patch.store.DataFileName).isFile());
        QCOMPARE(QFileInfo(patch.store.DataFileName).size(), 0);
    }

    // A kind's table comes with its first block; then it has an entry for
    // every block number. A new patch holds no table at all.
    void storeTableHasOneEntryPerBlockNumber()
    {
        TestPatch patch;
        // Adds up the sizes of the tables that exist at the moment, so it shows when they are
        // made.
        const auto entries = [&] {
            qint64 total = 0;
            for (const PatchBlocks& table : patch.store.Patches)
                total += qint64(table.Blocks.size());
            return total;
        };
        QCOMPARE(entries(), 0);
        // A block without data is enough to bring the table, and no byte is written for it.
        for (int fileId = 0; fileId < kFileIdCount; ++fileId)
            if (patch.store.HasBlockTable(fileId)) patch.store.StoreBlock(fileId, 0, 0, nullptr, 0);
        // The sum of MaxBlock + 1 over all kinds that have a table.
        QCOMPARE(entries(), 1299958);
        // Emptying the patch must drop the blocks just stored, one for each of those kinds.
        patch.store.CreatePatchStructures();
        QCOMPARE(patch.store.PresentBlocks(), 0);
    }

    // A table comes with its kind's first block and every other entry in
    // it is empty: in a new patch after one whose table was full, and in a
    // patch emptied and used again.
    void newTablesHoldOnlyTheirBlock()
    {
        TestPatch patch;
        const qint32 maxBlock = FileTypes[FileId::Map].MaxBlock;
        {
            // Fills a whole table with an extra that would be noticed, then lets that patch go at
            // the end of the scope. Memory used again for the next table must not bring 0x7777
            // back.
            Patch full(patch.DataFolder());
            QVERIFY(full.InitPatch());
            for (qint32 block = 0; block <= maxBlock; ++block)
                full.StoreBlock(FileId::Map, block, 0x7777, nullptr, 0);
        }
        const auto othersThanEmpty = [&](qint32 stored) {
            return EntriesOtherThanEmpty(patch.store, FileId::Map, stored);
        };
        patch.store.StoreBlock(FileId::Map, 5, 1, "a", 1);
        QCOMPARE(patch.store.Patches[FileId::Map].Blocks.size(), size_t(maxBlock) + 1);
        QCOMPARE(othersThanEmpty(5), 0);
        // After the new start the old block 5 must be gone; the check for block 7 below would
        // count it as one entry that is not empty.
        QVERIFY(patch.store.InitPatch());
        patch.store.StoreBlock(FileId::Map, 7, 0, nullptr, 0);
        QCOMPARE(othersThanEmpty(7), 0);
        patch.store.Recount();
        QCOMPARE(patch.store.Patches[FileId::Map].Count, 1);
    }

    // Tables made ready for many stores keep every entry as it was; a
    // stretch outside a table is passed over.
    void expectedStoresChangeNoEntry()
    {
        TestPatch patch;
        const qint32 mapMax = FileTypes[FileId::Map].MaxBlock;
        patch.store.StoreBlock(FileId::Map, 5, 1, "a", 1);
        patch.store.ExpectStores(FileId::Map, 0, mapMax, mapMax + 1);
        // More stores are announced than the 81920 entries Art has; this must do no harm either.
        patch.store.ExpectStores(FileId::Art, 0, FileTypes[FileId::Art].MaxBlock, 1 << 20);
        // This stretch begins one before the table and the next one ends one past it. Both are
        // passed over without a failure.
        patch.store.ExpectStores(FileId::Map, -1, mapMax, mapMax + 1);
        patch.store.ExpectStores(FileId::Map, 0, mapMax + 1, mapMax + 1);
        // Kind 1 has no table at all.
        patch.store.ExpectStores(1, 0, 100000, 100000);
        QCOMPARE(EntriesOtherThanEmpty(patch.store, FileId::Map, 5), 0);
        // No Art block was stored, so no entry is exempt from the check.
        QCOMPARE(EntriesOtherThanEmpty(patch.store, FileId::Art, -1), 0);
        // Block 5 was stored before the tables were made ready and must keep its size, its extra
        // and its data.
        const BlockEntry& kept = patch.store.Entry(FileId::Map, 5);
        QCOMPARE(kept.Size, 1);
        QCOMPARE(kept.Extra, 1);
        QVERIFY(kept.HasData());
        patch.store.Recount();
        QCOMPARE(patch.store.PresentBlocks(), 1);
    }

    void blockSlots_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<qint32>("block");
        QTest::addColumn<bool>("storable");
        // MaxBlock is the last valid number, not the number of blocks: 0x6FFFF can be stored and
        // 0x70000 cannot.
        QTest::newRow("map MaxBlock") << 0 << qint32(0x6FFFF) << true;
        QTest::newRow("map MaxBlock + 1") << 0 << qint32(0x70000) << false;
        QTest::newRow("art MaxBlock") << 4 << qint32(0x13FFF) << true;
        QTest::newRow("art MaxBlock + 1") << 4 << qint32(0x14000) << false;
        QTest::newRow("radarcol MaxBlock + 1") << 129 << qint32(65536) << false;
        QTest::newRow("negative block") << 4 << qint32(-1) << false;
        // An unused kind refuses even block 0.
        for (int unused : {1, 17, 33, 130, 255})
            QTest::newRow(qPrintable(QStringLiteral("unused FileID %1").arg(unused)))
                << unused << qint32(0) << false;
    }

    void blockSlots()
    {
        QFETCH(int, fileId);
        QFETCH(qint32, block);
        QFETCH(bool, storable);
        TestPatch patch;
        // IsStorable and StoreBlock must agree: the store throws a Failure exactly for those
        // blocks that IsStorable turns down, so a caller may ask first.
        QCOMPARE(patch.store.IsStorable(fileId, block), storable);
        bool threw = false;
        try {
            patch.store.StoreBlock(fileId, block, 7, "abc", 3);
        } catch (const Failure&) {
            threw = true;
        }
        QCOMPARE(threw, !storable);
    }

    void blockWithoutDataIsPresentAndWritesNothing()
    {
        TestPatch patch;
        patch.store.StoreBlock(4, 10, 0x1234, nullptr, 0);
        patch.store.Recount();
        const BlockEntry& entry = patch.store.Patches[4].Blocks[10];
        // Offset 0 marks a block that is present without data; an absent one has -1. Code that
        // tests for data must therefore not treat every offset other than -1 as a position in the
        // file.
        QCOMPARE(entry.Offset, 0);
        QCOMPARE(entry.Size, 0);
        QCOMPARE(entry.Extra, 0x1234);
        QCOMPARE(patch.store.Patches[4].Count, 1);
        QByteArray buffer("untouched");
        // ReadBlock returns false for such a block and leaves the caller's buffer as it was, so
        // the result has to be checked before the buffer is used.
        QVERIFY(!patch.store.ReadBlock(4, 10, buffer));
        QCOMPARE(buffer, QByteArray("untouched"));
        patch.store.FlushStore();
        QCOMPARE(QFileInfo(patch.store.DataFileName).size(), 0);
    }

    // The data file is only appended to. Storing a block again writes its new bytes at the end and
    // moves the entry there, while the old bytes stay in the file with nothing pointing at them.
    void storingAKeyTwiceKeepsTheLastAndBothCopies()
    {
        TestPatch patch;
        patch.store.StoreBlock(8, 3, 1, "first", 5);
        patch.store.StoreBlock(8, 3, 2, "second", 6);
        patch.store.Recount();
        QCOMPARE(patch.store.Patches[8].Count, 1);
        QByteArray buffer;
        QVERIFY(patch.store.ReadBlock(8, 3, buffer));
        QCOMPARE(buffer, QByteArray("second"));
        QCOMPARE(patch.store.Patches[8].Blocks[3].Extra, 2);
        // Stored bytes may still wait in the buffer, so the size on disk means something only
        // after a flush. Both copies make 5 + 6 = 11 bytes.
        patch.store.FlushStore();
        QCOMPARE(QFileInfo(patch.store.DataFileName).size(), 11);
    }

    void deleteThenStoreAgainComesBackAfterRecount()
    {
        TestPatch patch;
        patch.store.StoreBlock(12, 1, 0, "a", 1);
        patch.store.StoreBlock(12, 2, 0, "b", 1);
        patch.store.Recount();
        // A delete lowers the count at once, without a Recount.
        patch.store.DeleteBlock(12, 1);
        QCOMPARE(patch.store.Patches[12].Count, 1);
        // Deleting a block that is already absent must not lower the count a second time.
        patch.store.DeleteBlock(12, 1);
        QCOMPARE(patch.store.Patches[12].Count, 1);
        patch.store.StoreBlock(12, 1, 0, "c", 1);
        patch.store.Recount();
        QCOMPARE(patch.store.Patches[12].Count, 2);
    }

    // Counts follow every kind of change: single stores over present and
    // empty slots, a run over both, deletes, and emptying the patch.
    void countsFollowRunsOverPresentBlocks()
    {
        TestPatch patch;
        patch.store.StoreBlock(FileId::Map, 5, 0, "m", 1);
        patch.store.StoreBlock(FileId::Map, 7, 0, nullptr, 0);
        const QByteArray run(10 * 196, 'r');
        // The piece only points at the bytes of run, so the array has to live until they are
        // appended.
        const BufferedWriter::Piece piece{run.constData(), run.size()};
        const qint32 offset = patch.store.AppendPiecesToDataFile(&piece, 1, run.size());
        // Ten blocks of 196 bytes from block 3 on, so 3 to 12, with their bytes one after another
        // from offset. Blocks 5 and 7 were present before and must not count twice.
        patch.store.StoreRun(FileId::Map, 3, 196, 10, 0, offset);
        patch.store.DeleteBlock(FileId::Map, 12);
        patch.store.Recount();
        // Blocks 3 to 12 without the deleted 12 leave nine.
        QCOMPARE(patch.store.Patches[FileId::Map].Count, 9);
        QCOMPARE(patch.store.PresentBlocks(), 9);
        // Nothing of the old counts may survive the emptying, so the single block stored next
        // gives a count of 1.
        patch.store.CreatePatchStructures();
        patch.store.StoreBlock(FileId::Map, 1, 0, "n", 1);
        patch.store.Recount();
        QCOMPARE(patch.store.Patches[FileId::Map].Count, 1);
    }

    void readsBackManyBlocksAcrossTheBuffer()
    {
        TestPatch patch;
        // Larger than the whole write buffer, so this block cannot be gathered in it.
        QByteArray big(int(DataFile::kBufferSize) + 17, 'x');
        // One different byte near the start shows a read that begins at the wrong place, which a
        // block of equal bytes would hide.
        big[5] = 'y';
        for (qint32 block = 0; block < 3000; ++block) {
            // Length and content both depend on the number: block 57 is "57" repeated 57 % 50 + 1
            // = 8 times. A read from a neighbour's place would not match.
            const QByteArray data = QByteArray::number(block).repeated(block % 50 + 1);
            patch.store.StoreBlock(6, block, block, data.constData(), qint32(data.size()));
            // The large block comes between small ones, so blocks stored before and after it must
            // both keep the right positions.
            if (block == 1500) patch.store.StoreBlock(6, 148809, 0, big.constData(), qint32(big.size()));
        }
        QByteArray buffer;
        // Reads from the last block backwards in steps of 7, so the order differs from that of
        // writing.
        for (qint32 block = 2999; block >= 0; block -= 7) {
            QVERIFY(patch.store.ReadBlock(6, block, buffer));
            QCOMPARE(buffer, QByteArray::number(block).repeated(block % 50 + 1));
        }
        QVERIFY(patch.store.ReadBlock(6, 148809, buffer));
        QCOMPARE(buffer, big);
    }

    void dataFileNamesAreNewPerPatchAndDeletedOnRelease()
    {
        TestPatch patch;
        // Eight letters from a to y and the ending .dat.
        const QRegularExpression form(QStringLiteral("^[a-y]{8}\\.dat$"));
        const QString first = patch.store.DataFileName;
        QVERIFY(form.match(QFileInfo(first).fileName()).hasMatch());
        // Releasing the patch removes its file from disk; the next InitPatch makes one under a new
        // name.
        patch.store.ReleasePatch();
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(bool(patch.store.InitPatch()));
        QVERIFY(form.match(QFileInfo(patch.store.DataFileName).fileName()).hasMatch());
        QVERIFY(patch.store.DataFileName != first);
        // Only the current file is left in the folder, so the first patch leaves nothing behind.
        QCOMPARE(QDir(patch.DataFolder()).entryList(QDir::Files).size(), 1);
    }

    // Each patch makes its data file in the folder it was given, the
    // system's temporary folder without one; two patches live side by side.
    void dataFileLiesInThePatchsFolder()
    {
        TestPatch patch;
        // Declared before the patch that uses it, so the folder is removed only after that patch
        // has been destroyed.
        QTemporaryDir elsewhere;
        Patch other(elsewhere.path());
        QVERIFY(bool(other.InitPatch()));
        Patch inTemp;
        QVERIFY(bool(inTemp.InitPatch()));
        const QList<QPair<const Patch*, QString>> patches{
            {&patch.store, patch.DataFolder()}, {&other, elsewhere.path()}, {&inTemp, QDir::tempPath()}};
        for (const auto& [owner, folder] : patches) {
            QVERIFY(QFileInfo(owner->DataFileName).isFile());
            // Both sides are made absolute, so the same folder written in two ways still compares
            // equal.
            QCOMPARE(QFileInfo(owner->DataFileName).absolutePath(), QFileInfo(folder).absoluteFilePath());
        }
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files),
                 QStringList{QFileInfo(other.DataFileName).fileName()});
        QCOMPARE(QDir(patch.DataFolder()).entryList(QDir::Files).size(), 1);

        // A block stored in one patch must not appear in another, and releasing one must leave the
        // other's file alone.
        other.StoreBlock(4, 1, 0, "other", 5);
        QCOMPARE(patch.store.PresentBlocks(), 0);
        QByteArray buffer;
        QVERIFY(other.ReadBlock(4, 1, buffer));
        QCOMPARE(buffer, QByteArray("other"));
        const QString otherFile = other.DataFileName;
        other.ReleasePatch();
        QVERIFY(!QFileInfo::exists(otherFile));
        QVERIFY(QFileInfo(patch.store.DataFileName).isFile());
    }

    // A patch starts from the kind table, whatever the one before held, and
    // takes over a patch loaded beside it as a whole; both say reset once.
    void initPatchAndAdoptReplaceThePatchAsAWhole()
    {
        TestPatch patch;
        // Blocks, flags and radar colours are all changed first, so each can show that the new
        // start resets it.
        patch.store.StoreBlock(FileId::Art, 1, 0, "old", 3);
        patch.store.InVerdata.fill(7);
        patch.store.RadarColors.fill(0x00FFFFFF);
        // The spy starts after these changes, so it counts only the signals of InitPatch and
        // Adopt.
        QSignalSpy reset(&patch.store, &Patch::reset);
        QVERIFY(bool(patch.store.InitPatch()));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(patch.store.PresentBlocks(), 0);
        // The flags go back to the defaults of the kind table, not to zero.
        for (int fileId = 0; fileId < kFileIdCount; ++fileId)
            QCOMPARE(patch.store.InVerdata[fileId], FileTypes[fileId].InVerdata);
        QVERIFY(std::all_of(patch.store.RadarColors.begin(), patch.store.RadarColors.end(),
                            [](quint32 color) { return color == 0; }));

        Patch loaded(patch.DataFolder());
        QVERIFY(bool(loaded.InitPatch()));
        loaded.StoreBlock(FileId::Gumps, 3, 9, "loaded", 6);
        loaded.Recount();
        loaded.InVerdata[FileId::Gumps] = 0;
        loaded.RadarColors[5] = 0x00123456;
        const QString previousFile = patch.store.DataFileName;
        const QString loadedFile = loaded.DataFileName;
        // Adopt takes over the loaded patch's data file under its own name instead of copying the
        // blocks. The file held until now is deleted.
        patch.store.Adopt(loaded);
        // One signal from InitPatch and one from Adopt.
        QCOMPARE(reset.size(), 2);
        QVERIFY(!QFileInfo::exists(previousFile));
        QCOMPARE(patch.store.DataFileName, loadedFile);
        QByteArray buffer;
        QVERIFY(patch.store.ReadBlock(FileId::Gumps, 3, buffer));
        QCOMPARE(buffer, QByteArray("loaded"));
        QCOMPARE(patch.store.Patches[FileId::Gumps].Count, 1);
        QCOMPARE(patch.store.InVerdata[FileId::Gumps], 0);
        QCOMPARE(patch.store.RadarColors[5], 0x00123456u);
        // The patch that was taken over is left empty and without a data file. It no longer owns
        // the file, so its end cannot delete it.
        QCOMPARE(loaded.PresentBlocks(), 0);
        QVERIFY(!loaded.DataFileHandle);
    }

    void fullDataFileRefusesAppends()
    {
        QTemporaryDir dir;
        // The argument is the highest byte, counted from 0, at which a block may start.
        DataFile file(10);
        QVERIFY(file.Create(dir.filePath(QStringLiteral("limit.dat"))));
        QCOMPARE(file.Put("0123456789", 10), 1);
        QCOMPARE(file.Put("a", 1), 11); // starts at byte 10: still allowed
        // The next block would start at byte 11. It is refused with a Failure, and the size stays
        // at 11.
        QVERIFY_THROWS_EXCEPTION(Failure, file.Put("b", 1));
        QCOMPARE(file.Size(), 11);
    }

    // A block still in the buffer goes to disk before it is read, and the
    // committed size counts only what is there; a block as large as the
    // buffer goes straight through.
    void dataFileWritesBufferedBytesBeforeReadingThem()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("buffered.dat"));
        DataFile file;
        QVERIFY(file.Create(name));
        QCOMPARE(file.Put("first", 5), 1);
        // The five bytes are still in the buffer: Size counts them, CommittedSize does not.
        QCOMPARE(file.CommittedSize(), 0);
        QCOMPARE(file.Size(), 5);
        QByteArray out;
        // Reading is what sends the buffered bytes to disk here, as the committed size shows
        // afterwards.
        file.Get(1, 5, out);
        QCOMPARE(out, QByteArray("first"));
        QCOMPARE(file.CommittedSize(), 5);

        const QByteArray big(int(DataFile::kBufferSize), 'b');
        QCOMPARE(file.Put("second", 6), 6);
        // The six bytes waiting in the buffer have to reach the file before the large block, or
        // the positions already given out would be wrong: 5 + 6 bytes come first, so it begins at
        // 12.
        QCOMPARE(file.Put(big.constData(), qint32(big.size())), 12);
        // Nothing is left in the buffer after the large block.
        QCOMPARE(file.CommittedSize(), file.Size());
        file.Get(6, 6, out);
        QCOMPARE(out, QByteArray("second"));
        file.Get(12, qint32(big.size()), out);
        QVERIFY(out == big);
        QCOMPARE(QFileInfo(name).size(), 11 + big.size());
    }

    // Where a block ends counts, not only where it starts: a patch saved
    // with a block past the last position could not be opened again. The
    // file below holds at most 11 bytes.
    void blockMustEndWithinTheLastPosition_data()
    {
        QTest::addColumn<qint32>("before"); // bytes the file already holds
        QTest::addColumn<qint32>("size");
        QTest::addColumn<bool>("fits");
        QTest::newRow("fills the file") << 0 << 11 << true;
        QTest::newRow("one byte too many") << 0 << 12 << false;
        QTest::newRow("ends on the last byte") << 5 << 6 << true;
        QTest::newRow("starts inside, ends beyond") << 5 << 7 << false;
        // 5 bytes plus the largest qint32 do not fit into 32 bits; the block must be refused all
        // the same.
        QTest::newRow("far beyond") << 5 << std::numeric_limits<qint32>::max() << false;
    }

    void blockMustEndWithinTheLastPosition()
    {
        QFETCH(qint32, before);
        QFETCH(qint32, size);
        QFETCH(bool, fits);
        QTemporaryDir dir;
        DataFile file(10);
        QVERIFY(file.Create(dir.filePath(QStringLiteral("limit.dat"))));
        // The first row that needs an empty file skips this Put; otherwise the filler starts at
        // position 1.
        if (before > 0) QCOMPARE(file.Put(QByteArray(before, 'a').constData(), before), 1);
        // The block beyond any file is refused before a byte of it is read.
        const QByteArray block = size < 100 ? QByteArray(size, 'b') : QByteArray();
        if (!fits) {
            // For the huge size there is no such block, so a null pointer goes in with it; this
            // works only because the size is checked before the bytes are touched.
            QVERIFY_THROWS_EXCEPTION(Failure, file.Put(block.isEmpty() ? nullptr : block.constData(), size));
            // A refused block leaves the size as it was, so the file can still be used.
            QCOMPARE(file.Size(), qint64(before));
            return;
        }
        // Positions count from 1, so after 5 bytes the block begins at 6, and its 6 bytes end
        // exactly at 11.
        QCOMPARE(file.Put(block.constData(), size), before + 1);
        QCOMPARE(file.Size(), qint64(before) + size);
    }

#ifdef Q_OS_UNIX
    // A write that the disk stops part-way tells the system's reason.
    void writeStoppedPartWayTellsTheReason()
    {
        QTemporaryDir dir;
        DataFile file;
        QVERIFY(file.Create(dir.filePath(QStringLiteral("short.dat"))));
        const QByteArray block(int(DataFile::kBufferSize) * 2, 'x'); // written through at once
        QString reason;
        {
            // Holds until the end of this scope. The file may take one buffer's worth of bytes,
            // while the block has two.
            const FileSizeLimit full(DataFile::kBufferSize);
            try {
                file.Put(block.constData(), qint32(block.size()));
            } catch (const Failure& failure) {
                reason = failure.Description();
            }
        }
        // The system's own text for the error must end the message, so the error number has to be
        // kept until the message is made.
        QVERIFY2(reason.endsWith(QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(reason));
        // The part that did reach the disk is taken back: the block neither counts as committed
        // nor leaves bytes in the file.
        QCOMPARE(file.CommittedSize(), 0);
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("short.dat"))).size(), 0);
    }

    // A disk that fills up under a load: the load fails through its own
    // failure path, and every entry left in the store has all of its bytes.
    void writeFailureIsLoggedAndStoresNothingFalse()
    {
        TestPatch patch;
        // One and a half buffers: the first full buffer can go out, and a later one is stopped by
        // the limit.
        const qint64 limit = DataFile::kBufferSize + DataFile::kBufferSize / 2;
        const QByteArray block(4096, 'z');
        qint32 stored = 0;
        bool finished = true;
        {
            const FileSizeLimit full(limit);
            // FailurePath turns the Failure into a status and a log line, so the test goes on. The
            // counter lies outside and keeps the number of the store that failed.
            finished = bool(FailurePath(QStringLiteral("test.Load"), [&] {
                for (; stored < 1000; ++stored)
                    patch.store.StoreBlock(12, stored, stored, block.constData(), qint32(block.size()));
                patch.store.FlushStore();
            }));
        }

        QVERIFY(!finished);
        // The loop itself was cut short, so the failure came from a store and not from the final
        // flush.
        QVERIFY(stored < 1000);
        QVERIFY(patch.LogLines().last().contains(QStringLiteral("test.Load: cannot write the data file")));
        QVERIFY(patch.store.Patches[12].Count > 0);
        // Blocks that had been taken into the buffer but never reached the disk may not stay in
        // the table. Their entries would point past the end of the file.
        QVERIFY(qint64(patch.store.Patches[12].Count) * block.size() <= limit);
        QByteArray buffer;
        qint32 left = 0;
        for (qint32 b = 0; b < 1000; ++b) {
            // Skips the slots that are empty; each entry that is left must give back its full 4096
            // bytes.
            if (patch.store.Patches[12].Blocks[b].Offset == -1) continue;
            ++left;
            QVERIFY(patch.store.ReadBlock(12, b, buffer));
            QCOMPARE(buffer, block);
        }
        // The test calls no Recount, so the count must already be right when the failure path has
        // ended.
        QCOMPARE(patch.store.Patches[12].Count, left);
        // The store goes on working once the disk has room again.
        patch.store.StoreBlock(12, 5000, 0, "after", 5);
        QVERIFY(patch.store.ReadBlock(12, 5000, buffer));
        QCOMPARE(buffer, QByteArray("after"));
    }
#endif

    // The failure is logged once and handed to the caller, who tells the
    // user; the library shows nothing itself.
    void dataFileThatCannotBeCreatedIsToldOnceAndNothingCrashes()
    {
        TestPatch patch;
        // The folder does not exist, so the data file cannot be created in it.
        Patch broken(patch.Path(QStringLiteral("no/such/folder")));
        const Status status = broken.InitPatch();
        QVERIFY(!status);
        QCOMPARE(status.operation, QStringLiteral("mPatch.InitPatch"));
        QVERIFY(status.reason.contains(QStringLiteral("cannot hold any blocks")));
        // The status says that the log line has been written, which keeps the caller from logging
        // the failure again.
        QVERIFY(status.logged);
        QCOMPARE(patch.LogLines().size(), 1);
        QVERIFY(patch.LogLines().first().contains(QStringLiteral("mPatch.InitPatch: cannot create ")));
        QVERIFY(patch.ui.messages.isEmpty());
        // Storing bytes needs the data file and fails, and the failed store must leave its slot
        // empty.
        QVERIFY(!FailurePath(QStringLiteral("test.Load"), [&] { broken.StoreBlock(4, 1, 0, "abc", 3); }));
        QCOMPARE(broken.Patches[4].Blocks[1].Offset, -1);
        // A block without data needs no file, so it can be stored even in this patch.
        broken.StoreBlock(4, 2, 0, nullptr, 0);
        QCOMPARE(broken.Patches[4].Blocks[2].Offset, 0);
    }

    // A bulk change names each kind it changed once, when it ends, and no
    // other kind: a load of two kinds, then a delete through the block
    // commands.
    void changesAreAnnouncedOncePerChangedKind()
    {
        TestPatch patch;
        // A second patch supplies the file to load, so the signals of the patch under test come
        // from the load alone.
        Patch source(patch.DataFolder());
        QVERIFY(bool(source.InitPatch()));
        for (qint32 block = 0; block < 5; ++block)
            source.StoreBlock(FileId::Art, block, 0, "art", 3);
        source.StoreBlock(FileId::Gumps, 9, 0, "gump", 4);
        QVERIFY(bool(mPatch::SaveMUO(source, patch.Path(QStringLiteral("two-kinds.muo")))));
        // Sound is present before the load and is not in the file, so it may be neither named nor
        // lost.
        patch.store.StoreBlock(FileId::Sound, 1, 0, "sound", 5);
        patch.store.Recount();

        QSignalSpy changed(&patch.store, &Patch::kindChanged);
        QSignalSpy reset(&patch.store, &Patch::reset);
        // Gives the kinds named since the last call and clears the spy, so each check sees only
        // the signals of the step before it.
        auto named = [&changed] {
            QList<int> fileIds;
            for (const QList<QVariant>& emitted : changed)
                fileIds << emitted.at(0).toInt();
            changed.clear();
            return fileIds;
        };
        QVERIFY(bool(
            mPatch::LoadMUO(patch.store, patch.Path(QStringLiteral("two-kinds.muo")), 0, 255, 0, 400000)));
        // Five Art blocks bring one signal, not five.
        QCOMPARE(named(), (QList<int>{FileId::Art, FileId::Gumps}));

        // Of the blocks 0 to 4 the two ranges take 0, 1, 3 and 4. Block 2 stays, and the numbers
        // up to 100 that are absent do not count as done.
        const mBlocks::Outcome deleted = mBlocks::DeleteBlocks(patch.store, FileId::Art, {{0, 1}, {3, 100}});
        QVERIFY(deleted.status.ok);
        QCOMPARE(deleted.done, 4);
        QCOMPARE(named(), QList<int>{FileId::Art});

        // The only gump is block 9, just past this range. Nothing is deleted, so nothing may be
        // announced.
        QCOMPARE(mBlocks::DeleteBlocks(patch.store, FileId::Gumps, {{0, 8}}).done, 0);
        QCOMPARE(named(), QList<int>());
        // A load into a patch adds to it and reports the kinds; it does not replace the patch as a
        // whole, so there is no reset.
        QCOMPARE(reset.size(), 0);
        QCOMPARE(patch.store.Patches[FileId::Art].Count, 1);
        QCOMPARE(patch.store.Patches[FileId::Sound].Count, 1);
    }
};

QTEST_GUILESS_MAIN(BlockStoreTest)
#include "test_blockstore.moc"
