// mendkit-cli apply and restore stopped by a kill at each of their steps:
// the next run in the folder puts it right on its own, says so, and the
// files are byte for byte as before the apply (or after it).
#include "CliProgram.h"
#include "ContainerEncoder.h"
#include "TestSupport.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/cMYP.h"

#include <QDir>
#include <QProcess>
#include <QtTest>
#include <cerrno>
#include <cstring>

namespace
{

constexpr int kFinishMs = 60000;
constexpr qint32 kMapBlockSize = 196;

QByteArray GumpName(int id)
{
    return "build/gumpartlegacymul/" + QByteArray::number(id).rightJustified(8, '0') + ".tga";
}

// gumpartLegacyMUL.uop with one table of two gumps, version 5.
QByteArray GumpContainer()
{
    return ContainerEncoder::Container(
        {{GumpName(0), "\1\0\0\0\1\0\0\0g"}, {GumpName(1), "\2\0\0\0\1\0\0\0gg"}});
}

// With a file size limit no file of the child grows beyond it: the disk is
// full.
ProcessRun Cli(const QStringList& arguments, const QString& folder, const QString& stopAt = QString(),
               qint64 fileSizeLimit = -1)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder);
    environment.insert(QStringLiteral("WINEPREFIX"), QDir(folder).filePath(QStringLiteral("no-wine")));
    if (!stopAt.isEmpty()) environment.insert(QStringLiteral("MENDKIT_STOP_AT"), stopAt);
    process.setProcessEnvironment(environment);
#ifdef Q_OS_UNIX
    if (fileSizeLimit >= 0) LimitChildFileSize(process, fileSizeLimit);
#endif
    process.start(CliProgram(), arguments);
    return FinishProcess(process, kFinishMs);
}

const QStringList kApplySteps{"prepared",
                              "sealed",
                              "overwriting map0.mul",
                              "wrote map0.mul",
                              "appended art.mul",
                              "wrote art.mul artidx.mul",
                              "written gumpartLegacyMUL.uop",
                              "wrote gumpartLegacyMUL.uop",
                              "finished"};

} // namespace

class CliApplyTest : public QObject
{
    Q_OBJECT

    // game/ with map0.mul, art.mul and artidx.mul, gumpartLegacyMUL.uop;
    // p.muo changes a block of each.
    static void MakeFolder(TestPatch& test)
    {
        QDir(test.Folder()).mkpath("game");
        QVERIFY(WriteArt(test.Path("game")));
        test.WriteFile("game/map0.mul", QByteArray(10 * kMapBlockSize, 'm'));
        test.WriteFile("game/gumpartLegacyMUL.uop", GumpContainer());
        test.WriteFile("p.muo", MuoBytes({{0, 3, QByteArray(kMapBlockSize, 'M')},
                                          {0, 4, QByteArray(kMapBlockSize, 'N')},
                                          {4, 1, "new art"},
                                          {12, 1, "new gump"}}));
    }

    static QByteArray ArtBlock(const TestPatch& test, qint32 block, const QString& folder = "game")
    {
        cMUL mul;
        mul.cOpen(test.Path(folder + "/artidx.mul"), test.Path(folder + "/art.mul"), 0, 0, 0);
        qint32 extra = 0;
        QByteArray data;
        mul.cLoad(block, extra, data);
        mul.cClose();
        return data;
    }

  private slots:
    void killAtEachStepOfAnApply_data()
    {
        QTest::addColumn<QString>("step");
        for (const QString& step : kApplySteps)
            QTest::newRow(qPrintable(step)) << step;
    }

