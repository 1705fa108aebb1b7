/*
 * Gives the tests a patch in a temporary folder, sample files built byte by byte, child processes
 * with captured results, and ways to make writes fail. TestPatch diverts environment and settings
 * before it creates services and opens its store, and closes the store again on destruction. The
 * limit and immutable-flag objects hold their effect for their lifetime, so their scope decides
 * which writes fail. FolderSnapshot uses Fingerprint to let a test compare a folder before and
 * after a step.
 */
#include "TestSupport.h"
#include "support/AppTitle.h"
#include "support/LittleEndian.h"
#include "support/Services.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

// The store's path is built from m_dir, so m_dir has to be initialised before store.
TestPatch::TestPatch() : store(m_dir.filePath(QStringLiteral("data")))
{
    qputenv("WINEPREFIX", QFile::encodeName(m_dir.filePath(QStringLiteral("no-wine"))));
    // Neither the user's game folder nor the user's settings reach a test.
    qunsetenv(cUO::kEnvironmentVariable);
    QStandardPaths::setTestModeEnabled(true);
    InstallUserInterface(&ui);
    // A cUO reads the environment and the settings when it is built, so both are diverted before
    // any service is created.
    CreateServices(Folder());
    // The store was given this path above, but the folder has to exist before InitPatch works in
    // it.
    QDir(m_dir.path()).mkdir(QStringLiteral("data"));
    store.InitPatch();
}

TestPatch::~TestPatch()
{
    // The store is released while the test's user interface is still installed, the reverse of the
    // constructor's order.
    store.ReleasePatch();
    InstallUserInterface(nullptr);
}

QString TestPatch::DataFolder() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

QString TestPatch::Folder() const
{
    return QDir::toNativeSeparators(m_dir.path()) + QDir::separator();
}

