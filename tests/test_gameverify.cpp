// The check of a client folder's own files: one damaged file per row, and
// the line that names it; an undamaged folder has none.
#include "ContainerEncoder.h"
#include "TestSupport.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mGameVerify.h"
#include "gamefiles/mMuls.h"

#include <QDir>
#include <QtTest>

namespace
{

QByteArray Name(int fileId, int id)
{
    return mGameFolder::EntryName(fileId, id);
}

// One row's change to the folder: the file is named relative to the game folder, and the bytes
// become its whole content, whether MakeFolder wrote that file before or not.
struct Damage {
    QString file;
    QByteArray bytes;
};

} // namespace

// Lets the data table carry a Damage in a column. It has to stand at global scope, after the
// complete type and before the first addColumn or QFETCH that uses it.
Q_DECLARE_METATYPE(Damage)

class GameVerifyTest : public QObject
{
    Q_OBJECT

    // An undamaged folder: art.mul with its index (blocks 0..9, one shared),
    // map0.mul, tiledata.mul and gumps, sounds and multis in containers.
    static void MakeFolder(TestPatch& test)
    {
        QDir(test.Folder()).mkpath("game");
        QVERIFY(WriteArt(test.Path("game")));
        QByteArray index = test.ReadFile("game/artidx.mul");
        // The copy has the same offset and length as the first record. The undamaged folder must
        // give no finding, so blocks that share all their bytes are not taken for overlapping
        // ones.
        index += index.mid(0, 12); // block 10 shares block 0's bytes
        test.WriteFile("game/artidx.mul", index);
        test.WriteFile("game/map0.mul", QByteArray(4 * 196, 'm'));
        test.WriteFile("game/tiledata.mul",
                       QByteArray(mMuls::kStaticPartStart + 2 * mMuls::kStaticGroupSize, 't'));
        // One gump is stored plain and one as ZlibTransformed, since both must pass for this kind.
        // What passes differs by kind: the rows below expect a finding for a Zlib sound and for a
        // plain multi.
        test.WriteFile(
            "game/gumpartLegacyMUL.uop",
            ContainerEncoder::Container({{Name(FileId::Gumps, 1), "gump", cMYP::Plain},
                                         {Name(FileId::Gumps, 2), "newer gump", cMYP::ZlibTransformed}}));
        test.WriteFile("game/soundLegacyMUL.uop",
                       ContainerEncoder::Container({{Name(FileId::Sound, 3), "sound"}}));
        // The housing entry has no multi's name and still must not be reported as a name of
        // another kind.
        test.WriteFile(
            "game/MultiCollection.uop",
            ContainerEncoder::Container({{Name(FileId::Multis, 1), "multi", cMYP::Zlib},
                                         {mGameFolder::HousingEntryName(), "housing", cMYP::Zlib}}));
    }

  private slots:
    void undamagedFolderHasNoFindings()
    {
        TestPatch test;
        MakeFolder(test);
        const mGameVerify::Findings findings = mGameVerify::VerifyFolder(test.Path("game"));
        QVERIFY(findings.readable);
        QCOMPARE(findings.lines, QStringList());
        // The list is compared in its order, and a MUL and its index are named as two files.
        QCOMPARE(findings.checked,
                 (QStringList{"map0.mul", "art.mul", "artidx.mul", "soundLegacyMUL.uop",
                              "gumpartLegacyMUL.uop", "MultiCollection.uop", "tiledata.mul"}));
    }

