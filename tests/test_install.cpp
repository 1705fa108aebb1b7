/*
 * Installs the built program into a temporary folder and checks the result the way a desktop or a
 * shell would use it. The install runs once, before the tests, and its folder is what they all
 * look into. The same step points the XDG data variables at that folder, so that MIME lookups
 * answer from the installed types. The tests then look for the files, run the installed command
 * line, read the desktop entry and ask Qt for the type of sample files.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QtTest>

// What `cmake --install` puts in place for the desktop and the shell: the
// program's entry and the MIME type of MUO patches, read as a desktop reads
// them, the metadata, the manual pages and the completion.
class InstallTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;

    QString Installed(const QString& path) const { return m_prefix.filePath(path); }

    // The entry is cut into lines so that a test can ask for a whole line; a longer line that
    // merely contains the text does not match. A file that cannot be opened gives an empty list,
    // and the lookups then fail.
    QStringList EntryLines() const
    {
        QFile entry(Installed(QStringLiteral("share/applications/mendkit.desktop")));
        if (!entry.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    }

  private slots:
    void initTestCase()
    {
        // When this install fails, QtTest skips the tests that follow, since they have nothing to
        // look at. The output of the run becomes the failure's message.
        const ProcessRun install = RunProcess(QStringLiteral(MENDKIT_CMAKE),
                                              {QStringLiteral("--install"), QStringLiteral(MENDKIT_BUILD_DIR),
                                               QStringLiteral("--prefix"), m_prefix.path()},
                                              m_prefix.path(), 120000);
        QVERIFY2(install.code == 0, qPrintable(install.out + install.err));
        // Only the installed types and Qt's own: no others of this machine.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(Installed(QStringLiteral("share"))));
        // The folder does not exist, so no types of the user's own come in. Both variables are set
        // here, ahead of the first QMimeDatabase, because Qt looks for its type files along them.
        qputenv("XDG_DATA_HOME", QFile::encodeName(Installed(QStringLiteral("no-user-data"))));
    }

    void filesAreInPlace_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << "bin/mendkit";
        QTest::newRow("command line") << "bin/mendkit-cli";
        QTest::newRow("MIME type") << "share/mime/packages/mendkit-muo.xml";
        QTest::newRow("icon") << "share/icons/hicolor/scalable/apps/mendkit.svg";
        QTest::newRow("AppStream metadata") << "share/metainfo/invalid.mendkit.Mendkit.metainfo.xml";
        QTest::newRow("manual page of the program") << "share/man/man1/mendkit.1.gz";
        QTest::newRow("manual page of the command line") << "share/man/man1/mendkit-cli.1.gz";
        QTest::newRow("completion of the command line") << "share/bash-completion/completions/mendkit-cli";
        QTest::newRow("copyright") << "share/doc/mendkit/copyright";
        QTest::newRow("changelog") << "share/doc/mendkit/changelog.Debian.gz";
    }

    void filesAreInPlace()
    {
        QFETCH(QString, path);
        // A folder of that name would not pass, and the path itself is the message of a failed
        // row.
        QVERIFY2(QFileInfo(Installed(path)).isFile(), qPrintable(path));
    }

    // The installed command line reaches its picture module from its own
    // folder: a block too short to draw is named, not a missing module.
    void installedExportsFindTheirModule()
    {
        QTemporaryDir work;
        // Three bytes as block 1 of Art, the kind the error line below names, are too few for a
        // picture.
        QVERIFY(WriteBytes(QDir(work.path()).filePath(QStringLiteral("p.muo")), MuoBytes({{4, 1, "abc"}})));
        // The command runs in the work folder, so p.muo and png are names relative to it.
        const ProcessRun run =
            RunProcess(Installed(QStringLiteral("bin/mendkit-cli")),
                       {QStringLiteral("export-image"), QStringLiteral("p.muo"), QStringLiteral("--kind"),
                        QStringLiteral("art"), QStringLiteral("--dir"), QStringLiteral("png")},
                       work.path(), 60000);
        // The summary still goes to the standard output when a block fails; the exit code and the
        // error line tell of the failure.
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, QStringLiteral("exported 0 blocks as PNG files to png\n"));
        QVERIFY2(run.err.startsWith(QStringLiteral("mendkit-cli: Art block 0x1: ")), qPrintable(run.err));
    }

    void entryOpensMuoFiles()
    {
        const QStringList lines = EntryLines();
        // %f hands the program a single file, so a desktop starts it once for each file selected.
        QVERIFY(lines.contains(QStringLiteral("Exec=mendkit %f")));
        QVERIFY(lines.contains(QStringLiteral("MimeType=application/x-mendkit-muo;")));
    }

    // By the suffix, and by the header when the name says nothing.
    void patchesAreRecognised_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("patch");
        // The file is empty, so nothing but its name can tell the type. The third row is the
        // reverse: .bak says nothing and the content decides.
        QTest::newRow("by its suffix") << "patch.muo" << QByteArray() << true;
        QTest::newRow("suffix in capitals") << "PATCH.MUO" << QByteArray() << true;
        QTest::newRow("by its header") << "patch.bak" << MuoBytes({{4, 1, "a"}}) << true;
        QTest::newRow("another header") << "other.bak" << QByteArray("UOP\x04", 4) << false;
    }

    void patchesAreRecognised()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, patch);
        QTemporaryDir folder;
        const QString file = folder.filePath(name);
        QVERIFY(WriteBytes(file, bytes));
        const QMimeType found = QMimeDatabase().mimeTypeForFile(file);
        // The comparison covers both outcomes: a patch must get this type, and the file with
        // another header must get some other one.
        QCOMPARE(found.name() == QLatin1String("application/x-mendkit-muo"), patch);
        if (patch) QCOMPARE(found.comment(), QStringLiteral("MUO patch"));
    }
};

QTEST_GUILESS_MAIN(InstallTest)
#include "test_install.moc"
