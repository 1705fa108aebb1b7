// What an administrator ships: the manifest of a client folder, for
// launchers that compare file hashes.
#include "CliProgram.h"
#include "ContainerEncoder.h"
#include "gamefiles/mGameFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace
{

// Tests name files relative to folder, such as "game" or "a/art.mul", and the messages they look
// for spell the names the same way.
ProcessRun Cli(const QStringList& arguments, const QString& folder)
{
    return RunProcess(CliProgram(), arguments, folder, 60000);
}

// The files of a manifest by name: size and SHA-256.
QMap<QString, QPair<qint64, QString>> FilesOf(const QJsonObject& manifest)
{
    // The map sorts by name, so comparing two of these ignores the order of the manifest. A name
    // listed twice would show up once, with the values of its last entry.
    QMap<QString, QPair<qint64, QString>> files;
    for (const QJsonValue& value : manifest.value("files").toArray()) {
        const QJsonObject file = value.toObject();
        files.insert(file.value("name").toString(),
                     {qint64(file.value("size").toDouble()), file.value("sha256").toString()});
    }
    return files;
}

// Text that is not JSON gives an empty object, so output that cannot be parsed fails at the first
// field a test compares and not here.
QJsonObject Parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// One block to be written by WriteIndexedArt: its number, which is also its record's position in
// the index, its bytes, and the extra value stored in that record.
struct ArtBlock {
    qint32 block;
    QByteArray data;
    qint32 extra;
};

// art.mul and artidx.mul in folder (made when missing) with these blocks;
// every other record up to the highest is empty.
void WriteIndexedArt(const TestPatch& test, const QString& folder, const QList<ArtBlock>& blocks)
{
    QDir(test.Folder()).mkpath(folder);
    // With no blocks highest stays -1, the loop below never runs, and both files are written
    // empty.
    qint32 highest = -1;
    for (const ArtBlock& block : blocks)
        highest = qMax(highest, block.block);
    QByteArray index, data;
    for (qint32 number = 0; number <= highest; ++number) {
        const auto found = std::find_if(blocks.begin(), blocks.end(),
                                        [&](const ArtBlock& block) { return block.block == number; });
        if (found == blocks.end()) {
            // A record's position is its block number, so a gap has to be filled or the later
            // blocks would move down. Blocks 1, 2, 3 and 5 give six records, with 0 and 4 empty.
            index += IndexRecord(-1, -1, 0);
            continue;
        }
        // The record goes first because the size of data before the append is the block's offset.
        // "same", "old" and "extra" in a row land at 0, 4 and 7.
        index += IndexRecord(qint32(data.size()), qint32(found->data.size()), found->extra);
        data += found->data;
    }
    test.WriteFile(folder + "/art.mul", data);
    test.WriteFile(folder + "/artidx.mul", index);
}

// Standard output's lines without the headings.
QStringList BlockLines(const ProcessRun& run)
{
    // Skipping empty parts drops the piece after the last newline, so the list holds block lines
    // and nothing else, in the order they were printed.
    QStringList lines;
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith('#')) lines << line;
    return lines;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot
// named before the suffix, which then runs once per row. Each test builds its own TestPatch
// folder, so no test depends on another having run.
class ShipTest : public QObject
{
    Q_OBJECT

  private slots:
    void manifestHashesAgreeWithSha256sum()
    {
        TestPatch test;
        QDir(test.Folder()).mkpath("game/sub");
        test.WriteFile("game/art.mul", QByteArray(300000, 'a'));
        test.WriteFile("game/sub/map0LegacyMUL.uop", "MYP");
        // An empty file still belongs in the manifest, with size 0 and the hash of no bytes.
        test.WriteFile("game/empty.mul", QByteArray());
        QDir(test.Folder()).mkpath("game/mendkit-restore/0001");
        // These names stand for restore points, backups, locks and temporary files, which must
        // stay out of the manifest. The comparison of the whole map below fails if even one of
        // them is listed.
        for (const char* ours : {"mendkit-restore/0001/point.json", "verdata.mul.orig", "verdata.bak", "art.mul.lock",
                                 "verdata.tmp"})
            test.WriteFile(QString("game/") + ours, "ours");

        const ProcessRun run = Cli({"manifest", "game"}, test.Folder());
        QCOMPARE(run.code, 0);
        const QJsonObject manifest = Parse(run.out);
        QCOMPARE(manifest.value("manifest").toInt(), 1);
        QVERIFY(manifest.value("generator").toString().startsWith("mendkit-cli "));
        QVERIFY(QDateTime::fromString(manifest.value("created").toString(), Qt::ISODate).isValid());

        // The expected hashes come from a separate program, so an error in the tool's own hashing
        // cannot confirm itself. The test needs sha256sum on the path; if it cannot start,
        // waitForFinished returns false and the test fails.
        QProcess sha;
        sha.setWorkingDirectory(test.Path("game"));
        // The names are given relative to game, because that is how the manifest spells them,
        // subfolder and slash included.
        sha.start("sha256sum", {"art.mul", "empty.mul", "sub/map0LegacyMUL.uop"});
        QVERIFY(sha.waitForFinished());
        QMap<QString, QPair<qint64, QString>> expected;
        for (const QByteArray& line : sha.readAllStandardOutput().split('\n')) {
            if (line.isEmpty()) continue;
            // A line of sha256sum is 64 hex digits, two separating characters and the name, so the
            // name starts at 64 + 2 = 66.
            const QString name = QString::fromUtf8(line.mid(66));
            expected.insert(name, {QFileInfo(test.Path("game/" + name)).size(), QString::fromLatin1(line.left(64))});
        }
        QCOMPARE(FilesOf(manifest), expected);
        // FilesOf loses the order, so the first entry is checked in the array itself.
        QCOMPARE(manifest.value("files").toArray().first().toObject().value("name").toString(), "art.mul");
    }

    void sinceListsOnlyWhatDiffers()
    {
        TestPatch test;
        QDir(test.Folder()).mkpath("game");
        // "old art" and "new art" are both 7 bytes long, so the sizes agree and only the hash can
        // show that this file changed.
        test.WriteFile("game/art.mul", "old art");
        test.WriteFile("game/hues.mul", "hues");
        test.WriteFile("game/gone.mul", "gone");
        // The first manifest is saved beside game and not in it, so it does not become one of the
        // files the second run lists.
        QCOMPARE(Cli({"manifest", "game", "--out", "old.json"}, test.Folder()).code, 0);

        test.WriteFile("game/art.mul", "new art");
        test.WriteFile("game/new.mul", "new");
        QVERIFY(QFile::remove(test.Path("game/gone.mul")));
        const ProcessRun run = Cli({"manifest", "game", "--since", "old.json"}, test.Folder());
        QCOMPARE(run.code, 0);
        const QJsonObject changes = Parse(run.out);
        // hues.mul was not touched and must be absent. A deleted file has no size or hash left to
        // give, so gone.mul appears by name in the separate list of removed files.
        QCOMPARE(FilesOf(changes).keys(), QStringList({"art.mul", "new.mul"}));
        QCOMPARE(changes.value("removed").toArray(), QJsonArray({"gone.mul"}));
    }

    // One side of each pair made by a file, the other changed: a block added,
    // one whose data changed, one whose extra alone changed, one removed.
    void diffLines_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("patch/patch") << "muo";
        QTest::newRow("MUL/MUL") << "mul";
        QTest::newRow("verdata/MUL") << "verdata";
        QTest::newRow("folder/folder") << "folder";
    }
    void diffLines()
    {
        QFETCH(QString, form);
        TestPatch test;
        // Block 1 is equal on both sides and must give no line. Blocks 2 to 5 are, in order,
        // changed in data, changed in extra alone, added and removed.
        const QList<ArtBlock> before{{1, "same", 7}, {2, "old", 0}, {3, "extra", 1}, {5, "gone", 0}};
        const QList<ArtBlock> after{{1, "same", 7}, {2, "new!", 0}, {3, "extra", 2}, {4, "added", 0xC0}};
        QStringList sides;
        if (form == "muo") {
            // Kind 4 is what the output calls Art. The extra of an ArtBlock is not passed on,
            // which is why the patch rows expect other lines than the MUL rows.
            const auto records = [](const QList<ArtBlock>& blocks) {
                QList<PatchRecord> records;
                for (const ArtBlock& block : blocks)
                    records << PatchRecord{4, block.block, block.data};
                return records;
            };
            test.WriteFile("a.muo", MuoBytes(records(before)));
            test.WriteFile("b.muo", MuoBytes(records(after)));
            sides = QStringList{"a.muo", "b.muo"};
        } else {
            WriteIndexedArt(test, "a", before);
            WriteIndexedArt(test, "b", after);
            sides = form == "folder" ? QStringList{"a", "b"} : QStringList{"a/art.mul", "b/art.mul"};
        }
        // Only the first side is replaced. The second stays b/art.mul with its real extras, so
        // this row compares extras of 0 with those of the index.
        if (form == "verdata") {
            QList<PatchRecord> records;
            for (const ArtBlock& block : before)
                records << PatchRecord{4, block.block, block.data};
            test.WriteFile("verdata.mul", VerdataBytes(records));
            sides[0] = "verdata.mul";
        }
        const ProcessRun run = Cli({"diff", sides[0], sides[1]}, test.Folder());
        // Exit code 1 means that the sides were compared and differ; 0 is kept for equal sides and
        // 2 for a diff that failed.
        QCOMPARE(run.code, 1);
        // These three lines are the common base, in block order. The lines below add or replace
        // what the form of the sides changes.
        QStringList expected{"Art\t2\tchanged\tdata\tsize 3 -> 4", "Art\t4\tadded\tsize 5\textra C0",
                             "Art\t5\tremoved\tsize 4\textra 0"};
        // Patch files carry an extra of 0 for every block.
        if (form == "mul" || form == "folder") expected.insert(1, "Art\t3\tchanged\textra\t1 -> 2");
        // Block 1 is equal in the other forms, but here the verdata side has extra 0 against 7 in
        // the index.
        if (form == "verdata") expected.insert(0, "Art\t1\tchanged\textra\t0 -> 7");
        // The insert before this one made the order 1, 2, 4, 5, so position 2 puts block 3 between
        // 2 and 4.
        if (form == "verdata") expected.insert(2, "Art\t3\tchanged\textra\t0 -> 2");
        if (form == "muo") expected[1] = "Art\t4\tadded\tsize 5\textra 0";
        QCOMPARE(BlockLines(run), expected);
        // One line is the added block and one the removed, so the rest are changes: 1 for the
        // patches, 2 for MUL and folder, 3 for verdata.
        QVERIFY(run.out.startsWith(QString("# Art: 1 added, %1 changed, 1 removed\n").arg(expected.size() - 2)));
    }

    // The clients read a kind's container before its MUL: so does diff.
    void diffOfContainers()
    {
        TestPatch test;
        // Entries are found by the hash of their name, so each block has to be stored under the
        // name EntryName gives for its number.
        const auto container = [](const QList<QPair<qint32, QByteArray>>& blocks) {
            std::vector<ContainerEncoder::Entry> entries;
            for (const auto& [block, data] : blocks)
                entries.push_back({mGameFolder::EntryName(FileId::Art, block), data});
            return ContainerEncoder::Container(entries);
        };
        // This MUL is a decoy. If diff read it in place of the container beside it, block 1 would
        // differ and blocks 2 and 5 would not be found in a.
        WriteIndexedArt(test, "a", {{1, "ignored", 0}});
        QDir(test.Folder()).mkpath("b");
        test.WriteFile("a/artLegacyMUL.uop", container({{1, "same"}, {2, "old"}, {5, "gone"}}));
        test.WriteFile("b/artLegacyMUL.uop", container({{1, "same"}, {2, "new!"}, {4, "added"}}));
        const ProcessRun run = Cli({"diff", "a", "b"}, test.Folder());
        QCOMPARE(run.code, 1);
        QCOMPARE(BlockLines(run), QStringList({"Art\t2\tchanged\tdata\tsize 3 -> 4", "Art\t4\tadded\tsize 5\textra 0",
                                               "Art\t5\tremoved\tsize 4\textra 0"}));
        // Naming the two containers directly must print exactly what naming their folders does.
        QCOMPARE(Cli({"diff", "a/artLegacyMUL.uop", "b/artLegacyMUL.uop"}, test.Folder()).out, run.out);
    }

    // The saved difference, applied to the first folder, makes it read as
    // the second.
    void savedDifferenceAppliedGivesTheSecondSide()
    {
        TestPatch test;
        // The two sides differ in each way the patch has to carry: block 2 in data and extra,
        // block 4 added, block 5 removed.
        WriteIndexedArt(test, "a", {{1, "same", 7}, {2, "old", 0}, {5, "gone", 0}});
        WriteIndexedArt(test, "b", {{1, "same", 7}, {2, "new!", 3}, {4, "added", 0xC0}});
        // A second kind goes into the same patch. Map blocks are 196 bytes, so only block 1
        // differs.
        test.WriteFile("a/map0.mul", QByteArray(196, 'a') + QByteArray(196, 'b'));
        test.WriteFile("b/map0.mul", QByteArray(196, 'a') + QByteArray(196, 'B'));
        QCOMPARE(Cli({"diff", "a", "b", "--save", "d.muo"}, test.Folder()).code, 1);
        // This writes to folder a, so the diff after it reads the changed files and not those
        // written above.
        const ProcessRun applied = Cli({"apply", "d.muo", "--game", "a"}, test.Folder());
        QVERIFY2(applied.code == 0, qPrintable(applied.err));
        const ProcessRun after = Cli({"diff", "a", "b"}, test.Folder());
        QCOMPARE(after.out, QString("# 0 blocks differ in 0 kinds\n"));
        QCOMPARE(after.code, 0);
    }

    void diffSavesThePatchOfTheDifference()
    {
        TestPatch test;
        WriteIndexedArt(test, "a", {{1, "same", 7}, {2, "old", 0}, {5, "gone", 0}});
        WriteIndexedArt(test, "b", {{1, "same", 7}, {2, "new!", 3}, {4, "added", 0xC0}});
        QCOMPARE(Cli({"diff", "a", "b", "--save", "d.muo"}, test.Folder()).code, 1);
        const ProcessRun listed = Cli({"list", "d.muo"}, test.Folder());
        QCOMPARE(listed.code, 0);
        // The columns are kind, block, size and extra in hex. Block 1 is equal and is not saved.
        // The removal of block 5 is stored as a record of size 0 with extra FFFFFFFF, so applying
        // the patch can empty the block.
        QCOMPARE(listed.out.split('\n', Qt::SkipEmptyParts),
                 QStringList({"Art\t2\t4\t3", "Art\t4\t5\tC0", "Art\t5\t0\tFFFFFFFF"}));
    }

    // A difference that is not saved exits 2, not 1 (they differ, saved),
    // and never replaces a side it was taken from.
    void diffThatCannotSave_data()
    {
        QTest::addColumn<QStringList>("sides");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("message");
        QTest::newRow("over the first side") << QStringList{"a.muo", "b.muo"} << "a.muo"
                                             << "a.muo: is one of the files compared";
        // The link has a name of its own, so comparing the paths as text would miss that it leads
        // to b.muo.
        QTest::newRow("over a link to the second")
            << QStringList{"a.muo", "b.muo"} << "link.muo" << "link.muo: is one of the files compared";
        // The index is not named on the command line, but it is read along with b/art.mul and so
        // counts as a side too.
        QTest::newRow("over the index beside a side")
            << QStringList{"a/art.mul", "b/art.mul"} << "b/artidx.mul" << "b/artidx.mul: is one of the files compared";
        QTest::newRow("into a folder compared") << QStringList{"a", "b"} << "a/artidx.mul"
                                                << "a/artidx.mul: is a file of the folder a";
        QTest::newRow("into no folder") << QStringList{"a", "b"} << "none/d.muo" << "none/d.muo: cannot be saved";
    }

    void diffThatCannotSave()
    {
        QFETCH(QStringList, sides);
        QFETCH(QString, save);
        QFETCH(QString, message);
        TestPatch test;
        // Folders and patches are all written for every row, whichever the row compares. Block 2
        // differs in both forms, so there is a difference to save and the refusal is about the
        // target alone.
        WriteIndexedArt(test, "a", {{1, "same", 7}, {2, "old", 0}});
        WriteIndexedArt(test, "b", {{1, "same", 7}, {2, "new!", 3}});
        test.WriteFile("a.muo", MuoBytes({{4, 2, "old"}}));
        test.WriteFile("b.muo", MuoBytes({{4, 2, "new!"}}));
        // The target is relative and is resolved from the folder the link lies in, so it means the
        // b.muo beside it.
        QVERIFY(QFile::link("b.muo", test.Path("link.muo")));
        // Taken after all the files and the link exist, so any difference found after the run was
        // made by diff itself.
        const auto before = FolderSnapshot(test.Folder());
        const ProcessRun run = Cli({"diff", sides[0], sides[1], "--save", save}, test.Folder());
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(FolderSnapshot(test.Folder()), before);
    }

    // The map's blocks are the file's whole 196-byte runs: one changed, one
    // added, and a partial run at the end that is no block on either side.
    void diffOfMapBlocks()
    {
        TestPatch test;
        // a has 492 bytes, which is two whole blocks and 100 bytes over. b has 589, which is three
        // whole blocks and one byte over.
        const QByteArray a = QByteArray(196, 'a') + QByteArray(196, 'b') + QByteArray(100, 'p');
        const QByteArray b = QByteArray(196, 'a') + QByteArray(196, 'B') + QByteArray(196, 'c') + "p";
        for (const auto& [side, bytes] : {std::pair{"a", a}, std::pair{"b", b}}) {
            QDir(test.Folder()).mkpath(side);
            test.WriteFile(QString(side) + "/map0.mul", bytes);
        }
        const ProcessRun run = Cli({"diff", "a", "b", "--save", "d.muo"}, test.Folder());
        QCOMPARE(run.code, 1);
        // Block 0 is equal, block 1 changed and block 2 exists only in b. The leftover bytes would
        // be block 2 of a and block 3 of b, and neither may be listed.
        QCOMPARE(BlockLines(run), QStringList({"Map\t1\tchanged\tdata\tsize 196 -> 196",
                                               "Map\t2\tadded\tsize 196\textra FFFFFFFF"}));
        QCOMPARE(Cli({"diff", "a/map0.mul", "b/map0.mul"}, test.Folder()).out, run.out);
        // The patch holds only blocks 1 and 2, so block 0 of folder a counts as removed when the
        // patch is the second side.
        const ProcessRun saved = Cli({"diff", "a", "d.muo", "--kind", "Map"}, test.Folder());
        QCOMPARE(BlockLines(saved).mid(0, 2), QStringList({"Map\t0\tremoved\tsize 196\textra FFFFFFFF",
                                                            "Map\t1\tchanged\tdata\tsize 196 -> 196"}));
    }

    void diffNamesAKindItCannotCompare()
    {
        TestPatch test;
        // That is 494884 bytes. The content is one repeated letter, so the size is all there is to
        // tell the layout by.
        const qint64 newerTiledata = 512 * 964 + 1316;
        for (const char* side : {"a", "b"}) {
            QDir(test.Folder()).mkpath(side);
            test.WriteFile(QString(side) + "/tiledata.mul", QByteArray(newerTiledata, side[0]));
        }
        WriteIndexedArt(test, "a", {{0, "old", 0}});
        WriteIndexedArt(test, "b", {{0, "new", 0}});
        const ProcessRun run = Cli({"diff", "a", "b"}, test.Folder());
        // A kind that cannot be compared does not make the whole run fail with 2: Art is still
        // compared, and the unreadable kind gets a line of its own with "-" in place of a block
        // number.
        QCOMPARE(run.code, 1);
        const QStringList lines = BlockLines(run);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString("Art\t0\tchanged\tdata\tsize 3 -> 3"));
        QVERIFY2(lines[1].startsWith("Tiledata\t-\tunreadable\t") && lines[1].contains("newer tiledata layout"),
                 qPrintable(lines[1]));
    }

    void diffOfEqualAndUnreadableSides_data()
    {
        // Rows with code 0 leave the message empty, because for them the test checks standard
        // output and never looks at the message.
        QTest::addColumn<QStringList>("sides");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("same folder") << QStringList{"a", "a"} << 0 << "";
        QTest::newRow("copies") << QStringList{"a/art.mul", "copy/art.mul"} << 0 << "";
        QTest::newRow("missing") << QStringList{"a", "nothing"} << 2 << "nothing: no such file or folder";
        QTest::newRow("unknown file") << QStringList{"a", "notes.txt"} << 2 << "notes.txt: neither";
        QTest::newRow("no index") << QStringList{"a/art.mul", "lone/art.mul"} << 2
                                  << "lone/art.mul: its index file is not beside it";
        QTest::newRow("broken patch") << QStringList{"a/art.mul", "broken.muo"} << 2 << "broken.muo";
    }
    void diffOfEqualAndUnreadableSides()
    {
        QFETCH(QStringList, sides);
        QFETCH(int, code);
        QFETCH(QString, message);
        TestPatch test;
        WriteIndexedArt(test, "a", {{0, "zero", 0}, {2, "two", 2}});
        WriteIndexedArt(test, "copy", {{0, "zero", 0}, {2, "two", 2}});
        QDir(test.Folder()).mkpath("lone");
        test.WriteFile("lone/art.mul", "art");
        test.WriteFile("notes.txt", "notes");
        test.WriteFile("broken.muo", "MUOP\x01\0\0\0");
        const ProcessRun run = Cli({"diff", sides[0], sides[1]}, test.Folder());
        QCOMPARE(run.code, code);
        // Equal sides still print the heading, with zeros, so "nothing differs" can be told from
        // no output at all. Failures are looked for on the error stream.
        if (code == 0) QCOMPARE(run.out, QString("# 0 blocks differ in 0 kinds\n"));
        else QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    void manifestRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no folder") << QStringList{"manifest", "missing"} << "missing: no such folder";
        // A name made of one space is refused like an empty one.
        QTest::newRow("empty out") << QStringList{"manifest", "game", "--out", " "} << "--out wants";
        QTest::newRow("since no file") << QStringList{"manifest", "game", "--since", "none.json"}
                                       << "none.json: no such file";
        QTest::newRow("since not JSON") << QStringList{"manifest", "game", "--since", "game/art.mul"}
                                        << "game/art.mul: not JSON";
    }
    void manifestRefusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        TestPatch test;
        QDir(test.Folder()).mkpath("game");
        test.WriteFile("game/art.mul", "art");
        const ProcessRun run = Cli(arguments, test.Folder());
        // Manifest refuses with 1, whereas diff uses 2, since there 1 already means that the sides
        // differ.
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        // The reason goes to the error stream alone, so output sent to a file never holds half a
        // manifest.
        QVERIFY(run.out.isEmpty());
    }
};

// A class with Q_OBJECT declared in a .cpp file needs its moc output included after it, or the
// program does not link.
QTEST_GUILESS_MAIN(ShipTest)
#include "test_cli_ship.moc"
