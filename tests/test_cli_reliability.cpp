// mendkit-cli when runs meet and the system gets in the way: two runs at
// one file, paths through symbolic links, a reader that goes away, a file
// size limit, signals, and folders that are missing, empty or odd.
#include "CliProgram.h"
#include "TestSupport.h"
#include "support/LittleEndian.h"
#include "support/WriterLock.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

// The long limit bounds ordinary runs and the loops that poll for a child's files. The short one
// is for runs where waiting is itself the failure, such as opening a FIFO that has no other end.
constexpr int kFinishMs = 60000;  // a child that takes longer hangs, and the test fails
constexpr int kRefusalMs = 10000; // what needs no time at all
// A listing of them is far larger than a pipe holds.
constexpr qint32 kMapBlocks = 20000;
// 20000 blocks of 196 bytes make a map of 3,920,000 bytes, which is also well above the 1 MiB that
// the file size limit test allows.
constexpr qint32 kMapBlockSize = 196;
// Block ranges include both ends, so "0:19999" is the whole map and a listing of it has kMapBlocks
// lines.
const QString kLastMapBlock = QString::number(kMapBlocks - 1);

// An absolute name comes back unchanged, since QDir::filePath puts the folder only before relative
// ones. The data file test relies on this when it expects "/tmp".
QString Join(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

// How a child is started: where its data file goes (TMPDIR, relative to its
// folder; the test's own patch keeps data/) and what else differs from this
// process.
struct Setting {
    QString tmpDir = QStringLiteral("tmp");
    QString winePrefix;        // empty: none in the folder
    // Any negative value leaves the inherited limit alone; 0 would be a real limit.
    qint64 fileSizeLimit = -1; // bytes, or none
    int ignoredSignal = 0;     // ignored when the child starts, as nohup does
};

// Returns without waiting for the child. A caller that needs its process ID calls waitForStarted
// first, and each test then ends the run with FinishProcess or waitForFinished. Everything set
// here must be in place before process.start, as QProcess hands it over at that moment.
void Start(QProcess& process, const QStringList& arguments, const QString& folder,
           const Setting& setting = Setting())
{
    // Made even when the setting names another folder, so that tests can list tmp afterwards. A
    // different tmpDir is not created, which is how a missing TMPDIR is tested.
    QDir(folder).mkpath(QStringLiteral("tmp"));
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), Join(folder, setting.tmpDir));
    // Set in every case, because a child would otherwise inherit the WINEPREFIX of whoever runs
    // the tests and its result would depend on that machine.
    environment.insert(
        QStringLiteral("WINEPREFIX"),
        Join(folder, setting.winePrefix.isEmpty() ? QStringLiteral("no-wine") : setting.winePrefix));
    process.setProcessEnvironment(environment);
#ifdef Q_OS_UNIX
    // Runs in the child between fork and exec. SIGXFSZ is as a shell with
    // ulimit -f leaves it, ending the process, whatever this one does.
    process.setChildProcessModifier([setting] {
        ::signal(SIGXFSZ, SIG_DFL);
        // An ignored signal stays ignored across exec, while a handler would be reset. That makes
        // SIG_IGN the one disposition a parent can pass on.
        if (setting.ignoredSignal != 0) ::signal(setting.ignoredSignal, SIG_IGN);
        // Leaves only the size limit out; the signal settings above apply to every child, so they
        // have to come before this return.
        if (setting.fileSizeLimit < 0) return;
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit changes. The hard limit read just before is handed back as it was,
        // and lowering a soft limit needs no privilege.
        limit.rlim_cur = rlim_t(setting.fileSizeLimit);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
#endif
    process.start(CliProgram(), arguments);
}

// Runs one command from start to end and blocks meanwhile. Tests that must act while the child is
// running use Start and FinishProcess themselves.
ProcessRun Cli(const QStringList& arguments, const QString& folder, const Setting& setting = Setting(),
               int timeoutMs = kFinishMs)
{
    QProcess process;
    Start(process, arguments, folder, setting);
    return FinishProcess(process, timeoutMs);
}

// The blocks per kind that `list` shows of a file.
QMap<QString, int> KindsListed(const QString& file, const QString& folder)
{
    // The exit code is not looked at here: a listing that fails gives an empty or short map, and
    // the caller's comparison of the counts then fails.
    const ProcessRun run = Cli({"list", file}, folder);
    QMap<QString, int> kinds;
    // The kind is the text before the first tab, so "Map\t0\t196\tFFFFFFFF" counts one for "Map".
    // A kind not seen before starts at 0 in the map.
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
        ++kinds[line.section('\t', 0, 0)];
    return kinds;
}

// A game folder's verdata.mul: one gump.
QByteArray OldVerdata()
{
    QByteArray bytes;
    le::AppendI32(bytes, 1);
    // With the count before them these make six 32-bit values, 24 bytes, so "gump" begins at byte
    // 24 and is 4 bytes long. The third and fourth fields say the same; a change to the text or
    // the number of fields must change them too.
    for (qint32 field : {12, 7, 24, 4, 0})
        le::AppendI32(bytes, field);
    return bytes + "gump";
}

// Reads the holder out of the lock file and words it as the refusal message must. The test itself
// holds the lock when it calls this, so the process named is the test and not the child.
QString LockHolder(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host, program;
    lock.getLockInfo(&pid, &host, &program);
    return QStringLiteral("%1, process %2 on %3").arg(program).arg(pid).arg(host);
}

#ifdef Q_OS_LINUX
// The data file that process pid has open, or an empty name.
QString OpenDataFile(qint64 pid)
{
    // The entries are symbolic links named by descriptor number. QDir::System keeps those in the
    // listing whose target is no ordinary file, such as pipes, or does not exist.
    QDirIterator it(QStringLiteral("/proc/%1/fd").arg(pid), QDir::AllEntries | QDir::System);
    while (it.hasNext()) {
        const QString target = QFileInfo(it.next()).symLinkTarget();
        // Linux adds " (deleted)" to the target of a file that has been unlinked, so only a data
        // file that still has its name matches.
        if (target.endsWith(QLatin1String(".dat"))) return target;
    }
    return QString();
}

// Waits until the child has made its data file, so that its signal
// handlers are in place; the child then blocks on its full pipe.
QString WaitForDataFile(const QProcess& process)
{
    // The wait is bounded: after kFinishMs the name is still empty, and the callers check for that
    // before they use it.
    QElapsedTimer clock;
    clock.start();
    QString dataFile;
    while (dataFile.isEmpty() && clock.elapsed() < kFinishMs) {
        dataFile = OpenDataFile(process.processId());
        // Sleeping here runs no event loop, so QProcess does not empty the child's pipe. Reading
        // the output at this point would let the child finish and remove the file being looked
        // for.
        if (dataFile.isEmpty()) QThread::msleep(2);
    }
    return dataFile;
}
#endif

} // namespace

