// The helper names of a file that is replaced, and the first state that is
// kept once.
#include "TestSupport.h"
#include "support/Failure.h"
#include "support/SafeReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// A file that cannot be opened reads as empty, so comparing the result with bytes that are not
// empty also proves that the file is there.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The tests go from names to use: first which helper names a file gets, then when two files would
// share them, then the first state kept by itself, and last a whole replacement that uses all of
// them.
class SafeReplaceTest : public QObject
{
    Q_OBJECT

  private slots:
    void helpersLieBesideTheFileAndFit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("temporary"); // empty: only checked to fit
        QTest::addColumn<QString>("backup");
        // Only the suffix .mul is taken off before .tmp and .bak are added, in whatever case it is
        // written. Any other name keeps its suffix, and a bare ".mul" is kept whole because
        // nothing would be left of it.
        QTest::newRow("verdata.mul") << "verdata.mul" << "verdata.tmp" << "verdata.bak";
        QTest::newRow("only a suffix") << ".mul" << ".mul.tmp" << ".mul.bak";
        QTest::newRow("no suffix") << "verdata" << "verdata.tmp" << "verdata.bak";
        QTest::newRow("upper-case MUL") << "VERDATA.MUL" << "VERDATA.tmp" << "VERDATA.bak";
        QTest::newRow("another suffix: the stem's backup is the MUL's")
            << "verdata.test" << "verdata.test.tmp" << "verdata.test.bak";
        // 251 letters and the 4 bytes of ".mul" make 255 bytes, so a helper with a longer ending
        // has to shorten the stem.
        QTest::newRow("255 bytes") << QString(251, QLatin1Char('v')) + ".mul" << QString() << QString();
        // The length counts in bytes, not letters: 125 * 2 + 1 + 4 = 255 bytes in UTF-8, though
        // the name has only 130 characters. Both rows leave the expected names empty, so only the
        // fit is checked.
        QTest::newRow("255 bytes of two-byte letters")
            << QString(125, QChar(0xE9)) + "v.mul" << QString() << QString();
    }

    void helpersLieBesideTheFileAndFit()
    {
        QFETCH(QString, name);
        QFETCH(QString, temporary);
        QFETCH(QString, backup);
        QTemporaryDir folder;
        // Only the folder is made. The names are derived from the path without the file having to
        // exist.
        QVERIFY(QDir(folder.path()).mkdir("game"));
        const QString file = QDir(folder.path()).filePath("game/" + name);
        const SafeReplace::Names names = SafeReplace::NamesBeside(file);
        QCOMPARE(QFileInfo(names.file).fileName(), name);
        const QStringList helpers{names.temporary,  names.backup,        names.backupNew,
                                  names.firstState, names.firstStateNew, names.lock};
        // Helpers stay in the file's own folder, where a rename can put them in place without
        // copying to another disk. None may be the file itself, as writing that helper would
        // destroy it.
        for (const QString& helper : helpers) {
            QCOMPARE(QFileInfo(helper).absolutePath(), QFileInfo(names.file).absolutePath());
            QVERIFY2(QFile::encodeName(QFileInfo(helper).fileName()).size() <= SafeReplace::kLongestName,
                     qPrintable(helper));
            QVERIFY(helper != names.file);
        }
        // Duplicates fall together in a set, so equal sizes prove that the six names differ, even
        // after they were shortened.
        QCOMPARE(QSet<QString>(helpers.begin(), helpers.end()).size(), helpers.size());
        QVERIFY(!SafeReplace::NamedLikeItsHelpers(names));
        if (!temporary.isEmpty()) {
            QCOMPARE(QFileInfo(names.temporary).fileName(), temporary);
            QCOMPARE(QFileInfo(names.backup).fileName(), backup);
            // The first state adds its ending to the full name, suffix included: verdata.mul.orig,
            // next to the backup verdata.bak.
            QCOMPARE(QFileInfo(names.firstState).fileName(), name + ".orig");
        }
    }

    // A file not named .mul shares its helpers with the MUL of its name
    // beside it, whatever the MUL's case; no other file does.
    void helpersOfAMulBesideAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("beside");
        QTest::addColumn<bool>("refused");
        // Both names lead to verdata.tmp and verdata.bak, so replacing one file would overwrite
        // the backup of the other.
        QTest::newRow("no suffix") << "verdata" << "verdata.mul" << true;
        QTest::newRow("another suffix, the MUL in capitals") << "verdata.test" << "verdata.test.MUL" << true;
        QTest::newRow("a MUL of another stem") << "verdata" << "art.mul" << false;
        // The first file has the backup verdata.bak and the second verdata.mul.bak, so nothing is
        // shared.
        QTest::newRow("a MUL beside a MUL") << "verdata.mul" << "verdata.mul.mul" << false;
    }

    void helpersOfAMulBesideAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, beside);
        QFETCH(bool, refused);
        QTemporaryDir folder;
        // Both files have to exist, since the check looks for a MUL that really lies in the
        // folder.
        for (const QString& file : {name, beside}) {
            QFile made(QDir(folder.path()).filePath(file));
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        const SafeReplace::Names names = SafeReplace::NamesBeside(QDir(folder.path()).filePath(name));
        QCOMPARE(SafeReplace::NamedLikeItsHelpers(names), refused);
    }

    // A file changed in place later keeps its first state as a copy; a
    // second call keeps the first one; a file that is not there is kept as
    // the bytes that stand for none.
    void firstStateIsKeptOnce()
    {
        QTemporaryDir folder;
        const QString file = QDir(folder.path()).filePath("map0.mul");
        const SafeReplace::Names names = SafeReplace::NamesBeside(file);
        // Without the file and without bytes to stand for it there is nothing to keep, so the call
        // returns false and makes no file.
        QVERIFY(!SafeReplace::KeepFirstState(names, SafeReplace::FirstStateAs::Copy));
        QVERIFY(!QFileInfo::exists(names.firstState));
        QVERIFY(SafeReplace::KeepFirstState(names, SafeReplace::FirstStateAs::Copy, "none"));
        QCOMPARE(ReadAll(names.firstState), QByteArray("none"));
        QVERIFY(QFile::remove(names.firstState));

        QVERIFY(WriteBytes(file, "first"));
        QVERIFY(SafeReplace::KeepFirstState(names, SafeReplace::FirstStateAs::Copy));
        QFile changed(file);
        QVERIFY(changed.open(QIODevice::ReadWrite));
        // These five bytes overwrite the same file in place. A second name for that file would now
        // read "FIRST", so the "first" found below proves that a copy was taken.
        QCOMPARE(changed.write("FIRST"), qint64(5));
        changed.close();
        QVERIFY(WriteBytes(file + ".other", "second"));
        QVERIFY(QFile::remove(file) && QFile::rename(file + ".other", file));
        // The first state exists already, so false is returned and the other way of keeping it
        // makes no difference, although the file has since been exchanged.
        QVERIFY(!SafeReplace::KeepFirstState(names, SafeReplace::FirstStateAs::SecondName));
        QCOMPARE(ReadAll(names.firstState), QByteArray("first"));
        QVERIFY(!QFileInfo::exists(names.firstStateNew));
    }

    // A replacement that stops before the new file is in place leaves the
    // folder as it was, the first state it made included; one that
    // finishes keeps the previous file and the first state.
    void replacementKeepsOrLeavesNothing()
    {
        QTemporaryDir folder;
        const QString file = QDir(folder.path()).filePath("verdata.mul");
        QVERIFY(WriteBytes(file, "old"));
        {
            // The steps have a fixed order: take the lock, clear what an earlier run left, write
            // the temporary file, put it in place. The braces end the object's life before the
            // folder is looked at.
            SafeReplace::Replacement stopped(file, {});
            QVERIFY(stopped.Lock());
            stopped.ClearLeftovers();
            QVERIFY(WriteBytes(stopped.Files().temporary, "new"));
            // The folder is made after ClearLeftovers, so that it is still in the way when
            // PutInPlace wants the name.
            QVERIFY(QDir(folder.path()).mkdir("verdata.bak")); // the backup cannot take its name
            QVERIFY_THROWS_EXCEPTION(Failure, stopped.PutInPlace());
            QVERIFY(!stopped.NewInPlace());
            stopped.Discard();
            QVERIFY(QDir(folder.path()).rmdir("verdata.bak"));
        }
        // Hidden files are listed too, so a lock or helper left behind under any name would be
        // seen.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"verdata.mul"});
        QCOMPARE(ReadAll(file), QByteArray("old"));

        // A second replacement of the same file can take the lock again, which shows that the
        // stopped one gave it back.
        SafeReplace::Replacement done(file, {});
        QVERIFY(done.Lock());
        done.ClearLeftovers();
        QVERIFY(WriteBytes(done.Files().temporary, "new"));
        done.PutInPlace();
        // All three hold only after a finished replacement. The first state is made now because
        // the stopped run took its own away again.
        QVERIFY(done.NewInPlace() && done.FirstStateMade() && done.HadPrevious());
        QCOMPARE(ReadAll(file), QByteArray("new"));
        // After the first replacement the backup and the first state hold the same bytes. They
        // part with the next one, as the first state is kept once.
        QCOMPARE(ReadAll(done.Files().backup), QByteArray("old"));
        QCOMPARE(ReadAll(done.Files().firstState), QByteArray("old"));
    }
};

QTEST_GUILESS_MAIN(SafeReplaceTest)
#include "test_safereplace.moc"