QStringList TestPatch::LogLines() const
{
    const QString text = QString::fromLocal8Bit(ReadFile(AppTitle() + QStringLiteral(".log")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A closing line break leaves an empty last piece: "a\r\nb\r\n" splits into three, of which
    // two are lines. A missing or empty log gives an empty list the same way.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void TestPatch::WriteFile(const QString& name, const QByteArray& bytes) const
{
    if (!WriteBytes(Path(name), bytes)) qFatal("cannot write test file %s", qPrintable(name));
}

QByteArray TestPatch::ReadFile(const QString& name) const
{
    // A file that cannot be opened reads as empty, so a test cannot tell the two apart from this
    // result.
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void IsolateSettings(const QTemporaryDir& folder)
{
    QStandardPaths::setTestModeEnabled(true);
    // setPath does not affect QSettings objects that already exist, so call this before the first
    // one is made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

MemoryDevice::MemoryDevice(const QByteArray& bytes, DeviceState state)
    : m_sequential(state == DeviceState::Sequential)
{
    // The bytes go in before opening, since an open QBuffer refuses setData. Append then puts
    // writes behind these bytes; plain WriteOnly would start at position 0 and overwrite them.
    setData(bytes);
    if (state == DeviceState::WriteOnly)
        open(QIODevice::WriteOnly | QIODevice::Append);
    else if (state != DeviceState::Closed)
        open(QIODevice::ReadOnly);
}

QByteArray IndexRecord(qint32 offset, qint32 length, qint32 extra)
{
    QByteArray record;
    le::AppendI32(record, offset);
    le::AppendI32(record, length);
    le::AppendI32(record, extra);
    return record;
}

bool WriteArt(const QString& folder)
{
    QByteArray index, data;
    // Block n holds n + 1 bytes of value n, and blocks 2, 5 and 8 are empty. Block 3 therefore
    // starts at offset 3, behind the 1 and 2 bytes of blocks 0 and 1, with length 4 and extra 48.
    // Empty blocks keep their extra value too.
    for (int block = 0; block < 10; ++block) {
        const QByteArray bytes(block + 1, char(block));
        const bool empty = block % 3 == 2;
        index += empty ? IndexRecord(-1, -1, 16 * block)
                       : IndexRecord(qint32(data.size()), qint32(bytes.size()), 16 * block);
        if (!empty) data += bytes;
    }
    return WriteBytes(QDir(folder).filePath(QStringLiteral("art.mul")), data) &&
           WriteBytes(QDir(folder).filePath(QStringLiteral("artidx.mul")), index);
}

QByteArray MuoBytes(const QList<PatchRecord>& records, qint32 version)
{
    QByteArray bytes("MUOP");
    le::AppendI32(bytes, version);
    bytes.append(3, '\0'); // name, description, author
    le::AppendI32(bytes, qint32(records.size()));
    for (const PatchRecord& record : records) {
        // The data follows its own four fields directly, so no offset is stored. One record with 5
        // bytes of data makes a file of 15 + 16 + 5 = 36 bytes.
        for (qint32 field : {record.fileId, record.block, 0, qint32(record.data.size())})
            le::AppendI32(bytes, field);
        bytes += record.data;
    }
    return bytes;
}

QByteArray VerdataBytes(const QList<PatchRecord>& records, qint32 headerCount)
{
    QByteArray table, data;
    // A headerCount of 0 or more is written as it is, so a test can claim more or fewer records
    // than the table holds.
    le::AppendI32(table, headerCount < 0 ? qint32(records.size()) : headerCount);
    // Offsets count from the start of the file and follow the real number of records, not
    // headerCount. With two records the data starts at 44; if the first has 10 bytes, the second
    // starts at 54.
    const qint32 dataStart = qint32(4 + 20 * records.size());
    for (const PatchRecord& record : records) {
        for (qint32 field :
             {record.fileId, record.block, dataStart + qint32(data.size()), qint32(record.data.size()), 0})
            le::AppendI32(table, field);
        data += record.data;
    }
    return table + data;
}

ProcessRun FinishProcess(QProcess& process, int timeoutMs)
{
    ProcessRun run;
    run.finished = process.waitForFinished(timeoutMs);
    // Also reached when the process never started. After a kill the second wait lets the process
    // end before its output is read; finished stays false.
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    // A crash counts as finished but leaves code at its initial value, because exitCode means
    // something only after a normal exit.
    if (run.finished && process.exitStatus() == QProcess::NormalExit) run.code = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

ProgramCopy::ProgramCopy(const QString& program, const QStringList& companions)
{
    // The program goes last so that m_program ends up naming its copy and not a companion's. All
    // copies share one folder, and QFile::copy does not overwrite, so two files of the same name
    // end the test run.
    const QStringList files = QStringList(companions) << program;
    for (const QString& file : files) {
        const QString copy = QDir(m_dir.path()).filePath(QFileInfo(file).fileName());
        if (!QFile::copy(file, copy)) qFatal("cannot copy %s into a temporary folder", qPrintable(file));
        m_program = copy;
    }
}

ProcessRun RunProcess(const QString& program, const QStringList& arguments, const QString& folder,
                      int timeoutMs)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return FinishProcess(process, timeoutMs);
}

#ifdef Q_OS_UNIX
// Runs in the child between fork and exec; an ignored signal stays ignored,
// so a write beyond the limit fails instead of killing it.
void LimitChildFileSize(QProcess& process, qint64 limit)
{
    // The modifier runs when the process starts, after this function has returned, so limit is
    // captured by value and the call must come before start.
    process.setChildProcessModifier([limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit current{};
        ::getrlimit(RLIMIT_FSIZE, &current);
        current.rlim_cur = rlim_t(limit);
        ::setrlimit(RLIMIT_FSIZE, &current);
    });
}

FileSizeLimit::FileSizeLimit(qint64 limit)
{
    // An ignored signal makes a write beyond the limit fail instead of killing the process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limited = m_old;
    // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard limit
    // again, and the destructor has to restore the old one.
    limited.rlim_cur = rlim_t(limit);
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes first: with the old handler back while the limit still held, a large write
    // could kill the process. Both are process-wide, so nested objects must end in reverse order.
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}
#endif

#ifdef Q_OS_LINUX
Immutable::Immutable(const QString& path) : m_path(path)
{
    m_set = Set(true);
}

Immutable::~Immutable()
{
    // Without this the temporary file could not be deleted afterwards; a failed Set(true) leaves
    // nothing to undo.
    if (m_set) Set(false);
}

bool Immutable::Set(bool on) const
{
    // Read-only is enough for the flag calls, and an immutable file could not be opened for
    // writing to clear the flag. O_NONBLOCK keeps a pipe from blocking the open.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    // The flags read above are written back with one bit changed. If reading failed, nothing is
    // written, as flags would not hold the file's real ones.
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}
#endif

QByteArray Fingerprint(const QString& path)
{
    const QFileInfo info(path);
    // Links are tested first because isDir and isFile follow them; a link would otherwise be
    // reported as its target.
    if (info.isSymLink()) return "-> " + QFile::encodeName(info.symLinkTarget());
    if (info.isDir()) return QByteArrayLiteral("<folder>");
    if (!info.isFile()) return QByteArrayLiteral("<other>");
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return QByteArrayLiteral("<unreadable>");
    return QByteArray::number(info.size()) + ' ' + hash.result().toHex();
}

QMap<QString, QByteArray> FolderSnapshot(const QString& folder, const QStringList& skipped)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        // Only the first part of the relative path is compared: skipping "logs" drops "logs/a.txt"
        // but keeps "data/logs".
        if (skipped.contains(name.section(u'/', 0, 0))) continue;
        entries[name] = Fingerprint(path);
    }
    return entries;
}

QList<qint32> PresentBlocks(const Patch& patch, int fileId)
{
    QList<qint32> blocks;
    // The upper bound spares the caller from knowing the file's block count; the list keeps the
    // order in which ForEachPresent reports blocks.
    patch.ForEachPresent(fileId, 0, INT32_MAX, [&](qint32 block, const BlockEntry&) { blocks << block; });
    return blocks;
}