// initTestCase makes the large inputs once, and the tests only read them. Each test works in a
// TestPatch folder of its own, starts children there and judges them by exit code, message and
// what is left on disk. Snapshots name data and tmp as exceptions, because Start makes tmp after
// the first snapshot and data files come and go there. A function ending in _data supplies the
// rows for the test of the same name.
class CliReliabilityTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_inputs;

    // The full path is needed because children run in the folder of their own patch, where a
    // relative name would not find the shared inputs.
    QString Input(const QString& name) const { return Join(m_inputs.path(), name); }

    // vd/verdata.mul, work/p.muo with Art blocks 0..9 and in/4_1.dat.
    bool MakeFolders(const TestPatch& patch) const
    {
        // The folders come first, as the writes and the copy need them, and the chain stops at the
        // first failure. QFile::copy does not overwrite, so this works once per patch folder.
        QDir folder(patch.Folder());
        return folder.mkpath("vd") && folder.mkpath("work") && folder.mkpath("in") &&
               WriteBytes(patch.Path("vd/verdata.mul"), OldVerdata()) &&
               QFile::copy(Input("art.muo"), patch.Path("work/p.muo")) &&
               WriteBytes(patch.Path("in/4_1.dat"), "replaced");
    }

  private slots:
    void initTestCase()
    {
        QVERIFY(m_inputs.isValid());
        QByteArray map;
        // Byte i of a block is (block + i) mod 256: block 0 starts with 0, 1, 2 and block 1 with
        // 1, 2, 3. Neighbouring blocks therefore differ, and the pattern comes round again after
        // 256 blocks.
        for (qint32 block = 0; block < kMapBlocks; ++block)
            for (int i = 0; i < kMapBlockSize; ++i)
                map.append(char((block + i) & 0xFF));
        QVERIFY(WriteBytes(Input("map.mul"), map));
        QVERIFY(WriteArt(m_inputs.path()));
        // From here on the names are relative, since these children run in the inputs folder
        // itself. A failure in this function makes QtTest skip the tests, which could not work
        // without the files.
        QCOMPARE(
            Cli({"import", "map.muo", "Map", "map.mul", "--blocks", "0:" + kLastMapBlock}, m_inputs.path())
                .code,
            0);
        // The range has ten blocks, but the tests count on kArtWithData of them in a listing, not
        // on ten.
        QCOMPARE(
            Cli({"import", "art.muo", "Art", "art.mul", "artidx.mul", "--blocks", "0:9"}, m_inputs.path())
                .code,
            0);
        // A listing of a MUO reads its record heads only; one of a verdata
        // file loads the blocks into a patch, with its data file.
        QVERIFY(QDir(m_inputs.path()).mkdir("mapvd"));
        // The install that follows adds the map to this file, which then holds one gump and 20000
        // Map blocks. The tests that read it ask for the kind Map to leave the gump out.
        QVERIFY(WriteBytes(Input("mapvd/verdata.mul"), OldVerdata()));
        QCOMPARE(Cli({"install", "map.muo", "--dir", "mapvd"}, m_inputs.path()).code, 0);
    }

    // ---- one writer at a time

    void secondWriterWaitsThenIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("written"); // the file whose lock another run holds
        // For install the locked file is not among the arguments: it is verdata.mul inside the
        // folder that --dir names. In the other rows it is the MUO the command changes.
        QTest::newRow("install") << QStringList{"install", Input("art.muo"), "--dir", "vd"}
                                 << "vd/verdata.mul";
        QTest::newRow("import") << QStringList{"import",         "work/p.muo", "Map",
                                               Input("map.mul"), "--blocks",   "0:9"}
                                << "work/p.muo";
        QTest::newRow("delete") << QStringList{"delete", "work/p.muo", "--kind", "Art"} << "work/p.muo";
        QTest::newRow("import-dat") << QStringList{"import-dat", "work/p.muo", "--kind", "Art", "--dir", "in"}
                                    << "work/p.muo";
    }

    void secondWriterWaitsThenIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, written);
        TestPatch patch;
        QVERIFY(MakeFolders(patch));
        // Spells out the lock's name, the written file plus ".lock". Should the program choose
        // another name, the two would not meet and the run would succeed instead of being refused.
        QLockFile otherRun(patch.Path(written) + ".lock");
        QVERIFY(otherRun.tryLock(0));
        // Taken after the lock is held, so the lock file is part of it. The comparison at the end
        // thus also shows that the refused run left the other's lock in place.
        const auto before = FolderSnapshot(patch.Folder(), {"data", "tmp"});

        const ProcessRun run = Cli(arguments, patch.Folder());
        QCOMPARE(run.code, 1);
        // Naming the holder proves that the child read the lock file's contents and did not merely
        // fail to create it.
        QVERIFY2(run.err.contains(" is being written by another run (" + LockHolder(otherRun) +
                                  "). Try again when it has finished."),
                 qPrintable(run.err));
        QCOMPARE(FolderSnapshot(patch.Folder(), {"data", "tmp"}), before);
    }

    void writerWaitsForTheOtherRunToFinish()
    {
        TestPatch patch;
        QVERIFY(MakeFolders(patch));
        QLockFile otherRun(patch.Path("vd/verdata.mul.lock"));
        QVERIFY(otherRun.tryLock(0));
        QProcess process;
        Start(process, {"install", Input("art.muo"), "--dir", "vd"}, patch.Folder());
        QVERIFY(process.waitForStarted());
        // A quarter of the waiting time lets the child start and meet the lock, and still leaves
        // it three quarters in which to notice the release. A pause near kWaitMs would turn this
        // into the refusal case.
        QThread::msleep(WriterLock::kWaitMs / 4);
        otherRun.unlock();
        const ProcessRun run = FinishProcess(process, kFinishMs);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // The backup must hold the bytes from before the install, which shows that the run that
        // waited replaced the file in the usual way.
        QCOMPARE(patch.ReadFile("vd/verdata.bak"), OldVerdata());
        QCOMPARE(KindsListed("vd/verdata.mul", patch.Folder()).value("Art"), kArtWithData);
    }

    // Two scripts at once (install A & install B): a run started while
    // another writes the same file waits for it, and both arrive; one that
    // was refused has changed nothing.
    void twoRunsAtOnceBothArrive_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("result");
        QTest::newRow("install") << QStringList{"install", Input("map.muo"), "--dir", "vd"}
                                 << QStringList{"install", Input("art.muo"), "--dir", "vd"}
                                 << "vd/verdata.mul";
        QTest::newRow("import") << QStringList{"import",         "new.muo",  "Map",
                                               Input("map.mul"), "--blocks", "0:" + kLastMapBlock}
                                << QStringList{"import", "new.muo", "muo", Input("art.muo")} << "new.muo";
    }

    void twoRunsAtOnceBothArrive()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, result);
        TestPatch patch;
        QVERIFY(MakeFolders(patch));
        QProcess firstProcess, secondProcess;
        Start(firstProcess, first, patch.Folder());
        // The head start makes it likely that the first run has the lock when the second arrives,
        // but the checks below don't depend on who wins.
        QThread::msleep(20);
        Start(secondProcess, second, patch.Folder());
        const ProcessRun firstRun = FinishProcess(firstProcess, kFinishMs);
        const ProcessRun secondRun = FinishProcess(secondProcess, kFinishMs);
        QMap<QString, int> expected;
        // Only the install case begins with a file that has content. new.muo does not exist at
        // first, so it can hold nothing but what the two runs bring.
        if (result.endsWith("verdata.mul")) expected["Gumps"] = 1;
        for (const ProcessRun& run : {firstRun, secondRun}) {
            if (run.code == 0) continue;
            // A run may lose the lock and be refused, as waiting has a limit and the map takes
            // long on a slow machine. Any other failure is an error.
            QCOMPARE(run.code, 1);
            QVERIFY2(run.err.contains("is being written by another run"), qPrintable(run.err));
        }
        // The expected contents follow the exit codes. If both installs succeed the file lists
        // Gumps 1, Map 20000 and Art kArtWithData; if the second was refused, Art must be absent.
        if (firstRun.code == 0) expected["Map"] = kMapBlocks;
        if (secondRun.code == 0) expected["Art"] = kArtWithData;
        // Without this, two refused runs would pass, since the unchanged file would match an
        // expectation to which nothing was added.
        QVERIFY(firstRun.code == 0 || secondRun.code == 0);
        QCOMPARE(KindsListed(result, patch.Folder()), expected);
    }

    void lockOfAKilledRunIsTakenOver()
    {
#ifndef Q_OS_UNIX
        QSKIP("killing a child needs a POSIX system");
#else
        TestPatch patch;
        QVERIFY(MakeFolders(patch));
        const QString lockFile = patch.Path("vd/verdata.mul.lock");
        QProcess process;
        Start(process, {"install", Input("map.muo"), "--dir", "vd"}, patch.Folder());
        QVERIFY(process.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        // Spins without sleeping so that the kill comes as soon as the lock file appears, while
        // the large install is still at work.
        while (!QFileInfo::exists(lockFile) && clock.elapsed() < kFinishMs) {
        }
        ::kill(pid_t(process.processId()), SIGKILL);
        // The dead child has to be reaped before the next run. Until then its process ID still
        // exists, and the lock would look as if a living process held it.
        process.waitForFinished(kFinishMs);
        // A run that ends normally removes its lock file, so finding it here shows that the kill
        // came in time and there is a stale lock to take over.
        QVERIFY2(QFileInfo::exists(lockFile), "the child was done before the kill");

        const ProcessRun run = Cli({"install", Input("art.muo"), "--dir", "vd"}, patch.Folder());
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(lockFile));
        QCOMPARE(KindsListed("vd/verdata.mul", patch.Folder()).value("Art"), kArtWithData);
#endif
    }

    // ---- symbolic links

    // The patch file is a link in a linked folder, and the link is relative:
    // the file it leads to takes the result, the links stay.
    void patchReachedThroughLinksIsSavedToItsTarget()
    {
#ifndef Q_OS_UNIX
        QSKIP("relative symbolic links need a POSIX system");
#else
        TestPatch patch;
        QDir(patch.Folder()).mkpath("proj/real");
        QVERIFY(QFile::copy(Input("art.muo"), patch.Path("proj/target.muo")));
        // A decoy for wrong path handling. The link's "../target.muo" counts from proj/real, where
        // it really lies, and leads to proj/target.muo. Shortening "lnkdir/../target.muo" as text
        // would lead to this file instead.
        QVERIFY(WriteBytes(patch.Path("target.muo"), "someone else's file"));
        // symlink stores the text as given, and the system resolves it from the folder that holds
        // the link, not from the current folder of this process.
        QVERIFY(::symlink("proj/real", QFile::encodeName(patch.Path("lnkdir")).constData()) == 0);
        QVERIFY(::symlink("../target.muo", QFile::encodeName(patch.Path("proj/real/p.muo")).constData()) ==
                0);

        const ProcessRun run =
            Cli({"import", "lnkdir/p.muo", "Map", Input("map.mul"), "--blocks", "0:3"}, patch.Folder());
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(patch.ReadFile("target.muo"), QByteArray("someone else's file"));
        QVERIFY(QFileInfo(patch.Path("lnkdir")).isSymLink());
        QVERIFY(QFileInfo(patch.Path("proj/real/p.muo")).isSymLink());
        QCOMPARE(KindsListed("proj/target.muo", patch.Folder()),
                 (QMap<QString, int>{{"Art", kArtWithData}, {"Map", 4}}));
#endif
    }

    // A link that someone put among the files the program writes in its
    // own folders is replaced, never written through.
    void ownFilesNeverWriteThroughALink_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link");
        // Each row plants the link under a name that the command itself goes on to write, be it a
        // result or a helper file.
        QTest::newRow("exported block")
            << QStringList{"export-dat", "work/p.muo", "--kind", "Art", "--dir", "vd"} << "vd/4_1.dat";
        QTest::newRow("verdata.tmp") << QStringList{"install", "work/p.muo", "--dir", "vd"}
                                     << "vd/verdata.tmp";
        QTest::newRow("verdata.bak.new")
            << QStringList{"install", "work/p.muo", "--dir", "vd"} << "vd/verdata.bak.new";
    }

    void ownFilesNeverWriteThroughALink()
    {
#ifndef Q_OS_UNIX
        QSKIP("symbolic links need a POSIX system");
#else
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        TestPatch patch;
        QVERIFY(MakeFolders(patch));
        QVERIFY(WriteBytes(patch.Path("victim"), "someone else's file"));
        QVERIFY(QFile::link(patch.Path("victim"), patch.Path(link)));

        const ProcessRun run = Cli(arguments, patch.Folder());
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(patch.ReadFile("victim"), QByteArray("someone else's file"));
        // Also true when nothing is left under that name, as for a helper that was renamed or
        // removed. What must not remain is the link.
        QVERIFY(!QFileInfo(patch.Path(link)).isSymLink());
#endif
    }

    // ---- the helper files of a replacement and the lock's place

    // A name that is only a dot and a suffix keeps its helpers beside it,
    // never beside its folder.
    void helpersStayInTheFilesFolder()
    {
        TestPatch patch;
        QVERIFY(QDir(patch.Folder()).mkpath("game"));
        QVERIFY(WriteBytes(patch.Path("game/.mul"), OldVerdata()));
        // These two stand where helpers would land if their names were built from the folder
        // "game" because nothing comes before the suffix in ".mul".
        QVERIFY(WriteBytes(patch.Path("game.tmp"), "the user's game.tmp"));
        QVERIFY(WriteBytes(patch.Path("game.bak"), "the user's game.bak"));

        const ProcessRun run = Cli({"compact", "game/.mul"}, patch.Folder());
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(patch.ReadFile("game.tmp"), QByteArray("the user's game.tmp"));
        QCOMPARE(patch.ReadFile("game.bak"), QByteArray("the user's game.bak"));
        // Here the backup keeps the whole name and adds ".bak", whereas verdata.mul gives
        // verdata.bak.
        QCOMPARE(patch.ReadFile("game/.mul.bak"), OldVerdata());
        QCOMPARE(KindsListed("game/.mul", patch.Folder()).value("Gumps"), 1);
    }

    void lockPlaceThatHoldsNoFileIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("fifo"); // else a folder
        const QStringList install{"install", "work/p.muo", "--dir", "vd"};
        const QStringList import{"import", "work/p.muo", "Map", Input("map.mul"), "--blocks", "0:3"};
        // The two kinds of obstacle fail differently: opening a FIFO can block until another
        // process opens the other end, while a folder cannot be opened as a file at all.
        QTest::newRow("install, FIFO") << install << "vd/verdata.mul.lock" << true;
        QTest::newRow("install, folder") << install << "vd/verdata.mul.lock" << false;
        QTest::newRow("compact, FIFO") << QStringList{"compact", "vd/verdata.mul"} << "vd/verdata.mul.lock"
                                       << true;
        QTest::newRow("import, FIFO") << import << "work/p.muo.lock" << true;
        QTest::newRow("delete, FIFO") << QStringList{"delete", "work/p.muo", "--kind", "Art"}
                                      << "work/p.muo.lock" << true;
    }

    void lockPlaceThatHoldsNoFileIsRefused()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs need a POSIX system");