    void damagedFilesAreNamed_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("line");
        // Record 1 would end at byte 110, past the end of art.mul. The line gives the number of
        // such records, then the block number in hexadecimal.
        QTest::newRow("record past the MUL's end")
            << Damage{"artidx.mul", IndexRecord(0, 1, 0) + IndexRecord(10, 100, 0)}
            << "artidx.mul: records past the end of art.mul: 1 (0x1)";
        // Block 1 covers bytes 2 to 5 and so cuts into block 0's bytes 0 to 3. Block 2 repeats
        // block 0 exactly, which is sharing, so the count stays at 1.
        QTest::newRow("overlapping records")
            << Damage{"artidx.mul", IndexRecord(0, 4, 0) + IndexRecord(2, 4, 0) + IndexRecord(0, 4, 0)}
            << "artidx.mul: records whose blocks overlap others': 1 (0x1)";
        // Block 2 covers bytes 1 and 2, inside block 0, but follows block 1 at byte 10. Comparing
        // a record only with the one before it would miss this. Block 3 shares block 1's bytes and
        // is not counted.
        QTest::newRow("a later record inside an earlier block")
            << Damage{"artidx.mul", IndexRecord(0, 4, 0) + IndexRecord(10, 4, 0) + IndexRecord(1, 2, 0) +
                                        IndexRecord(10, 4, 0)}
            << "artidx.mul: records whose blocks overlap others': 1 (0x2)";
        QTest::newRow("index cut inside a record") << Damage{"artidx.mul", IndexRecord(0, 1, 0) + "abc"}
                                                   << "artidx.mul: ends inside a record (3 bytes";
        // The container is built with one entry and then changed at byte 24, the low byte of the
        // header's count, so that the header says 2. The lambda is called at once, because the row
        // needs the changed bytes.
        QTest::newRow("header total") << [] {
            QByteArray bytes = ContainerEncoder::Container({{Name(FileId::Sound, 3), "sound"}});
            bytes[24] = 2;
            return Damage{"soundLegacyMUL.uop", bytes};
        }() << "soundLegacyMUL.uop: its header counts 2 entries, its tables hold 1";
        QTest::newRow("name of another kind")
            << Damage{"soundLegacyMUL.uop", ContainerEncoder::Container({{Name(FileId::Art, 3), "art"}})}
            << "soundLegacyMUL.uop: entries whose names are no Sound block's: 1";
        // The first entry of a name stands and the later one is counted, so two entries give 1.
        // The number in brackets is the block they both name.
        QTest::newRow("two entries of one name")
            << Damage{"soundLegacyMUL.uop", ContainerEncoder::Container({{Name(FileId::Sound, 3), "a"},
                                                                         {Name(FileId::Sound, 3), "b"}})}
            << "soundLegacyMUL.uop: entries of a name an earlier entry has: 1 (0x3)";
        QTest::newRow("compressed sound")
            << Damage{"soundLegacyMUL.uop",
                      ContainerEncoder::Container({{Name(FileId::Sound, 3), "sound", cMYP::Zlib}})}
            << "soundLegacyMUL.uop: entries compressed in a way the clients do not read for Sound: 1 (0x3 "
               "flag 1)";
        // Flag 0 is what an entry gets when no compression is named. This container has no housing
        // entry either, and as just one line is expected, its absence is no finding.
        QTest::newRow("uncompressed multi")
            << Damage{"MultiCollection.uop",
                      ContainerEncoder::Container({{Name(FileId::Multis, 1), "multi"}})}
            << "MultiCollection.uop: entries compressed in a way the clients do not read for Multis: 1 (0x1 "
               "flag 0)";
        // Cutting the container to 768 bytes makes it unreadable as a whole. The expected text
        // stops at the bracket, so the reason after it is left open.
        QTest::newRow("table chain past the end")
            << Damage{"gumpartLegacyMUL.uop",
                      ContainerEncoder::Container({{Name(FileId::Gumps, 1), "gump"}}).left(0x300)}
            << "gumpartLegacyMUL.uop: cannot be read as the clients read it (";
        QTest::newRow("map cut inside a block")
            << Damage{"map0.mul", QByteArray(196 + 5, 'm')} << "map0.mul: ends inside a block (5 bytes";
        QTest::newRow("tiledata of neither layout") << Damage{"tiledata.mul", QByteArray(1000, 't')}
                                                    << "tiledata.mul: its size (1000 bytes) fits neither";
        // MakeFolder writes no texidx.mul and no skills.mul, so this row and the next add a file
        // that lacks its partner instead of damaging one.
        QTest::newRow("an index without its MUL")
            << Damage{"texidx.mul", IndexRecord(0, 4, 0)} << "texidx.mul: its MUL is missing";
        QTest::newRow("a MUL without its index")
            << Damage{"skills.mul", "skill"} << "skills.mul: its index file is missing";
    }

    void damagedFilesAreNamed()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, line);
        TestPatch test;
        MakeFolder(test);
        test.WriteFile("game/" + damage.file, damage.bytes);
        const mGameVerify::Findings findings = mGameVerify::VerifyFolder(test.Path("game"));
        // Exactly one line: a single damage must not set off a second finding, in its own file or
        // in the file it is paired with.
        QCOMPARE(findings.lines.size(), 1);
        QVERIFY2(findings.lines[0].startsWith(line), qPrintable(findings.lines[0]));
    }

    // What the writer of a container knows of its entries spares hashing
    // names, never a finding: an entry of another name than the writer
    // said is matched as any other.
    void knownEntriesFindTheSame_data()
    {
        // These are the hashes in the order of the container's entries below. The matching ids are
        // 3 and 4 for the first and last entry, and -1 both for the Art name and for the second
        // entry named Sound 3.
        const QList<quint64> written{
            cMYP::NameHash(Name(FileId::Sound, 3)), cMYP::NameHash(Name(FileId::Art, 3)),
            cMYP::NameHash(Name(FileId::Sound, 3)), cMYP::NameHash(Name(FileId::Sound, 4))};
        QTest::addColumn<QList<quint64>>("hashes");
        QTest::addColumn<QList<qint32>>("ids");
        QTest::newRow("nothing known") << QList<quint64>() << QList<qint32>();
        QTest::newRow("known as written") << written << QList<qint32>{3, -1, -1, 4};
        // None of these hashes belongs to an entry, so the ids 5 to 8 must not be used and the
        // names are matched as if nothing were known.
        QTest::newRow("known of other names") << QList<quint64>{1, 2, 3, 4} << QList<qint32>{5, 6, 7, 8};
        // Hashes and ids for the first two entries only; the other two still have to be matched by
        // their names.
        QTest::newRow("known of fewer entries") << written.mid(0, 2) << QList<qint32>{3, -1};
        // The last hash is right but its id lies past the blocks of the kind. The result must be
        // the same as with the id 4.
        QTest::newRow("known past the kind's blocks") << written << QList<qint32>{3, -1, -1, 0x7FFFFFF};
    }
    void knownEntriesFindTheSame()
    {
        QFETCH(QList<quint64>, hashes);
        QFETCH(QList<qint32>, ids);
        TestPatch test;
        MakeFolder(test);
        test.WriteFile("game/soundLegacyMUL.uop",
                       ContainerEncoder::Container({{Name(FileId::Sound, 3), "a"},
                                                    {Name(FileId::Art, 3), "art"},
                                                    {Name(FileId::Sound, 3), "b"},
                                                    {Name(FileId::Sound, 4), "c"}}));
        // The two lists run in parallel: ids[i] is the block said to belong to the entry whose
        // name hash is hashes[i].
        const mGameVerify::KnownEntries known{
            "soundLegacyMUL.uop", {hashes.begin(), hashes.end()}, {ids.begin(), ids.end()}};
        const mGameVerify::Findings findings =
            mGameVerify::VerifyKinds(test.Path("game"), {FileId::Sound}, {known});
        // Each row must end with the same two lines: the Art entry as a foreign name, and entry
        // "b" as the second one named Sound 3. What is known may change the work done, not the
        // result.
        QCOMPARE(findings.lines.size(), 2);
        QVERIFY2(
            findings.lines[0].startsWith("soundLegacyMUL.uop: entries whose names are no Sound block's: 1"),
            qPrintable(findings.lines[0]));
        QCOMPARE(findings.lines[1], "soundLegacyMUL.uop: entries of a name an earlier entry has: 1 (0x3)");
    }

    // After an apply only the files of its kinds are checked.
    void onlyTheKindsNamedAreChecked()
    {
        TestPatch test;
        MakeFolder(test);
        // Five bytes are no whole map block, so a check that reached this file would add a line.
        test.WriteFile("game/map0.mul", QByteArray(5, 'm'));
        const mGameVerify::Findings findings = mGameVerify::VerifyKinds(test.Path("game"), {FileId::Art});
        QCOMPARE(findings.checked, (QStringList{"art.mul", "artidx.mul"}));
        QCOMPARE(findings.lines, QStringList());
    }
};

QTEST_GUILESS_MAIN(GameVerifyTest)
#include "test_gameverify.moc"
