#include "TestSupport.h"
#include "core/BlockCommands.h"
#include "core/BlockStore.h"
#include "core/Patch.h"

#include <QDir>
#include <QtTest>

using namespace mBlocks;

class BlockCommandsTest : public QObject
{
    Q_OBJECT

  private slots:
    void datFileNames_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<qint32>("block");
        QTest::addColumn<QString>("name");
        QTest::newRow("gump 500") << 12 << qint32(500) << "C_1F4.dat";
        QTest::newRow("light 0") << 128 << qint32(0) << "80_0.dat";
        QTest::newRow("map MaxBlock") << 0 << qint32(0x5FFFF) << "0_5FFFF.dat";
    }

    void datFileNames()
    {
        QFETCH(int, fileId);
        QFETCH(qint32, block);
        QFETCH(QString, name);
        QCOMPARE(DatFileName(fileId, block), name);
    }

    void exportWritesExactlyTheBlockBytes()
    {
        TestPatch patch;
        patch.store.StoreBlock(12, 500, 7, "gump", 4);
        patch.store.StoreBlock(12, 501, 7, nullptr, -1);
        QDir().mkpath(ExportFolder());
        patch.WriteFile(QStringLiteral("export/C_1F4.dat"), QByteArray(100, 'x'));
        const Outcome outcome = ExportDat(patch.store, 12, {{0, 65535}}, ExportFolder());
        QVERIFY(outcome.status.ok);
        QCOMPARE(outcome.done, 1);
        QCOMPARE(patch.ReadFile(QStringLiteral("export/C_1F4.dat")), QByteArray("gump"));
        QVERIFY(!QFile::exists(patch.Path(QStringLiteral("export/C_1F5.dat"))));
        QVERIFY(QDir(ImportFolder()).exists());
    }

    void importReplacesOnlyPresentBlocks()
    {
        TestPatch patch;
        patch.store.StoreBlock(4, 1, 0x55, "old1", 4);
        patch.store.StoreBlock(4, 2, 0x55, "old2", 4);
        patch.store.StoreBlock(4, 3, 0x55, "old3", 4);
        patch.store.Recount();
        QDir().mkpath(ImportFolder());
        patch.WriteFile(QStringLiteral("import/4_1.dat"), "new bytes");
        patch.WriteFile(QStringLiteral("import/4_2.dat"), QByteArray());
        patch.WriteFile(QStringLiteral("import/4_9.dat"), "not in the patch");
        const Outcome outcome = ImportDat(patch.store, 4, {{0, 100}}, ImportFolder());
        QVERIFY(outcome.status.ok);
        QCOMPARE(outcome.done, 2);
        QByteArray data;
        QVERIFY(patch.store.ReadBlock(4, 1, data));
        QCOMPARE(data, QByteArray("new bytes"));
        QCOMPARE(patch.store.Patches[4].Blocks[1].Extra, -1);
        QCOMPARE(patch.store.Patches[4].Blocks[2].Offset, -1);
        QVERIFY(patch.store.ReadBlock(4, 3, data));
        QCOMPARE(data, QByteArray("old3"));
        QCOMPARE(patch.store.Patches[4].Blocks[9].Offset, -1);
        QCOMPARE(patch.store.Patches[4].Count, 2);
    }

    void deleteTakesARange()
    {
        TestPatch patch;
        for (qint32 block = 0; block < 10; ++block)
            patch.store.StoreBlock(8, block, 0, "s", 1);
        patch.store.Recount();
        QCOMPARE(DeleteBlocks(patch.store, 8, {{2, 4}}).done, 3);
        QCOMPARE(patch.store.Patches[8].Count, 7);
        QCOMPARE(patch.store.Patches[8].Blocks[3].Offset, -1);
        const Outcome refused = DeleteBlocks(patch.store, 33, {{0, 1}});
        QVERIFY(!refused.status.ok);
        QVERIFY(refused.status.logged);
        QCOMPARE(refused.status.operation, QStringLiteral("mMenu.ListView_Delete"));
        QVERIFY(patch.LogLines().last().contains(QStringLiteral("mMenu.ListView_Delete: ")));
    }
};

QTEST_GUILESS_MAIN(BlockCommandsTest)
#include "test_blockcommands.moc"
