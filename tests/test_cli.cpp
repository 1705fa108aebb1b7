// mendkit-cli run as users run it: a process with arguments, exit code,
// standard output and standard error.
#include "TestSupport.h"
#include "core/BlockStore.h"
#include "core/PatchFiles.h"
#include "gamefiles/mMuls.h"
#include "gamefiles/mVerdata.h"
#include "support/LittleEndian.h"

#include <QDir>
#include <QtTest>

namespace
{

ProcessRun Cli(const QStringList& arguments, const QString& folder)
{
    return RunProcess(QStringLiteral(MENDKIT_CLI), arguments, folder, 60000);
}

QByteArray EmptyVerdata()
{
    QByteArray bytes;
    le::AppendI32(bytes, 0);
    return bytes;
}

} // namespace

class CliTest : public QObject
{
    Q_OBJECT

  private slots:
    void importListInfo()
    {
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        const ProcessRun import =
            Cli({"import", "p.muo", "Art", "art.mul", "artidx.mul", "--blocks", "0:5"}, patch.Folder());
        QCOMPARE(import.code, 0);
        const ProcessRun list = Cli({"list", "p.muo", "--kind", "4"}, patch.Folder());
        QCOMPARE(list.code, 0);
        QCOMPARE(list.out, QStringLiteral("Art\t0\t1\t0\nArt\t1\t2\t10\nArt\t2\t0\t20\n"
                                          "Art\t3\t4\t30\nArt\t4\t5\t40\nArt\t5\t0\t50\n"));
        const ProcessRun info = Cli({"info", "p.muo"}, patch.Folder());
        QCOMPARE(info.code, 0);
        QVERIFY(info.out.startsWith(QStringLiteral("MUO patch file, version 1\nName: MUO\n")));
        QVERIFY(info.out.contains(QStringLiteral("\nRecords: 6\n")));
        QVERIFY(info.out.contains(QStringLiteral("\nArt\t4\t6\n")));
        QVERIFY(info.out.contains(QStringLiteral("\nMap\t0\t0\n")));
    }

    void blockCommandsRoundTrip()
    {
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        QCOMPARE(
            Cli({"import", "p.muo", "4", "art.mul", "artidx.mul", "--blocks", "0:9"}, patch.Folder()).code,
            0);
        const ProcessRun exported =
            Cli({"export-dat", "p.muo", "--kind", "art", "--dir", "out"}, patch.Folder());
        QCOMPARE(exported.code, 0);
        QCOMPARE(QDir(patch.Path("out")).entryList(QDir::Files),
                 QStringList({"4_0.dat", "4_1.dat", "4_3.dat", "4_4.dat", "4_6.dat", "4_7.dat", "4_9.dat"}));
        QCOMPARE(patch.ReadFile("out/4_3.dat"), QByteArray(4, char(3)));

        QDir().mkpath(patch.Path("in"));
        patch.WriteFile("in/4_1.dat", "replaced");
        QCOMPARE(Cli({"import-dat", "p.muo", "--kind", "Art", "--dir", "in"}, patch.Folder()).code, 0);
        QCOMPARE(Cli({"delete", "p.muo", "--kind", "art", "--blocks", "6:9"}, patch.Folder()).code, 0);
        const ProcessRun list = Cli({"list", "p.muo"}, patch.Folder());
        QCOMPARE(list.out, QStringLiteral("Art\t0\t1\t0\nArt\t1\t8\tFFFFFFFF\nArt\t2\t0\t20\n"
                                          "Art\t3\t4\t30\nArt\t4\t5\t40\nArt\t5\t0\t50\n"));
    }

