// What the game's files in a client folder hold per kind, counted in the
// file the clients read: a container before the MUL with its index.
#include "ContainerEncoder.h"
#include "TestSupport.h"
#include "core/FileTypes.h"
#include "gamefiles/mGameBlocks.h"
#include "gamefiles/mGameFolder.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

namespace
{

using ContainerEncoder::Entry;

// Entries of the kind's container named for the ids, each of size bytes.
QByteArray ContainerOf(int fileId, const QList<qint32>& ids, qsizetype size)
{
    // An entry's name comes from the kind and the id alone, so ids left out of the list leave gaps
    // in the container. The bytes are only filler: the rows that use this helper count by the
    // names, not by the content.
    std::vector<Entry> entries;
    for (qint32 id : ids)
        entries.push_back({mGameFolder::EntryName(fileId, id), QByteArray(size, 'd')});
    return ContainerEncoder::Container(entries);
}

} // namespace

class TestGameBlocks : public QObject
{
    Q_OBJECT

  private slots:
    void countsInTheFileTheClientsRead_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("blocks"); // -1: not counted
        QTest::addColumn<QString>("what");  // or why not

        // The count is the highest id plus one, so the ids 0, 1 and 4 make 5 blocks although 2 and
        // 3 have no entry. The artidx.mul beside the container holds 2 records, so a result of 2
        // would mean that the index was counted instead.
        QTest::newRow("art container before artidx.mul")
            << int(FileId::Art) << "artLegacyMUL.uop" << ContainerOf(FileId::Art, {0, 1, 4}, 3) << qint64(5)
            << "5 blocks of artLegacyMUL.uop";
        QTest::newRow("gump container")
            << int(FileId::Gumps) << "gumpartLegacyMUL.uop" << ContainerOf(FileId::Gumps, {7}, 12)
            << qint64(8) << "8 blocks of gumpartLegacyMUL.uop";
        // A full entry holds 4096 blocks of 196 bytes and the last one may hold fewer, so this
        // makes 4096 + 10 = 4106. Taking both entries as full would give 8192.
        QTest::newRow("map container, 4096 blocks an entry")
            << int(FileId::Map) << "map0LegacyMUL.uop"
            << ContainerEncoder::Container(
                   {{mGameFolder::EntryName(FileId::Map, 0), QByteArray(4096 * 196, 'm')},
                    {mGameFolder::EntryName(FileId::Map, 1), QByteArray(10 * 196, 'm')}})
            << qint64(4096 + 10) << "4106 blocks of map0LegacyMUL.uop";
        // The length is given because the text has a zero byte in it, at which a plain C string
        // would end after three bytes.
        QTest::newRow("damaged container")
            << int(FileId::Art) << "artLegacyMUL.uop" << QByteArray("MYP\0 too short", 14) << qint64(-1)
            << "artLegacyMUL.uop cannot be read (";
        // These 587 bytes are one short of a third block, and only whole blocks count.
        QTest::newRow("map0.mul") << int(FileId::Map) << "map0.mul" << QByteArray(2 * 196 + 195, '\0')
                                  << qint64(2) << "2 blocks of map0.mul";
        // In this layout 512 land groups of 964 bytes come before static groups of 1316 bytes, and
        // both parts go into the one count.
        QTest::newRow("newer tiledata layout")
            << int(FileId::Tiledata) << "tiledata.mul" << QByteArray(512 * 964 + 3 * 1316, '\0')
            << qint64(512 + 3) << "515 groups of tiledata.mul";
        // Two index records alone give no count. The kind is then named in the list of those
        // without a file, where Gumps follows it.
        QTest::newRow("an index without its MUL")
            << int(FileId::Texmaps) << "texidx.mul" << QByteArray(24, '\0') << qint64(-1) << "Texmaps, Gumps";
    }

    void countsInTheFileTheClientsRead()
    {
        QFETCH(int, fileId);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, blocks);
        QFETCH(QString, what);
        TestPatch patch;
        // Art has a file in each row, which is why it is missing from the line of lacking kinds
        // unless its own container is damaged.
        patch.WriteFile("art.mul", {});
        patch.WriteFile("artidx.mul", QByteArray(2 * 12, '\0'));
        patch.WriteFile(file, bytes);

        const mGameBlocks::GameBlocks game = mGameBlocks::Read(patch.Folder());
        const mGameBlocks::KindBlocks* kind = game.Of(fileId);
        const QString kindName = FileTypes[size_t(fileId)].Name;
        // Every other kind but Art lacks its file, in one line first.
        const QString lacking = QDir::toNativeSeparators(patch.Folder()) + " has no file of ";
        // value(0) gives an empty string for an empty list, so a missing line fails the check
        // instead of reading past the list.
        QVERIFY(game.notChecked.value(0).startsWith(lacking));
        // The word bounds and the capital keep a file name such as artLegacyMUL.uop from passing
        // for the kind Art.
        const QStringList notes = game.notChecked.filter(QRegularExpression("\\b" + kindName + "\\b"));
        if (blocks < 0) {
            QVERIFY(!kind);
            QCOMPARE(notes.size(), 1);
            QVERIFY2(notes[0].contains(what), qPrintable(notes[0]));
            // A kind that could not be counted refuses no block number, however large.
            QVERIFY(game.Takes(fileId, 1000000));
            return;
        }
        QVERIFY(notes.isEmpty());
        QVERIFY(kind);
        QCOMPARE(kind->blocks, blocks);
        QCOMPARE(kind->what, what);
        // Block numbers start at 0, so the count itself is the first number refused.
        QVERIFY(game.Takes(fileId, blocks - 1));
        QVERIFY(!game.Takes(fileId, blocks));
    }
};

QTEST_GUILESS_MAIN(TestGameBlocks)
#include "test_gameblocks.moc"
