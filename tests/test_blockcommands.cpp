/*
 * Checks the commands that export, import, edit and delete blocks, the file names they use, and
 * the undo of such changes. Each test that needs a patch builds its own TestPatch and stores
 * blocks straight into its store. It then calls the command and compares entries, counts and files
 * with what should be left. Undo is tested by comparing whole states: one taken before the change,
 * one after it, and one after each step back and forth.
 */
#include "TestSupport.h"
#include "core/BlockCommands.h"
#include "core/BlockExtras.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "core/PatchSnapshot.h"

#include <QDir>
#include <QtTest>
#include <functional>

using namespace mBlocks;

namespace
{

// Every entry of the kinds the tests use, the counts and the flags: what
// undo must give back exactly.
struct State {
    // One list for each kind, with four numbers per present block in a row: block, size, extra and
    // offset.
    std::vector<std::vector<qint32>> entries;
    std::vector<qint32> counts;
    qint64 present;
    std::array<quint8, kFileIdCount> flags;

    bool operator==(const State& other) const
    {
        return entries == other.entries && counts == other.counts && present == other.present &&
               flags == other.flags;
    }
};

// Reads the state through the patch's own walk over present blocks, so a block that is gone simply
// leaves no numbers. The offset is part of the state, so undo must point an entry back at the
// bytes it had, not at a fresh copy elsewhere in the data file.
State StateOf(const Patch& patch)
{
    // The two lists start empty and are filled per kind below; the total and the flags cover every
    // kind, also those the loop leaves out.
    State state{{}, {}, patch.PresentBlocks(), patch.InVerdata};
    for (int fileId : {FileId::Art, FileId::Sound, FileId::Gumps, FileId::Light}) {
        std::vector<qint32> fields;
        patch.ForEachPresent(fileId, 0, INT32_MAX, [&](qint32 block, const BlockEntry& entry) {
            fields.insert(fields.end(), {block, entry.Size, entry.Extra, entry.Offset});
        });
        state.entries.push_back(fields);
        state.counts.push_back(patch.Patches[size_t(fileId)].Count);
    }
    return state;
}

using Change = std::function<void(Patch&, const QString& importFolder)>;

} // namespace

