// mendkit-cli under faults: a full disk, a place that cannot be written, a
// kill in the middle of writing, odd names and paths that are no files.
// Whatever happens, the user's MUO file and verdata.mul are either byte for
// byte as they were or the complete new file, and a failure is told.
#include "CliProgram.h"
#include "TestSupport.h"
#include "core/BlockCommands.h"
#include "gamefiles/cVerdata.h"
#include "support/LittleEndian.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <limits>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

constexpr int kFinishMs = 60000;  // a child that takes longer hangs, and the test fails
constexpr int kRefusalMs = 10000; // refusing a path needs no time at all
constexpr qint32 kMapBlocks = 0x60000;
constexpr qint32 kMapBlockSize = 196;
// The existing patch of the full-disk tests: large against the 1 MB buffers.
constexpr qint32 kPatchMapBlocks = 20000;

QString Join(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

// The child works in folder and keeps its data file in folder/data, so that
// the data file of a killed run goes away with the test's folder. With a
// limit no file of the child grows beyond it: the disk is full.
void Prepare(QProcess& process, const QString& folder, qint64 fileSizeLimit)
{
    QDir(folder).mkpath(QStringLiteral("data"));
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), Join(folder, QStringLiteral("data")));
    process.setProcessEnvironment(environment);
#ifdef Q_OS_UNIX
    if (fileSizeLimit >= 0) LimitChildFileSize(process, fileSizeLimit);
#else
    Q_UNUSED(fileSizeLimit);
#endif
}

void StartCli(QProcess& process, const QStringList& arguments, const QString& folder,
              qint64 fileSizeLimit = -1)
{
    Prepare(process, folder, fileSizeLimit);
    process.start(CliProgram(), arguments);
}

ProcessRun Cli(const QStringList& arguments, const QString& folder, qint64 fileSizeLimit = -1,
               int timeoutMs = kFinishMs)
{
    QProcess process;
    StartCli(process, arguments, folder, fileSizeLimit);
    return FinishProcess(process, timeoutMs);
}

// A map.mul of blocks 0..blocks - 1: byte i of block b is (b + i) mod 256.
bool WriteMap(const QString& path, qint32 blocks)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk;
    for (qint32 block = 0; block < blocks; ++block) {
        for (int i = 0; i < kMapBlockSize; ++i)
            chunk.append(char((block + i) & 0xFF));
        if (chunk.size() < (1 << 20) && block < blocks - 1) continue;
        if (file.write(chunk) != chunk.size()) return false;
        chunk.clear();
    }
    return true;
}

// Art blocks of one byte each, enough that their verdata table (20 bytes an
// entry) outgrows 64 KiB while the patch's data file (a MUO record head and
// the byte each) stays below it.
constexpr qint32 kTinyArtBlocks = 3500;
bool WriteTinyArt(const QString& folder)
{
    QByteArray index;
    for (qint32 block = 0; block < kTinyArtBlocks; ++block)
        index += IndexRecord(block, 1, block);
    return WriteBytes(Join(folder, QStringLiteral("tiny-art.mul")), QByteArray(kTinyArtBlocks, 'a')) &&
           WriteBytes(Join(folder, QStringLiteral("tiny-artidx.mul")), index);
}

// A game folder's verdata.mul: two Art blocks and a gump.
QByteArray OldVerdata()
{
    struct Entry {
        qint32 fileId;
        qint32 block;
        QByteArray data;
    };
    const QList<Entry> entries{{4, 1, "old art one"}, {4, 2, "old art two"}, {12, 7, "old gump"}};
    QByteArray table, data;
    le::AppendI32(table, qint32(entries.size()));
    qint32 position = qint32(cVerdata::kHeaderSize + cVerdata::kEntrySize * entries.size());
    for (const Entry& entry : entries) {
        for (qint32 field : {entry.fileId, entry.block, position, qint32(entry.data.size()), entry.block})
            le::AppendI32(table, field);
        position += qint32(entry.data.size());
        data += entry.data;
    }
    return table + data;
}