    // After the kill, restore puts the folder back as it was before the
    // apply (finishing the interrupted one, or undoing the finished one);
    // an apply after the kill arrives.
    void killAtEachStepOfAnApply()
    {
        QFETCH(QString, step);
        TestPatch test;
        MakeFolder(test);
        const auto original = FolderSnapshot(test.Path("game"));

        const ProcessRun killed = Cli({"apply", "p.muo", "--game", "game"}, test.Folder(), step);
        QCOMPARE(killed.code, -1);

        const ProcessRun restore = Cli({"restore", "--game", "game"}, test.Folder());
        QVERIFY2(restore.code == 0, qPrintable(restore.err));
        const bool sealed = step != "prepared";
        QCOMPARE(restore.err.contains("An apply was stopped before it had finished; map0.mul, art.mul, "
                                      "artidx.mul, gumpartLegacyMUL.uop are as they were before it."),
                 sealed && step != "finished");
        QVERIFY2(restore.out.startsWith(step == "finished" ? "restored map0.mul, art.mul, artidx.mul"
                                                           : "nothing to restore in game"),
                 qPrintable(restore.out));
        QCOMPARE(FolderSnapshot(test.Path("game")), original);

        QVERIFY(Cli({"apply", "p.muo", "--game", "game"}, test.Folder(), step).code == -1);
        const ProcessRun apply = Cli({"apply", "p.muo", "--game", "game"}, test.Folder());
        QVERIFY2(apply.code == 0, qPrintable(apply.err));
        QCOMPARE(apply.out,
                 QStringLiteral("applied 4 blocks into map0.mul, art.mul, artidx.mul, "
                                "gumpartLegacyMUL.uop of game; mendkit-cli restore --game game undoes it\n"));
        QCOMPARE(ArtBlock(test, 1), QByteArray("new art"));
        QCOMPARE(test.ReadFile("game/map0.mul").mid(3 * kMapBlockSize, 2 * kMapBlockSize),
                 QByteArray(kMapBlockSize, 'M') + QByteArray(kMapBlockSize, 'N'));
        QVERIFY(test.ReadFile("game/gumpartLegacyMUL.uop").contains(QByteArray(8, '\0') + "new gump"));
    }

    void killAtEachStepOfARestore_data()
    {
        QTest::addColumn<QString>("step");
        for (const char* step : {"restoring", "put back gumpartLegacyMUL.uop", "put back artidx.mul",
                                 "put back art.mul", "put back map0.mul"})
            QTest::newRow(qPrintable(step)) << QString(step);
    }

    void killAtEachStepOfARestore()
    {
        QFETCH(QString, step);
        TestPatch test;
        MakeFolder(test);
        const auto original = FolderSnapshot(test.Path("game"));
        QCOMPARE(Cli({"apply", "p.muo", "--game", "game"}, test.Folder()).code, 0);
        QCOMPARE(Cli({"restore", "--game", "game"}, test.Folder(), step).code, -1);

        const ProcessRun next = Cli({"restore", "--game", "game"}, test.Folder());
        QVERIFY2(next.code == 0, qPrintable(next.err));
        QVERIFY2(next.err.contains("was stopped before it had finished; it is now finished."),
                 qPrintable(next.err));
        QCOMPARE(next.out, QStringLiteral("nothing to restore in game: no apply is left to undo\n"));
        QCOMPARE(FolderSnapshot(test.Path("game")), original);
    }

    // A restore point that lost what it kept of a file cannot put that file
    // back: the restore says so and changes nothing, rather than putting
    // back the others and claiming all of them.
    void restoreOfAPointMissingItsCopy_data()
    {
        QTest::addColumn<QString>("lost");
        QTest::newRow("a replaced index") << "artidx.mul";
        QTest::newRow("a journal") << "map0.mul.journal";
    }