// Lets a Change travel through the data columns of addColumn and QFETCH. The macro specialises a
// Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class BlockCommandsTest : public QObject
{
    Q_OBJECT

  private slots:
    // A name is the kind, an underscore and the block, both in upper-case hexadecimal without
    // padding: kind 12 is C and block 500 is 1F4, which gives C_1F4.dat.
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

    void blockOfFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint32>("block"); // -1: none
        QTest::newRow("the export's own name") << "C_1F4.png" << qint32(0x1F4);
        QTest::newRow("lower case") << "c_1f4.png" << qint32(0x1F4);
        QTest::newRow("the number alone") << "1F4.png" << qint32(0x1F4);
        QTest::newRow("after 0x") << "0x1F4.PNG" << qint32(0x1F4);
        QTest::newRow("in a folder") << "pics/0.png" << qint32(0);
        // The prefix must be that of the kind asked for: gumps are C, so a name that starts with 4
        // gives no block even though 1F4 is a valid number.
        QTest::newRow("another kind's name") << "4_1F4.png" << qint32(-1);
        QTest::newRow("a word") << "notes.png" << qint32(-1);
        QTest::newRow("a sign") << "-1.png" << qint32(-1);
        // 7FFFFFFF still fits a qint32, so reading the number succeeds and only the check against
        // the kind's last block refuses it.
        QTest::newRow("past the kind's blocks") << "7FFFFFFF.png" << qint32(-1);
    }

    void blockOfFileName()
    {
        QFETCH(QString, name);
        QFETCH(qint32, block);
        QCOMPARE(BlockOfFileName(FileId::Gumps, name).value_or(-1), block);
    }

    void exportWritesExactlyTheBlockBytes()
    {
        TestPatch patch;
        patch.store.StoreBlock(12, 500, 7, "gump", 4);
        // Block 501 lies in the exported range but has no bytes, so it must neither be counted nor
        // leave a C_1F5.dat.
        patch.store.StoreBlock(12, 501, 7, nullptr, -1);
        QDir().mkpath(ExportFolder());
        // A longer file already has the block's name. The export must cut it down to the four
        // bytes of "gump"; writing over its start alone would leave 96 x's behind.
        patch.WriteFile(QStringLiteral("export/C_1F4.dat"), QByteArray(100, 'x'));
        const Outcome outcome = ExportDat(patch.store, 12, {{0, 65535}}, ExportFolder());
        QVERIFY(outcome.status.ok);
        QCOMPARE(outcome.done, 1);
        QCOMPARE(patch.ReadFile(QStringLiteral("export/C_1F4.dat")), QByteArray("gump"));
        QVERIFY(!QFile::exists(patch.Path(QStringLiteral("export/C_1F5.dat"))));
        // The test makes only the export folder, yet the import folder must be there afterwards.
        QVERIFY(QDir(ImportFolder()).exists());
    }

    // Four cases in one import: block 1 has a file and gets its bytes, block 2 has an empty file
    // and is removed, block 3 has no file and stays, and block 9 has a file but is not in the
    // patch, so it stays absent.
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
        // Both the replaced and the emptied block count as done, while the count of present blocks
        // below drops only from 3 to 2.
        QCOMPARE(outcome.done, 2);
        QByteArray data;
        QVERIFY(patch.store.ReadBlock(4, 1, data));
        QCOMPARE(data, QByteArray("new bytes"));
        // The file holds bytes only, so the extra of the replaced block has to survive from the
        // old entry.
        QCOMPARE(patch.store.Patches[4].Blocks[1].Extra, 0x55);
        QCOMPARE(patch.store.Patches[4].Blocks[2].Offset, -1);
        QVERIFY(patch.store.ReadBlock(4, 3, data));
        QCOMPARE(data, QByteArray("old3"));
        QCOMPARE(patch.store.Patches[4].Blocks[9].Offset, -1);
        QCOMPARE(patch.store.Patches[4].Count, 2);
    }

    // Each change of the patch, undone and redone from the entries it
    // changed: the entries, counts and flags exactly as before and after.
    void undoRestoresEntriesAndCounts_data()
    {
        // The kind the snapshot is limited to; a change that touches several kinds, or a flag,
        // takes kAllKinds.
        QTest::addColumn<int>("onlyKind");
        QTest::addColumn<Change>("change");
        QTest::newRow("delete") << int(FileId::Gumps) << Change([](Patch& patch, const QString&) {
            DeleteBlocks(patch, FileId::Gumps, {{1, 2}, {5, 5}});
        });
        QTest::newRow("import-dat, replacing and emptying")
            << int(FileId::Art) << Change([](Patch& patch, const QString& folder) {
                   ImportDat(patch, FileId::Art, {{0, 100}}, folder);
               });
        QTest::newRow("edit extra") << int(FileId::Gumps) << Change([](Patch& patch, const QString&) {
            // A QVERIFY that fails in here leaves only the lambda, and the test body goes on after
            // it.
            QVERIFY(SetExtra(patch, FileId::Gumps, 2, 0x00040004));
        });
        // Gump 2 is present and gets a new extra, light 7 is new and is given none, so undo has to
        // restore one entry and remove another.
        QTest::newRow("replace and add")
            << PatchSnapshot::kAllKinds << Change([](Patch& patch, const QString&) {
                   StoreReplacement(patch, FileId::Gumps, 2, "new", 0x10003);
                   StoreReplacement(patch, FileId::Light, 7, "light", std::nullopt);
                   patch.Recount();
               });
        // No entry changes here, so the undo must not count as empty merely because its list of
        // entries is.
        QTest::newRow("verdata flag") << PatchSnapshot::kAllKinds << Change([](Patch& patch, const QString&) {
            patch.InVerdata[FileId::Gumps] = !patch.InVerdata[FileId::Gumps];
        });
    }

    void undoRestoresEntriesAndCounts()
    {
        QFETCH(int, onlyKind);
        QFETCH(Change, change);
        TestPatch patch;
        for (qint32 block = 0; block < 6; ++block) {
            patch.store.StoreBlock(FileId::Gumps, block, 0x10001 + block, "gump", 4);
            patch.store.StoreBlock(FileId::Art, block, block, "art", 3);
        }
        patch.store.StoreBlock(FileId::Gumps, 6, 9, nullptr, -1);
        patch.store.Recount();
        QDir().mkpath(ImportFolder());
        patch.WriteFile(QStringLiteral("import/4_1.dat"), "new bytes");
        patch.WriteFile(QStringLiteral("import/4_2.dat"), QByteArray());
        const State before = StateOf(patch.store);

        // The snapshot has to be taken before the change, since ChangeSince finds the changed
        // entries by comparing it with the patch as it is later.
        const PatchSnapshot snapshot(patch.store, onlyKind);
        change(patch.store, ImportFolder());
        const State after = StateOf(patch.store);
        // Without a real difference the checks of undo and redo below would pass for a change that
        // did nothing.
        QVERIFY(!(after == before));
        const PatchChange undo = snapshot.ChangeSince(patch.store);
        QVERIFY(!undo.IsEmpty());
        // The undo holds changed entries only, not the whole table: the delete of 1 to 2 and 5 to
        // 5 gives the most, three.
        QVERIFY(undo.Entries.size() <= 3);
        undo.Undo(patch.store);
        QVERIFY(StateOf(patch.store) == before);
        undo.Redo(patch.store);
        QVERIFY(StateOf(patch.store) == after);
        // No row touches gump 0, so its bytes must still be readable after the way back and forth.
        QByteArray data;
        QVERIFY(patch.store.ReadBlock(FileId::Gumps, 0, data));
        QCOMPARE(data, QByteArray("gump"));
    }

    void deleteTakesARange()
    {
        TestPatch patch;
        for (qint32 block = 0; block < 10; ++block)
            patch.store.StoreBlock(8, block, 0, "s", 1);
        patch.store.Recount();
        // Both ends of a range belong to it: 2 to 4 takes blocks 2, 3 and 4, which leaves 7 of 10.
        QCOMPARE(DeleteBlocks(patch.store, 8, {{2, 4}}).done, 3);
        QCOMPARE(patch.store.Patches[8].Count, 7);
        QCOMPARE(patch.store.Patches[8].Blocks[3].Offset, -1);
        // Kind 33 has no block table. The command reports this in its status, and the failure is
        // already in the log under the operation's name, so a caller need not log it again.
        const Outcome refused = DeleteBlocks(patch.store, 33, {{0, 1}});
        QVERIFY(!refused.status.ok);
        QVERIFY(refused.status.logged);
        QCOMPARE(refused.status.operation, QStringLiteral("mMenu.ListView_Delete"));
        QVERIFY(patch.LogLines().last().contains(QStringLiteral("mMenu.ListView_Delete: ")));
    }
};

QTEST_GUILESS_MAIN(BlockCommandsTest)
#include "test_blockcommands.moc"