// The arguments with %1 replaced by folder.
QStringList InFolder(QStringList arguments, const QString& folder)
{
    return arguments.replaceInStrings(QStringLiteral("%1"), folder);
}

QString FirstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

#ifdef Q_OS_LINUX
// The size of a file that process pid has open in folder under any name but
// skipped (a QSaveFile's temporary file, verdata.tmp), or -1. The lock file
// that the run holds open beside the file it writes does not count.
qint64 OpenFileSize(qint64 pid, const QString& folder, const QString& skipped)
{
    const QByteArray wantedFolder = QFile::encodeName(QDir(folder).canonicalPath());
    const QByteArray skippedName = QFile::encodeName(skipped);
    QDirIterator it(QStringLiteral("/proc/%1/fd").arg(pid), QDir::AllEntries | QDir::System);
    while (it.hasNext()) {
        const QByteArray link = QFile::encodeName(it.next());
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        if (length <= 0) continue;
        // An unnamed temporary file shows as "folder/#inode (deleted)".
        const QByteArray path(target, int(length));
        const qsizetype slash = path.lastIndexOf('/');
        if (path.left(slash) != wantedFolder || path.mid(slash + 1) == skippedName || path.endsWith(".lock"))
            continue;
        struct stat status {
        };
        if (::stat(link.constData(), &status) == 0) return status.st_size;
    }
    return -1;
}

// R running, S sleeping, T stopped, Z finished; X: no such process.
char ProcessState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    const qsizetype end = text.lastIndexOf(')');
    return end < 0 || end + 2 >= text.size() ? 'X' : text.at(end + 2);
}

// Lets the child run until the file it writes in folder (under any name but
// skipped) holds at least size bytes, freezes it there and kills it. True
// when the kill came while that file was still open: before the end of the
// write, or at least before the file took its final name.
bool KillWhileWriting(QProcess& process, const QString& folder, const QString& skipped, qint64 size)
{
    const qint64 pid = process.processId();
    bool landed = false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kFinishMs) {
        const char state = ProcessState(pid);
        if (state == 'Z' || state == 'X') break;
        if (OpenFileSize(pid, folder, skipped) < size) continue;
        ::kill(pid_t(pid), SIGSTOP);
        while (ProcessState(pid) != 'T' && clock.elapsed() < kFinishMs)
            QThread::usleep(100);
        landed = OpenFileSize(pid, folder, skipped) >= 0;
        break;
    }
    if (ProcessState(pid) != 'X') ::kill(pid_t(pid), SIGKILL);
    process.waitForFinished(kFinishMs);
    return landed;
}
#endif

#ifdef Q_OS_UNIX
// Paths that are there but are no regular files.
bool MakeOdd(const QString& path, const QString& kind)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("folder")) return QDir().mkpath(path);
    if (kind == QLatin1String("fifo")) return ::mkfifo(name.constData(), 0644) == 0;
    if (kind == QLatin1String("symlink loop")) return QFile::link(path, path);
    if (kind == QLatin1String("zero device")) return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("null device")) return QFile::link(QStringLiteral("/dev/null"), path);
    return false;
}
#endif

} // namespace

class CliFaultsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_inputs;
    qint64 m_fullMuoSize = 0; // the old art patch with the whole map imported

    QString Input(const QString& name) const { return Join(m_inputs.path(), name); }

    // work/p.muo: Art blocks 0..9 from the art.mul that is written beside work/.
    static bool MakeArtPatch(const TestPatch& patch)
    {
        return WriteArt(patch.Folder()) && QDir(patch.Folder()).mkpath("work") &&
               Cli({"import", "work/p.muo", "Art", "art.mul", "artidx.mul"}, patch.Folder()).code == 0;
    }

    // vd/ of a game folder: verdata.mul and the backup of an earlier install.
    static bool MakeGameFolder(const TestPatch& patch, const QString& name = QStringLiteral("vd"))
    {
        return QDir(patch.Folder()).mkpath(name) &&
               WriteBytes(patch.Path(name + QStringLiteral("/verdata.mul")), OldVerdata()) &&
               WriteBytes(patch.Path(name + QStringLiteral("/verdata.bak")), "older backup");
    }

  private slots:
    void initTestCase()
    {
        QVERIFY(m_inputs.isValid());
        QVERIFY(WriteMap(Input("map.mul"), kMapBlocks));
        QVERIFY(WriteArt(m_inputs.path()));
        QCOMPARE(Cli({"import", "big.muo", "Map", "map.mul"}, m_inputs.path()).code, 0);
        QCOMPARE(Cli({"import", "full.muo", "Art", "art.mul", "artidx.mul"}, m_inputs.path()).code, 0);
        QCOMPARE(Cli({"import", "full.muo", "Map", "map.mul"}, m_inputs.path()).code, 0);
        m_fullMuoSize = QFileInfo(Input("full.muo")).size();
        QDir(m_inputs.path()).mkdir("vd");
        QVERIFY(WriteBytes(Input("vd/verdata.mul"), OldVerdata()));
        QCOMPARE(Cli({"install", "big.muo", "--dir", "vd"}, m_inputs.path()).code, 0);
    }

    // ---- a full disk

    void fullDiskStopsTheImport_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::newRow("nothing fits") << qint64(4096);
        QTest::newRow("a tenth fits") << qint64(8 << 20);
        QTest::newRow("nearly all fits") << qint64(70 << 20);
    }

    void fullDiskStopsTheImport()
    {
#ifndef Q_OS_UNIX
        QSKIP("the file size limit needs a POSIX system");
#endif
        QFETCH(qint64, limit);
        TestPatch patch;
        QVERIFY(MakeArtPatch(patch));
        const auto before = FolderSnapshot(patch.Path("work"), {"data"});

        const ProcessRun run = Cli({"import", "work/p.muo", "Map", Input("map.mul")}, patch.Folder(), limit);
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err.count('\n'), qsizetype(1));
        QVERIFY2(run.err.startsWith("mendkit-cli: " + Input("map.mul") +
                                    ": cannot be imported completely (cannot write the "
                                    "data file "),
                 qPrintable(run.err));
        QVERIFY2(run.err.endsWith("; the patch is not saved\n"), qPrintable(run.err));
        QCOMPARE(FolderSnapshot(patch.Path("work"), {"data"}), before);
    }

    // The data file takes every block; only the new MUO file does not fit.
    void fullDiskKeepsThePreviousMuo_data()
    {
        QTest::addColumn<QStringList>("arguments"); // %1: the patch's folder
        QTest::newRow("delete") << QStringList{"delete", "%1/p.muo", "--kind", "Map", "--blocks", "0:9"};
        QTest::newRow("import-dat") << QStringList{"import-dat", "%1/p.muo", "--kind", "Art", "--dir", "in"};
        QTest::newRow("import muo") << QStringList{"import", "%1/p.muo", "muo", "more.muo"};
    }

    void fullDiskKeepsThePreviousMuo()
    {
#ifndef Q_OS_UNIX
        QSKIP("the file size limit needs a POSIX system");
#endif
        QFETCH(QStringList, arguments);
        TestPatch patch;
        QVERIFY(MakeArtPatch(patch));
        const QString lastMapBlock = QString::number(kPatchMapBlocks - 1);
        QCOMPARE(Cli({"import", "work/p.muo", "Map", Input("map.mul"), "--blocks", "0:" + lastMapBlock},
                     patch.Folder())
                     .code,
                 0);
        QCOMPARE(
            Cli({"import", "more.muo", "Map", Input("map.mul"), "--blocks", "30000:30099"}, patch.Folder())
                .code,
            0);
        QDir(patch.Folder()).mkdir("in");
        QVERIFY(WriteBytes(patch.Path("in/4_1.dat"), QByteArray(5000, 'd')));
        QDir(patch.Folder()).mkdir("ref");
        QVERIFY(QFile::copy(patch.Path("work/p.muo"), patch.Path("ref/p.muo")));
        QCOMPARE(Cli(InFolder(arguments, "ref"), patch.Folder()).code, 0);
        const qint64 newSize = QFileInfo(patch.Path("ref/p.muo")).size();
        const auto before = FolderSnapshot(patch.Path("work"), {"data"});

        const ProcessRun run = Cli(InFolder(arguments, "work"), patch.Folder(), newSize - 1);
        QCOMPARE(run.code, 1);
        QVERIFY2(FirstLine(run.err).startsWith("mendkit-cli: work/p.muo: cannot be saved (cannot "),
                 qPrintable(run.err));
        QVERIFY2(FirstLine(run.err).endsWith("; the file is unchanged"), qPrintable(run.err));
        QCOMPARE(FolderSnapshot(patch.Path("work"), {"data"}), before);
    }

    void fullDiskKeepsVerdata_data()
    {
        QTest::addColumn<bool>("mapBlocks"); // false: many one-byte Art blocks
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("message"); // how the user is told
        const QString unchanged = "Unable to install the new verdata.mul into ";
        QTest::newRow("table cannot be reserved") << false << "64 KiB" << "Unable to create ";
        QTest::newRow("data stops half-way") << true << "half-way" << unchanged;
        QTest::newRow("last byte does not fit") << true << "last byte" << unchanged;
    }

    void fullDiskKeepsVerdata()
    {
#ifndef Q_OS_UNIX
        QSKIP("the file size limit needs a POSIX system");
#endif
        QFETCH(bool, mapBlocks);
        QFETCH(QString, stop);
        QFETCH(QString, message);
        TestPatch patch;
        QVERIFY(MakeGameFolder(patch));
        QVERIFY(MakeGameFolder(patch, "ref"));
        QVERIFY(WriteTinyArt(patch.Folder()));
        const QStringList source = mapBlocks ? QStringList{"Map", Input("map.mul"), "--blocks",
                                                           "0:" + QString::number(kPatchMapBlocks - 1)}
                                             : QStringList{"Art", "tiny-art.mul", "tiny-artidx.mul"};
        QCOMPARE(Cli(QStringList{"import", "p.muo"} + source, patch.Folder()).code, 0);
        QCOMPARE(Cli({"install", "p.muo", "--dir", "ref"}, patch.Folder()).code, 0);
        const qint64 newSize = QFileInfo(patch.Path("ref/verdata.mul")).size();
        // The patch's data file takes the MUO's map records with their heads.
        const qint64 dataFileSize =
            mapBlocks ? qint64(kPatchMapBlocks) * (kMapBlockSize + 16) : qint64(kTinyArtBlocks) * (1 + 16);
        const qint64 limit = stop == "64 KiB"     ? 64 << 10
                             : stop == "half-way" ? (dataFileSize + newSize) / 2
                                                  : newSize - 1;
        QVERIFY(limit > dataFileSize);
        const auto before = FolderSnapshot(patch.Path("vd"), {"data"});

        const ProcessRun run = Cli({"install", "p.muo", "--dir", "vd"}, patch.Folder(), limit);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
        if (message.endsWith(": "))
            QVERIFY2(FirstLine(run.err).endsWith(". Your verdata.mul is unchanged."), qPrintable(run.err));
        QVERIFY2(run.err.endsWith("mendkit-cli: vd/verdata.mul: the patch was not installed\n"),
                 qPrintable(run.err));
        QCOMPARE(FolderSnapshot(patch.Path("vd"), {"data"}), before);
    }

    // ---- a place that cannot be written, also for root

    void readOnlyPlaceKeepsTheFiles_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("game folder") << "vd" << QStringList{"install", "work/p.muo", "--dir", "vd"}
                                     << "Unable to create ";
        QTest::newRow("verdata.mul itself")
            << "vd/verdata.mul" << QStringList{"install", "work/p.muo", "--dir", "vd"}
            << "Unable to install the new verdata.mul into ";
        QTest::newRow("patch folder") << "work" << QStringList{"import", "work/p.muo", "muo", "more.muo"}
                                      << "mendkit-cli: work/p.muo: cannot be saved (";
    }

    void readOnlyPlaceKeepsTheFiles()
    {
#ifndef Q_OS_LINUX
        QSKIP("the immutable attribute needs Linux");
#else
        QFETCH(QString, place);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        TestPatch patch;
        QVERIFY(MakeArtPatch(patch));
        QVERIFY(MakeGameFolder(patch));
        QCOMPARE(
            Cli({"import", "more.muo", "Map", Input("map.mul"), "--blocks", "0:99"}, patch.Folder()).code, 0);
        const auto before = FolderSnapshot(patch.Folder(), {"data"});
        ProcessRun run;
        {
            const Immutable protection(patch.Path(place));
            if (!protection.IsSet()) QSKIP("the file system refuses the immutable attribute");
            run = Cli(arguments, patch.Folder());
        }
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
        QCOMPARE(FolderSnapshot(patch.Folder(), {"data"}), before);
#endif
    }

    // ---- killed in the middle of writing

    void killDuringSaveKeepsThePreviousMuo_data()
    {
        QTest::addColumn<double>("reached"); // of the new file, when the kill comes
        QTest::newRow("as the file appears") << 0.0;
        QTest::newRow("the first records") << 0.01;
        QTest::newRow("a third") << 0.33;
        QTest::newRow("two thirds") << 0.66;
        QTest::newRow("nearly all") << 0.95;
    }

    void killDuringSaveKeepsThePreviousMuo()
    {
#ifndef Q_OS_LINUX
        QSKIP("watching the file being written needs /proc");
#else
        QFETCH(double, reached);
        TestPatch patch;
        QVERIFY(MakeArtPatch(patch));
        const ProcessRun listed = Cli({"list", "work/p.muo"}, patch.Folder());
        QCOMPARE(listed.code, 0);
        const QByteArray previous = Fingerprint(patch.Path("work/p.muo"));

        QProcess process;
        StartCli(process, {"import", "work/p.muo", "Map", Input("map.mul")}, patch.Folder());
        QVERIFY(process.waitForStarted());
        QVERIFY2(KillWhileWriting(process, patch.Path("work"), "p.muo", qint64(reached * m_fullMuoSize)),
                 "the child was done before the kill");

        // Where the system has no unnamed files the temporary file keeps a
        // name "p.muo.XXXXXX"; it is nobody's patch.
        auto after = FolderSnapshot(patch.Path("work"), {"data"});
        QCOMPARE(after.take("p.muo"), previous);
        for (const QString& left : after.keys())
            QVERIFY2(left.startsWith("p.muo."), qPrintable(left));
        const ProcessRun relisted = Cli({"list", "work/p.muo"}, patch.Folder());
        QCOMPARE(relisted.code, 0);
        QCOMPARE(relisted.out, listed.out);

        const ProcessRun next = Cli({"import", "work/p.muo", "Map", Input("map.mul")}, patch.Folder());
        QCOMPARE(next.code, 0);
        QCOMPARE(Fingerprint(patch.Path("work/p.muo")), Fingerprint(Input("full.muo")));
#endif
    }

    void killDuringInstallKeepsVerdata_data()
    {
        QTest::addColumn<double>("reached"); // of the new verdata.mul, when the kill comes
        QTest::newRow("as verdata.tmp appears") << 0.0;
        QTest::newRow("in the table") << 0.05;
        QTest::newRow("a third") << 0.33;
        QTest::newRow("two thirds") << 0.66;
        QTest::newRow("nearly all") << 0.95;
    }

    void killDuringInstallKeepsVerdata()
    {
#ifndef Q_OS_LINUX
        QSKIP("watching the file being written needs /proc");
#else
        QFETCH(double, reached);
        TestPatch patch;
        QVERIFY(MakeGameFolder(patch));
        const ProcessRun listed = Cli({"list", "vd/verdata.mul"}, patch.Folder());
        QCOMPARE(listed.code, 0);
        const auto before = FolderSnapshot(patch.Path("vd"), {"data"});
        const qint64 newSize = QFileInfo(Input("vd/verdata.mul")).size();

        QProcess process;
        StartCli(process, {"install", Input("big.muo"), "--dir", "vd"}, patch.Folder());
        QVERIFY(process.waitForStarted());
        QVERIFY2(KillWhileWriting(process, patch.Path("vd"), "verdata.mul", qint64(reached * newSize)),
                 "the child was done before the kill");

        // The killed run's lock stays too, until the next install takes it over.
        auto after = FolderSnapshot(patch.Path("vd"), {"data"});
        after.remove("verdata.tmp");
        after.remove("verdata.mul.lock");
        QCOMPARE(after, before);
        const ProcessRun relisted = Cli({"list", "vd/verdata.mul"}, patch.Folder());
        QCOMPARE(relisted.code, 0);
        QCOMPARE(relisted.out, listed.out);
        // An unfinished verdata.tmp counts no entries or has no count at all;
        // only once it is complete (a kill while it goes to disk) does it.
        const ProcessRun leftover = Cli({"list", "vd/verdata.tmp"}, patch.Folder());
        QVERIFY2(leftover.code != 0 || leftover.out.isEmpty() ||
                     Fingerprint(patch.Path("vd/verdata.tmp")) == Fingerprint(Input("vd/verdata.mul")),
                 qPrintable(FirstLine(leftover.out)));

        const ProcessRun next = Cli({"install", Input("big.muo"), "--dir", "vd"}, patch.Folder());
        QCOMPARE(next.code, 0);
        const auto installed = FolderSnapshot(patch.Path("vd"), {"data"});
        QCOMPARE(installed.keys(), QStringList({"verdata.bak", "verdata.mul", "verdata.mul.orig"}));
        QCOMPARE(installed["verdata.mul"], Fingerprint(Input("vd/verdata.mul")));
        QCOMPARE(installed["verdata.bak"], before["verdata.mul"]);
        QCOMPARE(installed["verdata.mul.orig"], before["verdata.mul"]);
#endif
    }

    // What a run killed after closing verdata.tmp, after making the
    // backup's second name, or while copying the first state leaves; the
    // next install takes none of them for its own.
    void leftoversOfAnInterruptedInstall()
    {
        TestPatch patch;
        QVERIFY(MakeArtPatch(patch));
        QVERIFY(MakeGameFolder(patch));
        QVERIFY(MakeGameFolder(patch, "ref"));
        QCOMPARE(Cli({"install", "work/p.muo", "--dir", "ref"}, patch.Folder()).code, 0);
        QVERIFY(QFile::copy(Input("vd/verdata.mul"), patch.Path("vd/verdata.tmp")));
        QVERIFY(QFile::link(patch.Path("vd/verdata.mul"), patch.Path("vd/verdata.bak.new")) ||
                QFile::copy(patch.Path("vd/verdata.mul"), patch.Path("vd/verdata.bak.new")));
        QVERIFY(WriteBytes(patch.Path("vd/verdata.mul.orig.new"), OldVerdata().left(10)));
        const QByteArray previous = Fingerprint(patch.Path("vd/verdata.mul"));

        const ProcessRun run = Cli({"install", "work/p.muo", "--dir", "vd"}, patch.Folder());
        QCOMPARE(run.code, 0);
        const auto installed = FolderSnapshot(patch.Path("vd"), {"data"});
        QCOMPARE(installed.keys(), QStringList({"verdata.bak", "verdata.mul", "verdata.mul.orig"}));
        QCOMPARE(installed["verdata.mul"], Fingerprint(patch.Path("ref/verdata.mul")));
        QCOMPARE(installed["verdata.bak"], previous);
        QCOMPARE(installed["verdata.mul.orig"], previous);
    }

    // ---- input at the edges

    void datFileNamesStayInTheirFolder_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<qint32>("block");
        QTest::newRow("first") << 0 << qint32(0);
        QTest::newRow("last FileID, largest block") << 255 << std::numeric_limits<qint32>::max();
        QTest::newRow("block -1") << 255 << qint32(-1);
        QTest::newRow("smallest block") << 0 << std::numeric_limits<qint32>::min();
        QTest::newRow("gumps") << 12 << qint32(500);
    }

    void datFileNamesStayInTheirFolder()
    {
        QFETCH(int, fileId);
        QFETCH(qint32, block);
        const QString name = mBlocks::DatFileName(fileId, block);
        QVERIFY2(QRegularExpression("^[0-9A-F]{1,2}_[0-9A-F]{1,8}\\.dat$").match(name).hasMatch(),
                 qPrintable(name));
        const QString folder = QDir::cleanPath(QDir::tempPath() + "/export");
        QCOMPARE(QFileInfo(QDir(folder).filePath(name)).absolutePath(), folder);
    }

    void unusualNamesWork_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QStringList deep;
        for (int level = 0; level < 30; ++level)
            deep << QStringLiteral("level %1 ").arg(level, 2, 10, QLatin1Char('0')) + QString(50, 'f');
        QTest::newRow("spaces and umlauts") << "Mein Ordner"
                                            << "Schätze ü.muo";
        QTest::newRow("Cyrillic") << "Папка"
                                  << "Патч данных.muo";
        QTest::newRow("200 characters") << "long" << QString(196, 'n') + ".muo";
        QTest::newRow("deep folders") << deep.join('/') << "p.muo";
    }

    void unusualNamesWork()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        TestPatch patch;
        QVERIFY(MakeArtPatch(patch));
        QVERIFY(MakeGameFolder(patch, "ref"));
        QVERIFY(MakeGameFolder(patch, folder));
        QVERIFY(WriteArt(patch.Path(folder)));
        const QString muo = folder + '/' + file;

        const ProcessRun imported =
            Cli({"import", muo, "Art", folder + "/art.mul", folder + "/artidx.mul"}, patch.Folder());
        QVERIFY2(imported.code == 0, qPrintable(imported.err));
        QCOMPARE(Cli({"list", muo}, patch.Folder()).out, Cli({"list", "work/p.muo"}, patch.Folder()).out);
        const ProcessRun installed = Cli({"install", muo, "--dir", folder}, patch.Folder());
        QVERIFY2(installed.code == 0, qPrintable(installed.err));
        QCOMPARE(Cli({"install", "work/p.muo", "--dir", "ref"}, patch.Folder()).code, 0);
        QCOMPARE(Fingerprint(patch.Path(folder + "/verdata.mul")),
                 Fingerprint(patch.Path("ref/verdata.mul")));
        QCOMPARE(Fingerprint(patch.Path(folder + "/verdata.bak")),
                 Fingerprint(patch.Path("ref/verdata.bak")));
    }

    void nonRegularFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("arguments"); // %1: the odd path
        QTest::addColumn<QString>("message");
        const QList<QPair<QString, QString>> kinds{{"folder", "not a regular file"},
                                                   {"zero device", "not a regular file"},
                                                   {"null device", "not a regular file"},
                                                   {"fifo", "not a regular file"},
                                                   {"symlink loop", "a symbolic link that leads to no file"}};
        const QList<QPair<QString, QStringList>> commands{
            {"list", {"list", "%1"}},
            {"info", {"info", "%1"}},
            {"import from", {"import", "work/p.muo", "muo", "%1"}},
            {"import verdata from", {"import", "work/p.muo", "verdata", "%1"}},
            {"import into", {"import", "%1", "Art", "art.mul", "artidx.mul"}},
            {"install", {"install", "%1", "--dir", "vd"}}};
        for (const auto& [kind, refusal] : kinds) {
            for (const auto& [name, arguments] : commands)
                QTest::addRow("%s: %s", qPrintable(kind), qPrintable(name))
                    << kind << arguments << "mendkit-cli: odd.muo: " + refusal + "\n";
            QTest::addRow("%s: verdata.mul", qPrintable(kind))
                << kind << QStringList{"install", "work/p.muo", "--dir", "odd"}
                << "Unable to install into ";
        }
    }

    void nonRegularFilesAreRefused()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs, devices and symbolic links need a POSIX system");