    void restoreOfAPointMissingItsCopy()
    {
        QFETCH(QString, lost);
        TestPatch test;
        MakeFolder(test);
        QCOMPARE(Cli({"apply", "p.muo", "--game", "game"}, test.Folder()).code, 0);
        const QString copy = "game/mendkit-restore/0001/" + lost;
        QVERIFY(QFile::remove(test.Path(copy)));
        const auto applied = FolderSnapshot(test.Path("game"));

        const ProcessRun run = Cli({"restore", "--game", "game"}, test.Folder());
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(copy + " is missing: "), qPrintable(run.err));
        QVERIFY2(run.err.endsWith("Nothing was restored.)\n"), qPrintable(run.err));
        QCOMPARE(FolderSnapshot(test.Path("game")), applied);
    }

    // A journal that lost its end: the restore says it stopped part-way, not
    // that nothing changed.
    void restoreOfACutJournalSaysHowFarItGot()
    {
        TestPatch test;
        MakeFolder(test);
        QCOMPARE(Cli({"apply", "p.muo", "--game", "game"}, test.Folder()).code, 0);
        QFile journal(test.Path("game/mendkit-restore/0001/map0.mul.journal"));
        QVERIFY(journal.resize(qMin<qint64>(journal.size(), 20)));
        const ProcessRun run = Cli({"restore", "--game", "game"}, test.Folder());
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("the restore failed (") && run.err.contains("The restore stopped part-way"),
                 qPrintable(run.err));
        QVERIFY(!run.err.contains("othing was restored"));
    }

    // Game files that are symbolic links into a shared folder: the apply
    // writes the files they lead to and leaves the links; restore brings
    // those files back as they were.
    void restoreBringsBackLinkedFiles()
    {
#ifndef Q_OS_UNIX
        QSKIP("symbolic links need a POSIX system");
#endif
        TestPatch test;
        MakeFolder(test);
        QDir(test.Folder()).mkpath("store");
        for (const QString name : {"map0.mul", "art.mul", "artidx.mul", "gumpartLegacyMUL.uop"}) {
            QVERIFY(QFile::rename(test.Path("game/" + name), test.Path("store/" + name)));
            QVERIFY(QFile::link("../store/" + name, test.Path("game/" + name)));
        }
        const auto original = FolderSnapshot(test.Folder(), {"data", "p.muo"});
        QCOMPARE(Cli({"apply", "p.muo", "--game", "game"}, test.Folder()).code, 0);
        for (const QString name : {"map0.mul", "art.mul", "artidx.mul", "gumpartLegacyMUL.uop"})
            QVERIFY2(QFileInfo(test.Path("game/" + name)).isSymLink(), qPrintable(name));
        QCOMPARE(ArtBlock(test, 1, "store"), QByteArray("new art"));
        QVERIFY(QDir(test.Path("store")).entryList({"*.tmp"}, QDir::Files).isEmpty());
        const ProcessRun restore = Cli({"restore", "--game", "game"}, test.Folder());
        QVERIFY2(restore.code == 0, qPrintable(restore.err));
        QCOMPARE(FolderSnapshot(test.Folder(), {"data", "p.muo"}), original);
    }

    // --out writes the changed files elsewhere and says so; the game's
    // folder is not touched, and there is nothing to restore.
    void outNamesWhatItWrote()
    {
        TestPatch test;
        MakeFolder(test);
        const auto original = FolderSnapshot(test.Path("game"));
        const ProcessRun run = Cli({"apply", "p.muo", "--game", "game", "--out", "ship"}, test.Folder());
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(run.out,
                 QStringLiteral("wrote map0.mul, art.mul, artidx.mul, gumpartLegacyMUL.uop with 4 blocks "
                                "into ship; game is unchanged\n"));
        QCOMPARE(FolderSnapshot(test.Path("game")), original);
        QCOMPARE(QDir(test.Path("ship")).entryList(QDir::Files),
                 (QStringList{"art.mul", "artidx.mul", "gumpartLegacyMUL.uop", "map0.mul"}));
    }

    // Multis into MultiCollection.uop: the summary names the multi whose
    // moved piece lost its cliloc numbers, and verify finds nothing.
    void multisTellTheClilocsTheyLose()
    {
        using ContainerEncoder::MulRow;
        TestPatch test;
        QDir(test.Folder()).mkpath("game");
        test.WriteFile("game/MultiCollection.uop",
                       ContainerEncoder::Container(
                           {{"build/multicollection/000009.bin",
                             ContainerEncoder::Multi(9, {{0x64, 0, 0, 0, 0, {1061234}}, {0x65, 1, 0, 0, 0, {}}}),
                             cMYP::Zlib, 12}},
                           {4, 100, 0x28}));
        test.WriteFile("p.muo", MuoBytes({{14, 9, MulRow(0x64, 0, 1, 0, 1) + MulRow(0x65, 1, 0, 0, 1)}}));
        const ProcessRun run = Cli({"apply", "p.muo", "--game", "game"}, test.Folder());
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(run.out, QStringLiteral("applied 1 block into MultiCollection.uop of game; mendkit-cli restore "
                                         "--game game undoes it\nMultiCollection.uop: pieces that carried cliloc "
                                         "numbers are gone, moved or changed in 1 multi (0x9); their numbers are "
                                         "not kept, since the patch's rows carry none\n"));
        QCOMPARE(Cli({"verify", "--game", "game"}, test.Folder()).code, 0);
    }

    // The reason of a write that did not fit reaches the user; the folder
    // stays as it was, and the file that did not fit is gone (out: the
    // other folder written into, empty for in place).
    void fullDiskIsTold_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("unwritten");
        QTest::addColumn<QString>("out");
        QTest::newRow("the restore point") << qint64(1024) << "game/mendkit-restore/0001/point.json.new"
                                           << QString();
        QTest::newRow("the container") << qint64(2048) << "game/gumpartLegacyMUL.uop.tmp" << QString();
        QTest::newRow("the container elsewhere") << qint64(2048) << "ship/gumpartLegacyMUL.uop.tmp" << "ship";
    }

    void fullDiskIsTold()
    {
#ifndef Q_OS_UNIX
        QSKIP("the file size limit needs a POSIX system");
#endif
        QFETCH(qint64, limit);
        QFETCH(QString, unwritten);
        QFETCH(QString, out);
        TestPatch test;
        MakeFolder(test);
        const auto original = FolderSnapshot(test.Path("game"));
        QStringList arguments{"apply", "p.muo", "--game", "game"};
        if (!out.isEmpty()) arguments << "--out" << out;
        const ProcessRun run = Cli(arguments, test.Folder(), QString(), limit);
        QCOMPARE(run.code, 1);
        const QString told = QStringLiteral("cannot write %1: %2%3")
                                 .arg(unwritten, QString::fromLocal8Bit(std::strerror(EFBIG)),
                                      out.isEmpty() ? QStringLiteral("; the game's files are as they were")
                                                    : QStringLiteral(")"));
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        QCOMPARE(FolderSnapshot(test.Path("game")), original);
        QVERIFY(!QFileInfo::exists(test.Path(unwritten)));
    }

    // verify without a verdata file checks the game's own files, with the
    // exit codes of the verdata check.
    void verifyChecksTheGameFolder_data()
    {
        QTest::addColumn<QString>("damaged"); // empty: none
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::newRow("undamaged") << ""
                                   << "game" << 0 << "";
        QTest::newRow("damaged")
            << "game/map0.mul"
            << "game" << 1 << "map0.mul: ends inside a block (1 bytes past the last whole block of 196)\n";
        QTest::newRow("no such folder") << ""
                                        << "nowhere" << 2 << "";
    }

    void verifyChecksTheGameFolder()
    {
        QFETCH(QString, damaged);
        QFETCH(QString, folder);
        QFETCH(int, code);
        QFETCH(QString, out);
        TestPatch test;
        MakeFolder(test);
        if (!damaged.isEmpty()) test.WriteFile(damaged, test.ReadFile(damaged) + "x");
        const ProcessRun run = Cli({"verify", "--game", folder}, test.Folder());
        QCOMPARE(run.code, code);
        QCOMPARE(run.out, out);
    }
};

QTEST_GUILESS_MAIN(CliApplyTest)
#include "test_cli_apply.moc"
