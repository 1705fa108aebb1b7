#include "TestSupport.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "support/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

using namespace mPatch;

class BlockStoreTest : public QObject
{
    Q_OBJECT

  private slots:
    void freshStoreIsEmpty()
    {
        TestPatch patch;
        for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
            QCOMPARE(Patches[fileId].Count, 0);
            for (const BlockEntry& entry : Patches[fileId].Blocks)
                QCOMPARE(entry.Offset, -1);
            QCOMPARE(HasBlockTable(fileId), FileTypes[fileId].MaxBlock > 0);
        }
        QCOMPARE(PresentBlocks(), 0);
        QVERIFY(QFileInfo(DataFileName).isFile());
        QCOMPARE(QFileInfo(DataFileName).size(), 0);
    }

    void storeTableHasOneEntryPerBlockNumber()
    {
        TestPatch patch;
        qint64 entries = 0;
        for (const PatchBlocks& table : Patches)
            entries += qint64(table.Blocks.size());
        QCOMPARE(entries, 1148142);
    }

    void blockSlots_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<qint32>("block");
        QTest::addColumn<bool>("storable");
        QTest::newRow("map MaxBlock") << 0 << qint32(0x5FFFF) << true;
        QTest::newRow("map MaxBlock + 1") << 0 << qint32(0x60000) << false;
        QTest::newRow("art MaxBlock") << 4 << qint32(0x10000) << true;
        QTest::newRow("radarcol MaxBlock + 1") << 129 << qint32(65536) << false;
        QTest::newRow("negative block") << 4 << qint32(-1) << false;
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
        QCOMPARE(IsStorable(fileId, block), storable);
        bool threw = false;
        try {
            StoreBlock(fileId, block, 7, "abc", 3);
        } catch (const Failure&) {
            threw = true;
        }
        QCOMPARE(threw, !storable);
    }

    void blockWithoutDataIsPresentAndWritesNothing()
    {
        TestPatch patch;
        StoreBlock(4, 10, 0x1234, nullptr, 0);
        Recount();
        const BlockEntry& entry = Patches[4].Blocks[10];
        QCOMPARE(entry.Offset, 0);
        QCOMPARE(entry.Size, 0);
        QCOMPARE(entry.Extra, 0x1234);
        QCOMPARE(Patches[4].Count, 1);
        QByteArray buffer("untouched");
        QVERIFY(!ReadBlock(4, 10, buffer));
        QCOMPARE(buffer, QByteArray("untouched"));
        FlushStore();
        QCOMPARE(QFileInfo(DataFileName).size(), 0);
    }

    void storingAKeyTwiceKeepsTheLastAndBothCopies()
    {
        TestPatch patch;
        StoreBlock(8, 3, 1, "first", 5);
        StoreBlock(8, 3, 2, "second", 6);
        Recount();
        QCOMPARE(Patches[8].Count, 1);
        QByteArray buffer;
        QVERIFY(ReadBlock(8, 3, buffer));
        QCOMPARE(buffer, QByteArray("second"));
        QCOMPARE(Patches[8].Blocks[3].Extra, 2);
        FlushStore();
        QCOMPARE(QFileInfo(DataFileName).size(), 11);
    }

    void deleteThenStoreAgainComesBackAfterRecount()
    {
        TestPatch patch;
        StoreBlock(12, 1, 0, "a", 1);
        StoreBlock(12, 2, 0, "b", 1);
        Recount();
        DeleteBlock(12, 1);
        QCOMPARE(Patches[12].Count, 1);
        DeleteBlock(12, 1);
        QCOMPARE(Patches[12].Count, 1);
        StoreBlock(12, 1, 0, "c", 1);
        Recount();
        QCOMPARE(Patches[12].Count, 2);
    }

    void readsBackManyBlocksAcrossTheBuffer()
    {
        TestPatch patch;
        QByteArray big(int(DataFile::kBufferSize) + 17, 'x');
        big[5] = 'y';
        for (qint32 block = 0; block < 3000; ++block) {
            const QByteArray data = QByteArray::number(block).repeated(block % 50 + 1);
            StoreBlock(6, block, block, data.constData(), qint32(data.size()));
            if (block == 1500) StoreBlock(6, 148809, 0, big.constData(), qint32(big.size()));
        }
        QByteArray buffer;
        for (qint32 block = 2999; block >= 0; block -= 7) {
            QVERIFY(ReadBlock(6, block, buffer));
            QCOMPARE(buffer, QByteArray::number(block).repeated(block % 50 + 1));
        }
        QVERIFY(ReadBlock(6, 148809, buffer));
        QCOMPARE(buffer, big);
    }

    void dataFileNamesAreNewPerPatchAndDeletedOnRelease()
    {
        TestPatch patch;
        const QRegularExpression form(QStringLiteral("^[a-y]{8}\\.dat$"));
        const QString first = DataFileName;
        QVERIFY(form.match(QFileInfo(first).fileName()).hasMatch());
        ReleasePatch();
        QVERIFY(!QFileInfo::exists(first));
        InitPatch();
        QVERIFY(form.match(QFileInfo(DataFileName).fileName()).hasMatch());
        QVERIFY(DataFileName != first);
        QCOMPARE(QDir(DataFileFolder()).entryList(QDir::Files).size(), 1);
    }

    void fullDataFileRefusesAppends()
    {
        QTemporaryDir dir;
        DataFile file(10);
        QVERIFY(file.Create(dir.filePath(QStringLiteral("limit.dat"))));
        QCOMPARE(file.Put("0123456789", 10), 1);
        QCOMPARE(file.Put("a", 1), 11); // starts at byte 10: still allowed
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
        QCOMPARE(file.CommittedSize(), 0);
        QCOMPARE(file.Size(), 5);
        QByteArray out;
        file.Get(1, 5, out);
        QCOMPARE(out, QByteArray("first"));
        QCOMPARE(file.CommittedSize(), 5);

        const QByteArray big(int(DataFile::kBufferSize), 'b');
        QCOMPARE(file.Put("second", 6), 6);
        QCOMPARE(file.Put(big.constData(), qint32(big.size())), 12);
        QCOMPARE(file.CommittedSize(), file.Size());
        file.Get(6, 6, out);
        QCOMPARE(out, QByteArray("second"));
        file.Get(12, qint32(big.size()), out);
        QVERIFY(out == big);
        QCOMPARE(QFileInfo(name).size(), 11 + big.size());
    }

