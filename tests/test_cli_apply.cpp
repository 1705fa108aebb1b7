// mendkit-cli apply and restore stopped by a kill at each of their steps:
// the next run in the folder puts it right on its own, says so, and the
// files are byte for byte as before the apply (or after it).
#include "TestSupport.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/cMUL.h"
#include "support/LittleEndian.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace
{

constexpr int kFinishMs = 60000;
constexpr qint32 kMapBlockSize = 196;

QByteArray U64(quint64 value)
{
    char bytes[8];
    le::PutU64(bytes, value);
    return QByteArray(bytes, 8);
}
QByteArray U32(quint32 value)
{
    char bytes[4];
    le::PutU32(bytes, value);
    return QByteArray(bytes, 4);
}

QByteArray GumpName(int id)
{
    return "build/gumpartlegacymul/" + QByteArray::number(id).rightJustified(8, '0') + ".tga";
}

// gumpartLegacyMUL.uop with one table of two gumps, version 5.
QByteArray GumpContainer()
{
    const QList<QByteArray> data{U32(1) + U32(1) + "g", U32(2) + U32(1) + "gg"};
    QByteArray file = U32(0x0050594D) + U32(5) + U32(0xFD23EC43) + U64(40) + U32(100) + U32(2) + QByteArray(12, '\0');
    QByteArray table = U32(2) + U64(0);
    qint64 at = 40 + 12 + 100 * 34;
    for (int id = 0; id < 2; ++id) {
        table += U64(quint64(at)) + U32(0) + U32(quint32(data[id].size())) + U32(quint32(data[id].size())) +
                 U64(cMYP::NameHash(GumpName(id))) + U32(0) + QByteArray(2, '\0');
        at += data[id].size();
    }
    table.append(12 + 100 * 34 - table.size(), '\0');
    return file + table + data[0] + data[1];
}

ProcessRun Cli(const QStringList& arguments, const QString& folder, const QString& stopAt = QString())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder);
    environment.insert(QStringLiteral("WINEPREFIX"), QDir(folder).filePath(QStringLiteral("no-wine")));
    if (!stopAt.isEmpty()) environment.insert(QStringLiteral("MENDKIT_STOP_AT"), stopAt);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MENDKIT_CLI), arguments);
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

    static QByteArray ArtBlock(const TestPatch& test, qint32 block)
    {
        cMUL mul;
        mul.cOpen(test.Path("game/artidx.mul"), test.Path("game/art.mul"), 0, 0, 0);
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
        QCOMPARE(apply.out, QStringLiteral("applied 4 blocks into map0.mul, art.mul, artidx.mul, "
                                           "gumpartLegacyMUL.uop of game; mendkit-cli restore --game game undoes it\n"));
        QCOMPARE(ArtBlock(test, 1), QByteArray("new art"));
        QCOMPARE(test.ReadFile("game/map0.mul").mid(3 * kMapBlockSize, 2 * kMapBlockSize),
                 QByteArray(kMapBlockSize, 'M') + QByteArray(kMapBlockSize, 'N'));
        QVERIFY(test.ReadFile("game/gumpartLegacyMUL.uop").contains(U32(0) + U32(0) + "new gump"));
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
        QVERIFY2(next.err.contains("was stopped before it had finished; it is now finished."), qPrintable(next.err));
        QCOMPARE(next.out, QStringLiteral("nothing to restore in game: no apply is left to undo\n"));
        QCOMPARE(FolderSnapshot(test.Path("game")), original);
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
        QCOMPARE(run.out, QStringLiteral("wrote map0.mul, art.mul, artidx.mul, gumpartLegacyMUL.uop with 4 blocks "
                                         "into ship; game is unchanged\n"));
        QCOMPARE(FolderSnapshot(test.Path("game")), original);
        QCOMPARE(QDir(test.Path("ship")).entryList(QDir::Files),
                 (QStringList{"art.mul", "artidx.mul", "gumpartLegacyMUL.uop", "map0.mul"}));
    }
};

QTEST_GUILESS_MAIN(CliApplyTest)
#include "test_cli_apply.moc"
