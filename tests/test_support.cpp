/*
 * Checks the services that the rest of the program leans on: the log, syncing a folder, following
 * links, file helpers, the registry file of a Wine prefix and the choice of the game's folder.
 * Tests that touch files do so in temporary folders. State is shared through Error(), FileIO(),
 * the environment and the settings, so the tests set what they need before the call and put back
 * trapping and the game folder variable. WINEPREFIX has to be set before a cRegistery is made for
 * the lookup, and the lookup then reads system.reg in that folder.
 */
#include "TestSupport.h"
#include "support/AppTitle.h"
#include "support/Failure.h"
#include "support/Services.h"
#include "support/SyncToDisk.h"
#include "support/cRegistery.h"
#include "support/cUO.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

class SupportTest : public QObject
{
    Q_OBJECT

  private slots:
    void logLinesCarryDateTimeProcAndDescription()
    {
        TestPatch patch;
        // A line can come about in three ways: logged with a description, logged without one, or
        // by a Failure that FailurePath catches and logs under the name it was given.
        Error().Log(QStringLiteral("mPatch.LoadMUO"), QStringLiteral("truncated record"));
        Error().Log(QStringLiteral("mMenu.ListView_Update"));
        FailurePath(QStringLiteral("mMuls.LoadMUL"), [] { Fail(QStringLiteral("cannot read")); });
        const QStringList lines = patch.LogLines();
        QCOMPARE(lines.size(), 3);
        const QLocale locale = QLocale::system();
        // The date is written in the short format of the system's locale, so the expected text is
        // built in the same way instead of being fixed.
        const QString today = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
        QVERIFY(lines[0].startsWith(today + QLatin1Char(' ')));
        QVERIFY(lines[0].endsWith(QStringLiteral(" mPatch.LoadMUO: truncated record")));
        // Without a description the colon and the blank after it stay, so the layout of a line
        // does not depend on the description.
        QVERIFY(lines[1].endsWith(QStringLiteral(" mMenu.ListView_Update: ")));
        QVERIFY(lines[2].endsWith(QStringLiteral(" mMuls.LoadMUL: cannot read")));
        // The bytes are read directly because the line endings do not show in the split lines.
        // Each line ends in CR LF on every platform.
        QVERIFY(patch.ReadFile(QStringLiteral("Tidewater Patching Tool.log")).endsWith("cannot read\r\n"));
    }

    // A path of a million parts fits in no line a user reads.
    void longDescriptionIsCut()
    {
        TestPatch patch;
        Error().Log(QStringLiteral("mRadarCol.LoadRadarCol"), QString(1000000, QLatin1Char('p')));
        const QStringList lines = patch.LogLines();
        QCOMPARE(lines.size(), 1);
        // 4000 characters of the description are kept, which leaves 200 for the date, the time,
        // the name and the note at the end.
        QVERIFY(lines[0].size() < 4200);
        QVERIFY(lines[0].contains(QStringLiteral(" mRadarCol.LoadRadarCol: pppp")));
        // The note counts what was dropped: 1000000 - 4000 = 996000.
        QVERIFY(lines[0].endsWith(QStringLiteral("p... (996000 more characters)")));
    }

    // The log grows to its largest size, then starts over; the lines before
    // are kept in one older file, which replaces the one before it.
    void logStartsOverBeyondItsLargestSize()
    {
        TestPatch patch;
        const QString logName = AppTitle() + QStringLiteral(".log");
        const QString olderName = AppTitle() + QStringLiteral(".old.log");
        patch.WriteFile(olderName, "oldest lines\r\n");
        // The log ends 18 bytes below the limit: 20 are left out and the line end takes 2 back.
        // The description alone has 24 characters, so the next line cannot fit.
        const QByteArray full = QByteArray(cError::kLargestLogSize - 20, 'f') + "\r\n";
        patch.WriteFile(logName, full);
        Error().Log(QStringLiteral("mPatch.SaveMUO"), QStringLiteral("a line that does not fit"));
        // The full log has taken the place of the oldest lines, so one older file is kept and not
        // a growing row of them.
        QCOMPARE(patch.ReadFile(olderName), full);
        QCOMPARE(patch.LogLines().size(), 1);
        QVERIFY(patch.LogLines()[0].endsWith(QStringLiteral(" mPatch.SaveMUO: a line that does not fit")));
        Error().Log(QStringLiteral("mPatch.SaveMUO"), QStringLiteral("the next one"));
        // The new log is short, so the second line is appended and does not start it over again.
        QCOMPARE(patch.LogLines().size(), 2);
    }