    // The same steps through the window's library calls and through the
    // command line give the same bytes.
    void sameBytesAsTheLibrary()
    {
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        patch.WriteFile("verdata.mul", EmptyVerdata());
        QDir().mkpath(patch.Path("cli"));
        patch.WriteFile("cli/verdata.mul", EmptyVerdata());

        QVERIFY(mMuls::LoadMUL(patch.store, patch.Path("art.mul"), patch.Path("artidx.mul"), 4, 0, 400000));
        QVERIFY(mPatch::SaveMUO(patch.store, patch.Path("library.muo")));
        QVERIFY(mVerdata::ExportVerdata(patch.store, patch.Folder()));

        QCOMPARE(Cli({"import", "cli.muo", "Art", "art.mul", "artidx.mul"}, patch.Folder()).code, 0);
        QCOMPARE(Cli({"install", "cli.muo", "--dir", "cli"}, patch.Folder()).code, 0);
        QCOMPARE(patch.ReadFile("cli.muo"), patch.ReadFile("library.muo"));
        QCOMPARE(patch.ReadFile("cli/verdata.mul"), patch.ReadFile("verdata.mul"));
        QCOMPARE(patch.ReadFile("cli/verdata.bak"), EmptyVerdata());
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command 'frobnicate'";
        QTest::newRow("missing file") << QStringList{"list", "missing.muo"} << "missing.muo: no such file";
        QTest::newRow("not a patch file") << QStringList{"list", "art.mul"} << "art.mul: neither a MUO";
        QTest::newRow("unknown kind")
            << QStringList{"import", "p.muo", "Armour", "art.mul"} << "'Armour' is no kind";
        QTest::newRow("index missing")
            << QStringList{"import", "p.muo", "Art", "art.mul"} << "Art needs its index file as IDX";
        QTest::newRow("bad range") << QStringList{"import", "p.muo", "muo", "p.muo", "--fileids", "0:300"}
                                   << "--fileids wants A:B";
        QTest::newRow("dat of the map")
            << QStringList{"export-dat", "p.muo", "--kind", "Map"} << "Map blocks have no .dat files";
        QTest::newRow("install without verdata.mul")
            << QStringList{"install", "p.muo", "--dir", "."}
            << "Cannot find verdata.mul in the directory you run Mendkit.";
        QTest::newRow("delete from a missing patch")
            << QStringList{"delete", "none.muo", "--kind", "4"} << "none.muo: no such file";
        QTest::newRow("too many arguments")
            << QStringList{"info", "a", "b"} << "usage: mendkit-cli info FILE";
    }

    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        QCOMPARE(Cli({"import", "p.muo", "Art", "art.mul", "artidx.mul"}, patch.Folder()).code, 0);
        const QByteArray before = patch.ReadFile("p.muo");
        const ProcessRun run = Cli(arguments, patch.Folder());
        QVERIFY2(run.code != 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(patch.ReadFile("p.muo"), before);
    }

    // A file the readers refuse writes nothing to the log: the reason
    // reaches the user directly, and nothing points at a log to read.
    void refusedFilesTellTheirReason_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QByteArray muoVersion2("MUOP\x02\0\0\0", 8);
        QTest::newRow("MUO of version 2")
            << QStringList{"list", "v2.muo"} << "v2.muo" << muoVersion2
            << "mendkit-cli: v2.muo: cannot be read completely (unsupported version 2)\n";
        QTest::newRow("UOP of version 3")
            << QStringList{"import", "p.muo", "uop", "v3.uop"} << "v3.uop"
            << QByteArray("UOP\x03", 4) + QByteArray(8, 0)
            << "mendkit-cli: v3.uop: cannot be imported completely (unsupported version 3); the patch is not "
               "saved\n";
        QTest::newRow("UOP cut in its header")
            << QStringList{"info", "cut.uop"} << "cut.uop" << QByteArray("UOP\x04\x01", 5)
            << "mendkit-cli: cut.uop: cannot be opened as a UOP patch (the header is cut short)\n";
    }

    void refusedFilesTellTheirReason()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TestPatch patch;
        patch.WriteFile(file, bytes);
        const ProcessRun run = Cli(arguments, patch.Folder());
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err, message);
        QCOMPARE(patch.LogLines(), QStringList());
    }

    // Hidden files are the window's rule; a name on the command line is
    // the user's file, whatever it starts with.
    void namesWithALeadingDotAreFiles()
    {
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        QVERIFY(QFile::rename(patch.Path("art.mul"), patch.Path(".art.mul")));
        QVERIFY(QFile::rename(patch.Path("artidx.mul"), patch.Path(".artidx.mul")));
        const ProcessRun imported =
            Cli({"import", ".p.muo", "Art", ".art.mul", ".artidx.mul", "--blocks", "0:2"}, patch.Folder());
        QVERIFY2(imported.code == 0, qPrintable(imported.err));
        const ProcessRun again = Cli({"import", "q.muo", "muo", ".p.muo"}, patch.Folder());
        QVERIFY2(again.code == 0, qPrintable(again.err));
        const ProcessRun list = Cli({"list", "q.muo"}, patch.Folder());
        QCOMPARE(list.out, QStringLiteral("Art\t0\t1\t0\nArt\t1\t2\t10\nArt\t2\t0\t20\n"));
    }

    void helpNamesTheWorkingFolder()
    {
        TestPatch patch;
        const ProcessRun top = Cli({"--help"}, patch.Folder());
        QCOMPARE(top.code, 0);
        QVERIFY(top.out.contains(QStringLiteral("Working folder")));
        const ProcessRun import = Cli({"import", "--help"}, patch.Folder());
        QCOMPARE(import.code, 0);
        QVERIFY(import.out.contains(QStringLiteral("--fileids")));
        QVERIFY(import.out.contains(QStringLiteral("Working folder")));
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