#else
        QFETCH(QString, kind);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        TestPatch patch;
        QVERIFY(MakeArtPatch(patch));
        QVERIFY(MakeGameFolder(patch));
        QDir(patch.Folder()).mkdir("odd");
        QVERIFY(MakeOdd(patch.Path("odd.muo"), kind));
        QVERIFY(MakeOdd(patch.Path("odd/verdata.mul"), kind));
        const auto before = FolderSnapshot(patch.Folder(), {"data"});

        const ProcessRun run = Cli(InFolder(arguments, "odd.muo"), patch.Folder(), -1, kRefusalMs);
        QVERIFY2(run.finished, "the command hangs");
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
        QCOMPARE(FolderSnapshot(patch.Folder(), {"data"}), before);
#endif
    }

    // Something other than a file where the first state goes keeps nothing:
    // the install stops instead of saying the first state is kept there.
    void oddFirstStateIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"folder", "fifo", "symlink loop", "null device"})
            QTest::newRow(kind) << QString(kind);
    }

    void oddFirstStateIsRefused()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs, devices and symbolic links need a POSIX system");
#else
        QFETCH(QString, kind);
        TestPatch patch;
        QVERIFY(MakeArtPatch(patch));
        QVERIFY(MakeGameFolder(patch));
        QVERIFY(MakeOdd(patch.Path("vd/verdata.mul.orig"), kind));
        const auto before = FolderSnapshot(patch.Path("vd"));

        const ProcessRun run = Cli({"install", "work/p.muo", "--dir", "vd"}, patch.Folder(), -1, kRefusalMs);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(patch.Path("vd/verdata.mul.orig") + " is no file, and the first state goes "
                                                                      "there: move it away. Your verdata.mul is "
                                                                      "unchanged."),
                 qPrintable(run.err));
        QCOMPARE(FolderSnapshot(patch.Path("vd")), before);