    // The log is a plain file of the program's folder: a link or a pipe put
    // there under its name is not written through, and the line goes to
    // standard error instead.
    void logNeverWritesThroughALinkOrAPipe_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("pipe without a reader") << "fifo";
    }

    void logNeverWritesThroughALinkOrAPipe()
    {
#ifndef Q_OS_UNIX
        QSKIP("symbolic links and FIFOs need a POSIX system");
#else
        QFETCH(QString, kind);
        TestPatch patch;
        const QString logFile = patch.Path(AppTitle() + QStringLiteral(".log"));
        patch.WriteFile(QStringLiteral("victim"), "someone's file");
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(patch.Path(QStringLiteral("victim")), logFile));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(logFile).constData(), 0644), 0);
        ::alarm(10); // an open that blocks ends the test run instead of hanging it
        // The call must return in both cases: the link must not be followed, and opening the pipe
        // must not wait for a reader.
        Error().Log(QStringLiteral("mPatch.LoadMUO"), QStringLiteral("truncated record"));
        ::alarm(0);
        QCOMPARE(patch.ReadFile(QStringLiteral("victim")), QByteArray("someone's file"));
        // The link is left as it was. The log neither replaces it with a plain file nor removes
        // it.
        QCOMPARE(QFileInfo(logFile).isSymLink(), kind == QLatin1String("link"));
        // The failure is still remembered for the program, without date and time, though no line
        // reached the file.
        QCOMPARE(Error().LastFailure(), QStringLiteral("mPatch.LoadMUO: truncated record"));
#endif
    }

    void syncFolder()
    {
        TestPatch patch;
        QString reason;
        QVERIFY(SyncFolder(patch.Folder(), &reason));
#ifndef Q_OS_WIN
        // A folder that does not exist has to give both false and a reason. This is not asked on
        // Windows.
        QVERIFY(!SyncFolder(patch.Path(QStringLiteral("missing")), &reason));
        QVERIFY(!reason.isEmpty());
#endif
    }

    // Saving through a link replaces the file it finally leads to; a
    // relative link counts from the folder it really lies in.
    void finalTarget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target"); // below the folder
        QTest::newRow("plain file") << "plain.muo"
                                    << "plain.muo";
        QTest::newRow("missing file") << "missing.muo"
                                      << "missing.muo";
        // The link p.muo really lies in proj/real, so "../target.muo" leads to proj/target.muo.
        // Counted from the name lnkdir it would wrongly lead to target.muo at the top.
        QTest::newRow("relative link in a linked folder") << "lnkdir/p.muo"
                                                          << "proj/target.muo";
        // first.muo leads to second.muo, that to lnkdir/p.muo, and that to proj/target.muo. One
        // step of following links would stop too early.
        QTest::newRow("chain of links") << "first.muo"
                                        << "proj/target.muo";
        // The folder "gone" does not exist, yet the path the link names is returned, so a failed
        // save speaks of the real target.
        QTest::newRow("link that leads nowhere") << "dangling.muo"
                                                 << "gone/x.muo";
    }

    void finalTarget()
    {
#ifndef Q_OS_UNIX
        QSKIP("relative symbolic links need a POSIX system");
#else
        QFETCH(QString, name);
        QFETCH(QString, target);
        TestPatch patch;
        // The temporary folder may itself lie behind a link. The result is a real path, so the
        // expected one must start from the real path too.
        const QString root = QDir(patch.Folder()).canonicalPath();
        QDir(root).mkpath(QStringLiteral("proj/real"));
        patch.WriteFile(QStringLiteral("plain.muo"), "p");
        patch.WriteFile(QStringLiteral("proj/target.muo"), "t");
        const QList<QPair<QString, QString>> links{{"lnkdir", "proj/real"},
                                                   {"proj/real/p.muo", "../target.muo"},
                                                   {"first.muo", "second.muo"},
                                                   {"second.muo", "lnkdir/p.muo"},
                                                   {"dangling.muo", "gone/x.muo"}};
        // symlink stores the text as given and does not ask whether the target exists, so relative
        // and dangling links can be made in any order.
        for (const auto& [link, to] : links)
            QCOMPARE(
                ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(patch.Path(link)).constData()),
                0);
        QCOMPARE(FinalTarget(patch.Path(name)), root + QLatin1Char('/') + target);