#else
        QFETCH(QStringList, arguments);
        QFETCH(QString, lock);
        QFETCH(bool, fifo);
        TestPatch patch;
        QVERIFY(MakeFolders(patch));
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(patch.Path(lock)).constData(), 0644), 0);
        else
            QVERIFY(QDir(patch.Folder()).mkpath(lock));
        const auto before = FolderSnapshot(patch.Folder(), {"data", "tmp"});

        const ProcessRun run = Cli(arguments, patch.Folder(), Setting(), kRefusalMs);
        // Checked before the exit code, so that a hang is reported as one and not as a wrong code.
        QVERIFY2(run.finished, "the command hangs");
        QCOMPARE(run.code, 1);
        // The text ends before the description of what is there, because that differs between a
        // FIFO and a folder.
        QVERIFY2(run.err.contains("where its lock file " + patch.Path(lock) + " goes there is "),
                 qPrintable(run.err));
        QCOMPARE(FolderSnapshot(patch.Folder(), {"data", "tmp"}), before);
#endif
    }

    // verdata.mul as a link into the game's folder: the file it leads to
    // is replaced under its own lock, its backup beside it, and the link
    // stays.
    void linkedVerdataIsReplacedWhereItLeads_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("kindAdded");
        QTest::newRow("install") << QStringList{"install", "work/p.muo", "--dir", "vd"} << "Art";
        // Compact adds no kind, so an empty name stands for a result that lists the gump alone.
        QTest::newRow("compact") << QStringList{"compact", "vd/verdata.mul"} << QString();
    }

    void linkedVerdataIsReplacedWhereItLeads()
    {
#ifndef Q_OS_UNIX
        QSKIP("symbolic links need a POSIX system");
#else
        QFETCH(QStringList, arguments);
        QFETCH(QString, kindAdded);
        TestPatch patch;
        QVERIFY(MakeFolders(patch));
        QVERIFY(QDir(patch.Folder()).mkpath("game"));
        // Moving the real file away first frees its name for the link, as symlink fails where
        // something already exists.
        QVERIFY(QFile::rename(patch.Path("vd/verdata.mul"), patch.Path("game/verdata.mul")));
        QVERIFY(::symlink("../game/verdata.mul", QFile::encodeName(patch.Path("vd/verdata.mul")).constData()) ==
                0);

        {
            // Locks the file the link leads to, not the link's own name. The refusal shows that
            // the child resolves the link before it locks. The lock ends with this block, which
            // lets the next run through.
            QLockFile otherRun(patch.Path("game/verdata.mul.lock"));
            QVERIFY(otherRun.tryLock(0));
            const ProcessRun refused = Cli(arguments, patch.Folder());
            QCOMPARE(refused.code, 1);
            QVERIFY2(refused.err.contains("is being written by another run"), qPrintable(refused.err));
        }
        const ProcessRun run = Cli(arguments, patch.Folder());
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(QFileInfo(patch.Path("vd/verdata.mul")).isSymLink());
        // Nothing but the link may be in vd: a lock, backup or temporary file here would mean that
        // helpers were placed beside the link and not beside its target.
        QCOMPARE(QDir(patch.Path("vd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList{"verdata.mul"});
        QCOMPARE(patch.ReadFile("game/verdata.bak"), OldVerdata());
        QVERIFY(!QFileInfo(patch.Path("game/verdata.bak")).isSymLink());
        QMap<QString, int> expected{{"Gumps", 1}};
        if (!kindAdded.isEmpty()) expected[kindAdded] = kArtWithData;
        QCOMPARE(KindsListed("game/verdata.mul", patch.Folder()), expected);
#endif
    }

    // Names as long as a folder takes: helper names that fit, and a lock
    // that still keeps two runs apart.
    void longNamesAreSavedAndLocked_data()
    {
        QTest::addColumn<int>("length");
        // The lengths lie around the point where suffixes stop fitting into a limit of 255. With
        // ".lock" a name of 249 comes to 254 and fits, while 251 comes to 256 and does not; at 255
        // there is no room for any suffix.
        for (int length : {248, 249, 251, 255})
            QTest::newRow(qPrintable(QString::number(length))) << length;
    }

    void longNamesAreSavedAndLocked()
    {
        QFETCH(int, length);
        TestPatch patch;
        QVERIFY(MakeFolders(patch));
        // The suffix takes four of the characters, so a length of 255 means 251 letters and
        // ".muo". The folder in front does not count towards the limit on a name.
        const QString muo = QStringLiteral("work/") + QString(length - 4, QLatin1Char('p')) + ".muo";
        const QString verdata = QStringLiteral("work/") + QString(length - 4, QLatin1Char('v')) + ".mul";
        QVERIFY(QFile::copy(Input("art.muo"), patch.Path(muo)));
        QVERIFY(QFile::copy(patch.Path("vd/verdata.mul"), patch.Path(verdata)));
        const QStringList import{"import", muo, "Map", Input("map.mul"), "--blocks", "0:3"};

        // The second save has to replace a file that the first one wrote and cope with whatever
        // that one left beside it. It brings the same blocks, so Map stays at 4.
        for (int save = 0; save < 2; ++save) {
            const ProcessRun run = Cli(import, patch.Folder());
            QVERIFY2(run.code == 0, qPrintable(run.err));
        }
        QCOMPARE(KindsListed(muo, patch.Folder()), (QMap<QString, int>{{"Art", kArtWithData}, {"Map", 4}}));
        const ProcessRun compacted = Cli({"compact", verdata}, patch.Folder());
        QVERIFY2(compacted.code == 0, qPrintable(compacted.err));
        QCOMPARE(KindsListed(verdata, patch.Folder()).value("Gumps"), 1);

        // Uses the program's own lock class, because the name plus ".lock" can be too long to
        // exist and the test should not assume what is used instead.
        WriterLock otherRun(patch.Path(muo));
        QVERIFY(otherRun.Acquire());
        const ProcessRun refused = Cli(import, patch.Folder());
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains("is being written by another run"), qPrintable(refused.err));
    }

    // ---- signals

    // list | head -n 1: the reader goes away after the first line.
    void closedPipeEndsTheListingCleanly()
    {
        TestPatch patch;
        QProcess process, head;
        // Has to be set before either process starts. The listing then goes straight to head, so
        // run.out stays empty and the output is found in headRun.
        process.setStandardOutputProcess(&head);
        head.start(QStringLiteral("head"), {"-n", "1"});
        Start(process, {"list", Input("map.muo")}, patch.Folder());
        const ProcessRun run = FinishProcess(process, kFinishMs);
        const ProcessRun headRun = FinishProcess(head, kFinishMs);
        // The third column is the block's size, the 196 of kMapBlockSize.
        QCOMPARE(headRun.out, QStringLiteral("Map\t0\t196\tFFFFFFFF\n"));
        // An exit code and a message show that the program handled the failed write itself. Ended
        // by SIGPIPE, it could have given neither, nor removed its data file.
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err, QStringLiteral("mendkit-cli: cannot write to standard output\n"));
        QCOMPARE(QDir(patch.Path("tmp")).entryList(QDir::Files), QStringList());
    }

    // ulimit -f: a data file that may not grow fails the import with the
    // system's reason.
    void fileSizeLimitFailsTheWriteWithItsReason()
    {
#ifndef Q_OS_UNIX
        QSKIP("the file size limit needs a POSIX system");
#else
        TestPatch patch;
        Setting limited;
        // 1,048,576 bytes are little more than a quarter of the map's 3,920,000, so the import
        // hits the limit midway. Since the child starts with SIGXFSZ at its default, which ends
        // the process, the error below can only appear if the program deals with that signal
        // itself.
        limited.fileSizeLimit = 1 << 20;
        const ProcessRun run =
            Cli({"import", "p.muo", "Map", Input("map.mul"), "--blocks", "0:" + kLastMapBlock},
                patch.Folder(), limited);
        QCOMPARE(run.code, 1);
        // The reason is taken from strerror in this process and not spelled out, as its wording
        // depends on the system and the locale.
        QVERIFY2(run.err.contains(": " + QString::fromLocal8Bit(std::strerror(EFBIG)) +
                                  "); the patch is not saved"),
                 qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(patch.Path("p.muo")));
        QCOMPARE(QDir(patch.Path("tmp")).entryList(QDir::Files), QStringList());
#endif
    }

    void signalsEndTheRunCleanlyUnlessIgnored_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("ignoredAtStart");
#ifdef Q_OS_UNIX
        QTest::newRow("terminal closed") << int(SIGHUP) << false;
        QTest::newRow("terminal closed under nohup") << int(SIGHUP) << true;
        QTest::newRow("terminated") << int(SIGTERM) << false;
        QTest::newRow("Ctrl+C") << int(SIGINT) << false;
#endif
    }

    void signalsEndTheRunCleanlyUnlessIgnored()
    {
#ifndef Q_OS_LINUX
        QSKIP("finding the child's data file needs /proc");
#else
        QFETCH(int, signalNumber);
        QFETCH(bool, ignoredAtStart);
        TestPatch patch;
        Setting setting;
        if (ignoredAtStart) setting.ignoredSignal = signalNumber;
        QProcess process;
        // A line such as "Map\t0\t196\tFFFFFFFF" takes 19 bytes with its newline, so 20000 of them
        // come to about 380,000, far more than the 65,536 a Linux pipe usually holds. The child
        // therefore stays blocked until FinishProcess reads.
        Start(process, {"list", Input("mapvd/verdata.mul"), "--kind", "Map"}, patch.Folder(), setting);
        QVERIFY(process.waitForStarted());
        // A signal sent earlier could end the child before it has anything to clean up, and the
        // test would pass without testing it.
        QVERIFY(!WaitForDataFile(process).isEmpty());
        ::kill(pid_t(process.processId()), signalNumber);

        const ProcessRun run = FinishProcess(process, kFinishMs);
        // FinishProcess gives -1 for a run that did not exit by itself, so the signal must end the
        // process even though the cleanup comes first.
        QCOMPARE(run.code, ignoredAtStart ? 0 : -1);
        // A run started with the signal ignored must go on to the last line, not merely exit with
        // 0.
        if (ignoredAtStart) QCOMPARE(run.out.count('\n'), qsizetype(kMapBlocks));
        QCOMPARE(QDir(patch.Path("tmp")).entryList(QDir::Files), QStringList());
#endif
    }

    // ---- places

    // Where the data file lies and who may read it: TMPDIR, or the system's
    // temporary folder when TMPDIR names none, never the current folder.
    void dataFileLiesInATemporaryFolderForItsOwnerOnly_data()
    {
        QTest::addColumn<QString>("tmpDir");
        QTest::addColumn<QString>("expectedFolder"); // relative to the child's folder, or absolute
        // The data folder is there before the child starts, whereas nobody creates "no such
        // folder", which forces the fallback to /tmp.
        QTest::newRow("TMPDIR") << "data"
                                << "data";
        QTest::newRow("TMPDIR missing") << "no such folder"
                                        << "/tmp";
    }

    void dataFileLiesInATemporaryFolderForItsOwnerOnly()
    {
#ifndef Q_OS_LINUX
        QSKIP("finding the child's data file needs /proc");
#else
        QFETCH(QString, tmpDir);
        QFETCH(QString, expectedFolder);
        TestPatch patch;
        Setting setting;
        setting.tmpDir = tmpDir;
        QProcess process;
        Start(process, {"list", Input("mapvd/verdata.mul"), "--kind", "Map"}, patch.Folder(), setting);
        QVERIFY(process.waitForStarted());
        const QString dataFile = WaitForDataFile(process);
        QVERIFY(!dataFile.isEmpty());
        // The word struct is needed because stat is also the name of the function called below.
        struct stat status {
        };
        // Has to happen while the child is still blocked on its pipe: once FinishProcess lets it
        // finish, the file is gone.
        QCOMPARE(::stat(QFile::encodeName(dataFile).constData(), &status), 0);
        const ProcessRun run = FinishProcess(process, kFinishMs);
        QCOMPARE(run.code, 0);
        // The name from /proc has its links resolved already, so the expected folder is made
        // canonical too. Otherwise a temporary folder reached through a link would compare as
        // different.
        QCOMPARE(QFileInfo(dataFile).absolutePath(),
                 QDir(Join(patch.Folder(), expectedFolder)).canonicalPath());
        // The mask drops the file type bits that st_mode also carries, leaving the permissions:
        // read and write for the owner, nothing for others.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
        QVERIFY(!QFileInfo::exists(dataFile));
#endif
    }

    void emptyFolderNameIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("install") << QStringList{"install", "work/p.muo", "--dir", ""};
        QTest::newRow("export-dat") << QStringList{"export-dat", "work/p.muo", "--kind", "Art", "--dir", ""};
        QTest::newRow("import-dat") << QStringList{"import-dat", "work/p.muo", "--kind", "Art", "--dir", ""};
        // For these two commands a name of one space counts as empty as well and must give the
        // same message.
        for (const char* name : {"", " "}) {
            QTest::addRow("export-image '%s'", name)
                << QStringList{"export-image", "work/p.muo", "--kind", "Art", "--dir", name};
            QTest::addRow("export-wav '%s'", name) << QStringList{"export-wav", "work/p.muo", "--dir", name};
        }
    }

    void emptyFolderNameIsRefused()
    {
        QFETCH(QStringList, arguments);
        TestPatch patch;
        QVERIFY(MakeFolders(patch));
        const auto before = FolderSnapshot(patch.Folder(), {"data", "tmp"});
        const ProcessRun run = Cli(arguments, patch.Folder());
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err,
                 QStringLiteral("mendkit-cli: --dir wants the name of a folder, not an empty one\n"));
        QCOMPARE(FolderSnapshot(patch.Folder(), {"data", "tmp"}), before);
    }

    // A folder of .dat files that is missing or no folder imports nothing;
    // the patch is not saved again.
    void importDatNeedsItsFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("missing") << "none" << "mendkit-cli: none: no such folder\n";
        QTest::newRow("a file") << "in/4_1.dat" << "mendkit-cli: in/4_1.dat: not a folder\n";
        // vd exists but holds only verdata.mul. That is no error: the command succeeds, reports 0
        // blocks and leaves the patch as it is.
        QTest::newRow("no .dat files for the blocks") << "vd" << "";
    }

    void importDatNeedsItsFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, refusal);
        TestPatch patch;
        QVERIFY(MakeFolders(patch));
        const auto before = FolderSnapshot(patch.Folder(), {"data", "tmp"});
        const ProcessRun run =
            Cli({"import-dat", "work/p.muo", "--kind", "Art", "--dir", folder}, patch.Folder());
        QCOMPARE(run.code, refusal.isEmpty() ? 0 : 1);
        QCOMPARE(run.err, refusal);
        // Only the successful row has a report to compare; the refused ones have been judged by
        // their message on standard error.
        if (refusal.isEmpty()) QCOMPARE(run.out, "imported 0 blocks from " + folder + "\n");
        QCOMPARE(FolderSnapshot(patch.Folder(), {"data", "tmp"}), before);
    }

    // A pipe as the Wine prefix's registry is no registry: every command
    // starts without waiting for a writer that never comes.
    void pipeAsTheRegistryHangsNothing()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs need a POSIX system");
#else
        TestPatch patch;
        QDir(patch.Folder()).mkpath("wine");
        // The FIFO has no writer, so opening it for reading in the ordinary way would block for
        // good.
        QCOMPARE(::mkfifo(QFile::encodeName(patch.Path("wine/system.reg")).constData(), 0644), 0);
        Setting setting;
        setting.winePrefix = "wine";
        // The command itself needs nothing from the registry, so any long wait comes from the
        // lookup at the start. The short limit catches it.
        const ProcessRun run = Cli({"info", Input("art.muo")}, patch.Folder(), setting, kRefusalMs);
        QVERIFY2(run.finished, "the command hangs");
        QCOMPARE(run.code, 0);
#endif
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the meta-object code, which a Q_OBJECT class defined in a .cpp file needs there.
QTEST_GUILESS_MAIN(CliReliabilityTest)
#include "test_cli_reliability.moc"