#endif
    }

    // The verdata reader itself, for callers that do not ask first.
    void verdataReaderRefusesNonRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("zero device") << "zero device";
    }

    void verdataReaderRefusesNonRegularFiles()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs and devices need a POSIX system");
#else
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString path = Join(folder.path(), "verdata.mul");
        QVERIFY(MakeOdd(path, kind));
        cVerdata verdata;
        ::alarm(10); // a read that blocks ends the test run instead of hanging it
        const qint32 code = verdata.cOpen(path);
        ::alarm(0);
        QCOMPARE(code, FileResult::CannotOpen);
        QCOMPARE(verdata.cCount(), 0);
#endif
    }

    // A .dat file that cannot be read is no empty one: the block stays.
    void unreadableDatFileKeepsTheBlock()
    {
        TestPatch patch;
        QVERIFY(MakeArtPatch(patch));
        QDir(patch.Folder()).mkdir("in");
        QFile huge(patch.Path("in/4_1.dat"));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 31));
        huge.close();
        const auto before = FolderSnapshot(patch.Path("work"), {"data"});

        const ProcessRun run =
            Cli({"import-dat", "work/p.muo", "--kind", "Art", "--dir", "in"}, patch.Folder());
        QCOMPARE(run.code, 1);
        QVERIFY2(
            run.err.startsWith("mendkit-cli: cannot import from in (cannot read "),
            qPrintable(run.err));
        QCOMPARE(FolderSnapshot(patch.Path("work"), {"data"}), before);
    }
};

QTEST_GUILESS_MAIN(CliFaultsTest)
#include "test_cli_faults.moc"