#endif
    }

    void failuresTravelOnWithTrappingOff()
    {
        TestPatch patch;
        // With the flag off, FailurePath does not end the Failure in the log but lets it travel on
        // to the caller.
        Error().isNotIDE = false;
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 FailurePath(QStringLiteral("x.y"), [] { Fail(QStringLiteral("z")); }));
        // Error() is shared by the tests, and the later ones expect failures to be caught and
        // logged.
        Error().isNotIDE = true;
    }

    void exepathEndsInSeparator()
    {
        QVERIFY(ProgramFolder().endsWith(QDir::separator()));
        TestPatch patch;
        // A TestPatch makes its own folder the program's folder, so files that are looked for
        // beside the program are found there.
        QCOMPARE(FileIO().exepath, patch.Folder());
    }

    void workingFolder()
    {
        QTemporaryDir build;
        QTemporaryDir data;
        // This folder does not exist yet. The second call has to create it, which is checked
        // further down.
        const QString userData = data.filePath(QStringLiteral("Tidewater Patching Tool"));
        const QString sep = QDir::separator();
        // A program folder that is not among the listed ones is used itself, with a separator
        // added.
        QCOMPARE(ChooseWorkingFolder(build.path(), {QStringLiteral("/usr/bin")}, userData),
                 QDir::toNativeSeparators(build.path()) + sep);
        // Once the program's folder is among the listed ones, the user's data folder is chosen
        // instead.
        QCOMPARE(ChooseWorkingFolder(build.path(), {QStringLiteral("/usr/bin"), build.path()}, userData),
                 QDir::toNativeSeparators(userData) + sep);
        QVERIFY(QFileInfo(userData).isDir());
        // A program folder that does not exist cannot be worked in, so the user's data folder is
        // taken here as well.
        QCOMPARE(ChooseWorkingFolder(build.filePath(QStringLiteral("missing")), {QStringLiteral("/usr/bin")},
                                     userData),
                 QDir::toNativeSeparators(userData) + sep);
    }

    void fileExist_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("empty name") << QString() << false;
        QTest::newRow("ordinary file") << "art.mul" << true;
        QTest::newRow("missing file") << "gumps.mul" << false;
        // Only files count. A folder of the right name would pass a plain existence check.
        QTest::newRow("folder") << "export" << false;
        QTest::newRow("hidden file") << ".hidden.mul" << false;
        QTest::newRow("wildcard match") << "*.mul" << true;
        QTest::newRow("wildcard without match") << "*.idx" << false;
        // The pattern names the dot itself and still finds nothing, so hidden files stay out even
        // when they are asked for.
        QTest::newRow("wildcard only hidden") << ".h*" << false;
    }

    void fileExist()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        TestPatch patch;
        patch.WriteFile(QStringLiteral("art.mul"), "x");
        patch.WriteFile(QStringLiteral(".hidden.mul"), "x");
        FileIO().CreateDir(patch.Path(QStringLiteral("export")));
        // The empty name is passed on as it is. With the folder put in front it would be a path,
        // and the case of no name would go untested.
        QCOMPARE(FileIO().FileExist(name.isEmpty() ? name : patch.Path(name)), exists);
    }

    void killFileAlwaysSucceeds()
    {
        TestPatch patch;
        patch.WriteFile(QStringLiteral("a.dat"), "1");
        patch.WriteFile(QStringLiteral("b.dat"), "2");
        patch.WriteFile(QStringLiteral("keep.mul"), "3");
        // Nothing to delete counts as success, so callers need not look for the file first.
        QVERIFY(FileIO().KillFile(patch.Path(QStringLiteral("missing.dat"))));
        // A pattern deletes every match, and the file with another suffix has to stay.
        QVERIFY(FileIO().KillFile(patch.Path(QStringLiteral("*.dat"))));
        QCOMPARE(QDir(patch.Folder()).entryList(QDir::Files), QStringList{QStringLiteral("keep.mul")});
    }

    void renameLogsItsFailure()
    {
        TestPatch patch;
        patch.WriteFile(QStringLiteral("verdata.mul"), "old");
        patch.WriteFile(QStringLiteral("verdata.bak"), "older");
        // Rename does not overwrite: the target exists, so the call returns false and both files
        // stay.
        QVERIFY(!FileIO().Rename(patch.Path(QStringLiteral("verdata.mul")),
                                 patch.Path(QStringLiteral("verdata.bak"))));
        QVERIFY(patch.LogLines().last().contains(
            QStringLiteral("cFileIO.Rename('%1', '%2'): ")
                .arg(patch.Path(QStringLiteral("verdata.mul")), patch.Path(QStringLiteral("verdata.bak")))));
        // The source is still in its place after the refusal, and a free name is accepted.
        QVERIFY(FileIO().Rename(patch.Path(QStringLiteral("verdata.mul")),
                                patch.Path(QStringLiteral("verdata.new"))));
        QCOMPARE(patch.ReadFile(QStringLiteral("verdata.new")), QByteArray("old"));
    }

    void byteArrayRoundTrip()
    {
        TestPatch patch;
        patch.WriteFile(QStringLiteral("block.dat"), QByteArray(100, 'o'));
        // The new content is shorter than the old. If the file were overwritten without being cut,
        // 90 old bytes would remain at its end.
        FileIO().ByteArrayToFile(QByteArray(10, 'n'), patch.Path(QStringLiteral("block.dat")));
        QCOMPARE(patch.ReadFile(QStringLiteral("block.dat")), QByteArray(10, 'n'));
        QByteArray bytes("unchanged");
        patch.WriteFile(QStringLiteral("empty.dat"), QByteArray());
        // An empty file and one that is not there both return 0 and leave the caller's bytes
        // alone. Whoever calls this must go by the count, as the array may still hold older data.
        QCOMPARE(FileIO().FileToByteArray(patch.Path(QStringLiteral("empty.dat")), bytes), 0);
        QCOMPARE(FileIO().FileToByteArray(patch.Path(QStringLiteral("missing.dat")), bytes), 0);
        QCOMPARE(bytes, QByteArray("unchanged"));
        QCOMPARE(FileIO().FileToByteArray(patch.Path(QStringLiteral("block.dat")), bytes), 10);
        QCOMPARE(bytes, QByteArray(10, 'n'));
    }

    // The old file stays whole when the new one cannot be written.
    void byteArrayToFileKeepsTheOldFileOnFailure()
    {
        TestPatch patch;
        FileIO().CreateDir(patch.Path(QStringLiteral("export")));
        const QString target = patch.Path(QStringLiteral("export"));
        // The target is a folder, so the bytes cannot be put there. The failure is logged and the
        // call does not throw.
        FileIO().ByteArrayToFile(QByteArray("new"), target);
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(patch.LogLines().last().contains(
            QStringLiteral("cFileIO.ByteArrayToFile(ByteArray(), '%1'): ").arg(target)));
    }

    void wineRegistry_data()
    {
        QTest::addColumn<QByteArray>("systemReg");
        QTest::addColumn<QString>("expected");
        // The file doubles each backslash, and C++ doubles it once more, so four here stand for a
        // single one in the key.
        const QByteArray head =
            "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
        // The number after the key and the line starting with # are not values and must be passed
        // over.
        QTest::newRow("plain key")
            << head + "[Software\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1700000000\n"
                      "#time=1d9a0c3e4a5b6c7\n"
                      "\"ExePath\"=\"C:\\\\Games\\\\UO\\\\client.exe\"\n"
            << "C:\\Games\\UO\\client.exe";
        // The key lies below Wow6432Node, and key and value names are matched without regard to
        // case. The ExePath of the other key must not be taken, and escaped quotes must not end
        // the text.
        QTest::newRow("Wow6432Node, other case, escapes")
            << head + "[Software\\\\Other] 1\n\"ExePath\"=\"wrong\"\n\n"
                      "[Software\\\\Wow6432Node\\\\origin worlds online\\\\ultima online\\\\1.0] 1700000000\n"
                      "\"Version\"=dword:00000001\n"
                      "\"exepath\"=\"D:\\\\UO \\\"Gold\\\"\\\\client.exe\"\n"
            << "D:\\UO \"Gold\"\\client.exe";
        // The escape \0 stands for a null character, and the value ends there, so "junk" is
        // dropped.
        QTest::newRow("trailing zero")
            << head + "[Software\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1\n"
                      "\"ExePath\"=\"C:\\\\UO\\\\client.exe\\0junk\"\n"
            << "C:\\UO\\client.exe";
        QTest::newRow("missing value")
            << head + "[Software\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1\n"
                      "\"Other\"=\"x\"\n"
            << "-1";
        QTest::newRow("missing key") << head << "-1";
        // With no bytes the test writes no system.reg, so the default has to come back when the
        // file is absent as well.
        QTest::newRow("no prefix") << QByteArray() << "-1";
        const QByteArray key = "[Software\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1\n";
        // The line of about 200000 characters is passed over as a whole, and the key behind it is
        // still found. The value's line ends in CR LF, which must not get into the path.
        QTest::newRow("over-long line before the key")
            << head + "\"Junk\"=\"" + QByteArray(200000, 'j') + "\"\n" + key +
                   "\"ExePath\"=\"C:\\\\UO\\\\client.exe\"\r\n"
            << "C:\\UO\\client.exe";
        // A value on such a line is not returned in part, since a cut path would name another
        // place. The default is given instead.
        QTest::newRow("value on an over-long line")
            << head + key + "\"ExePath\"=\"C:\\\\" + QByteArray(200000, 'u') + "\\\\client.exe\"\n"
            << "-1";
    }

    void wineRegistry()
    {
        QFETCH(QByteArray, systemReg);
        QFETCH(QString, expected);
        TestPatch patch;
        QTemporaryDir prefix;
        if (!systemReg.isEmpty()) {
            // The file object ends with this block, which writes its buffer to disk before the
            // registry is read.
            QFile file(prefix.filePath(QStringLiteral("system.reg")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(systemReg);
        }
        qputenv("WINEPREFIX", QFile::encodeName(prefix.path()));
        // The key is asked for as SOFTWARE while the file has Software, so each row that is found
        // also tests the matching of case. The last argument is what comes back when nothing is
        // found.
        const QString value =
            cRegistery().GetValue(QStringLiteral("SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0"),
                                  QStringLiteral("ExePath"), QStringLiteral("-1"));
        QCOMPARE(value, expected);
    }

    // A path of many parts costs no more than its length: below the first
    // part that is not there, the rest is taken as written.
    void gameFolderOfManyParts()
    {
        TestPatch patch;
        QTemporaryDir prefix;
        QDir(prefix.path()).mkpath(QStringLiteral("drive_c/Games/UO"));
        QDir(prefix.path()).mkpath(QStringLiteral("dosdevices"));
        // A prefix maps drive letters to links in dosdevices. The target is relative to that
        // folder, so "../drive_c" is the drive_c beside it.
        QFile::link(QStringLiteral("../drive_c"), prefix.filePath(QStringLiteral("dosdevices/c:")));
        qputenv("WINEPREFIX", QFile::encodeName(prefix.path()));
        // 160000 parts of two characters each. Listing a folder for each of them, or copying the
        // path each time, would make the test very slow.
        const QString parts = QStringLiteral("a\\").repeated(160000);
        const QString local = cRegistery().LocalPath(QStringLiteral("c:\\games\\uo\\") + parts);
        // The existing folders get the case they have on disk, Games/UO. The link c: stays in the
        // path and is not resolved.
        QCOMPARE(local, QDir(prefix.path()).absolutePath() + QStringLiteral("/dosdevices/c:/Games/UO/") +
                            QStringLiteral("a/").repeated(160000));
    }

    void trimAtNull()
    {
        // Text behind the null is cut off, and a text without one comes back whole.
        QCOMPARE(cRegistery::TrimAtNull(QStringLiteral("abc") + QChar(0) + QStringLiteral("def")),
                 QStringLiteral("abc"));
        QCOMPARE(cRegistery::TrimAtNull(QStringLiteral("abc")), QStringLiteral("abc"));
    }

    // The game's folder under Wine: the drive link of the prefix, with the
    // path's components matched without regard to case.
    void gameFolder_data()
    {
        QTest::addColumn<QString>("exePath");
        QTest::addColumn<QString>("expectedTail");
        QTest::newRow("exact case") << "C:\\Games\\UO\\client.exe"
                                    << "Games/UO/";
        // The drive letter and both folders differ in case from the disk, and the result shows the
        // names as they are on disk.
        QTest::newRow("other case of folders") << "c:\\GAMES\\uo\\client.exe"
                                               << "Games/UO/";
        QTest::newRow("program name in other case stays") << "C:\\Games\\UO\\Client.EXE"
                                                          << "Games/UO/Client.EXE";
        // The key is there but holds no ExePath. The path stays empty then, and is not made of the
        // default text.
        QTest::newRow("no entry") << QString() << QString();
    }

    void gameFolder()
    {
        QFETCH(QString, exePath);
        QFETCH(QString, expectedTail);
        TestPatch patch;
        QTemporaryDir prefix;
        QDir(prefix.path()).mkpath(QStringLiteral("drive_c/Games/UO"));
        QDir(prefix.path()).mkpath(QStringLiteral("dosdevices"));
        QFile::link(QStringLiteral("../drive_c"), prefix.filePath(QStringLiteral("dosdevices/c:")));
        QFile file(prefix.filePath(QStringLiteral("system.reg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "WINE REGISTRY Version 2\n\n[Software\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1\n");
        // Backslashes are doubled as the registry file wants them: C:\Games is written as
        // C:\\Games.
        if (!exePath.isEmpty())
            file.write("\"ExePath\"=\"" + exePath.toUtf8().replace("\\", "\\\\") + "\"\n");
        // Closed by hand, as the object lives to the end of the function and its buffer might
        // otherwise not be on disk when cUO reads the file.
        file.close();
        qputenv("WINEPREFIX", QFile::encodeName(prefix.path()));
        // The folder is found while the object is built, so the prefix has to be complete before
        // this line.
        const cUO uo{cRegistery()};
        if (expectedTail.isEmpty())
            QCOMPARE(uo.UO2DPath, QString());
        else
            QCOMPARE(uo.UO2DPath,
                     QDir(prefix.path()).absolutePath() + QStringLiteral("/dosdevices/c:/") + expectedTail);
    }

    // The environment variable comes before the program's setting, and the
    // setting before the registry; each folder ends in a separator.
    void gameFolderChosenByTheUser_data()
    {
        QTest::addColumn<QString>("named");  // MENDKIT_GAME_DIR; empty: unset
        QTest::addColumn<QString>("saved");  // the setting; empty: none
        QTest::addColumn<QString>("folder"); // below the test's folder; "registry": the prefix's
        QTest::addColumn<int>("origin");
        // "env" has no separator at its end and gets one, while "set/" in the next row has one
        // already and gets no second.
        QTest::newRow("variable over setting") << "env" << "set" << "env/" << int(cUO::Origin::Environment);
        QTest::newRow("setting over registry") << "" << "set/" << "set/" << int(cUO::Origin::Setting);
        QTest::newRow("registry") << "" << "" << "registry" << int(cUO::Origin::Registry);
        // A variable of blanks counts as not set, so the choice goes on to the setting and from
        // there to the registry.
        QTest::newRow("blank variable") << "  " << "" << "registry" << int(cUO::Origin::Registry);
    }

    void gameFolderChosenByTheUser()
    {
        QFETCH(QString, named);
        QFETCH(QString, saved);
        QFETCH(QString, folder);
        QFETCH(int, origin);
        TestPatch patch;
        QTemporaryDir settings;
        // This comes before the first SaveFolder, so that the setting goes to the temporary folder
        // and not among those of the person who runs the tests.
        IsolateSettings(settings);
        // The path begins with a slash and has no drive letter. It is taken as it stands, only
        // without the program's name.
        patch.WriteFile("system.reg", "[Software\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1\n"
                                      "\"ExePath\"=\"/games/uo/client.exe\"\n");
        qputenv("WINEPREFIX", QFile::encodeName(patch.Folder()));
        // Blanks are passed on unchanged, since the test folder in front of them would make a path
        // that is not blank.
        if (!named.isEmpty())
            qputenv(cUO::kEnvironmentVariable,
                    QFile::encodeName(named.trimmed().isEmpty() ? named : patch.Path(named)));
        cUO::SaveFolder(saved.isEmpty() ? QString() : patch.Path(saved));
        const cUO uo{cRegistery()};
        // Removed before the checks, because a failed one returns at once and the variable would
        // decide the rows that follow.
        qunsetenv(cUO::kEnvironmentVariable);
        QCOMPARE(int(uo.origin), origin);
        QCOMPARE(uo.UO2DPath, folder == "registry" ? QStringLiteral("/games/uo/") : patch.Path(folder));
        // Saving an empty folder takes the setting away, and reading it back then gives an empty
        // text.
        cUO::SaveFolder(QString());
        QCOMPARE(cUO::SavedFolder(), QString());
    }
};

QTEST_GUILESS_MAIN(SupportTest)
#include "test_support.moc"