#ifdef Q_OS_UNIX
    // A disk that fills up under a load: the load fails through its own
    // failure path, and every entry left in the store has all of its bytes.
    void writeFailureIsLoggedAndStoresNothingFalse()
    {
        TestPatch patch;
        const qint64 limit = DataFile::kBufferSize + DataFile::kBufferSize / 2;
        const QByteArray block(4096, 'z');
        qint32 stored = 0;
        bool finished = true;
        {
            const FileSizeLimit full(limit);
            finished = FailurePath(QStringLiteral("test.Load"), [&] {
                for (; stored < 1000; ++stored)
                    StoreBlock(12, stored, stored, block.constData(), qint32(block.size()));
                FlushStore();
            });
        }

        QVERIFY(!finished);
        QVERIFY(stored < 1000);
        QVERIFY(patch.LogLines().last().contains(QStringLiteral("test.Load: cannot write the data file")));
        QVERIFY(Patches[12].Count > 0);
        QVERIFY(qint64(Patches[12].Count) * block.size() <= limit);
        QByteArray buffer;
        for (qint32 b = 0; b < 1000; ++b) {
            if (Patches[12].Blocks[b].Offset == -1) continue;
            QVERIFY(ReadBlock(12, b, buffer));
            QCOMPARE(buffer, block);
        }
        // The store goes on working once the disk has room again.
        StoreBlock(12, 5000, 0, "after", 5);
        QVERIFY(ReadBlock(12, 5000, buffer));
        QCOMPARE(buffer, QByteArray("after"));
    }
#endif

    void dataFileThatCannotBeCreatedIsToldOnceAndNothingCrashes()
    {
        TestPatch patch;
        ReleasePatch();
        SetDataFileFolder(patch.Path(QStringLiteral("no/such/folder")));
        patch.ui.messages.clear();
        InitPatch();
        QCOMPARE(patch.ui.messages.size(), 1);
        QVERIFY(patch.ui.messages.first().contains(QStringLiteral("cannot hold any blocks")));
        QVERIFY(!FailurePath(QStringLiteral("test.Load"), [] { StoreBlock(4, 1, 0, "abc", 3); }));
        QCOMPARE(Patches[4].Blocks[1].Offset, -1);
        StoreBlock(4, 2, 0, nullptr, 0);
        QCOMPARE(Patches[4].Blocks[2].Offset, 0);
    }
};

QTEST_GUILESS_MAIN(BlockStoreTest)
#include "test_blockstore.moc"
