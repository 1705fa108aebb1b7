#include "support/WriterLock.h"
#include "support/SafeReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace
{

QString LockFileOf(const QString& fileName)
{
    const QFileInfo info(fileName);
    return SafeReplace::FittingName(info.path(), info.fileName(), QStringLiteral(".lock"));
}

// What stands where the lock file goes when it is no file: QLockFile would
// wait on a FIFO for good.
QString NoFileThere(const QString& lockFile)
{
    const QFileInfo info(lockFile);
    if (!info.exists() || info.isFile()) return QString();
    if (info.isDir()) return QStringLiteral("a folder");
    return QStringLiteral("no regular file (a FIFO, a device or a socket)");
}

} // namespace

WriterLock::WriterLock(const QString& fileName)
    : m_fileName(fileName), m_lockFile(LockFileOf(fileName)), m_lock(m_lockFile)
{
    // A run that holds the lock also holds its file locked by the system,
    // until it ends, by a kill too: that lock is never taken from it, however
    // long an install takes. A lock file older than this that nobody holds
    // so is left over (also one killed before it could name its run) and is
    // taken over.
    m_lock.setStaleLockTime(kWaitMs / 2);
}

bool WriterLock::Acquire()
{
    // Only a lock file that is there stands for another run. One that
    // cannot be made at all (a folder that may not be written, a disk that
    // is full) is held by nobody, and the write fails on its own.
    const QString occupant = NoFileThere(m_lockFile);
    if (!occupant.isEmpty()) {
        m_refusal = QStringLiteral("%1 cannot be written: where its lock file %2 goes there is %3. Remove it if "
                                   "no other run is under way.")
                        .arg(QDir::toNativeSeparators(m_fileName), QDir::toNativeSeparators(m_lockFile), occupant);
        return false;
    }
    if (m_lock.tryLock(kWaitMs) || m_lock.error() != QLockFile::LockFailedError) return true;
    m_refusal = QStringLiteral("%1 is being written by another run (%2). Try again when it has finished.")
                    .arg(QDir::toNativeSeparators(m_fileName), HolderText());
    return false;
}

QString WriterLock::HolderText() const
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!m_lock.getLockInfo(&pid, &host, &program))
        return QStringLiteral("its lock file %1 cannot be read; delete it if no other run is under way")
            .arg(QDir::toNativeSeparators(m_lockFile));
    const QString holder = QStringLiteral("%1, process %2 on %3").arg(program).arg(pid).arg(host);
    if (host == QSysInfo::machineHostName()) return holder;
    // A run on another machine of a shared folder cannot be seen ending.
    return holder + QStringLiteral("; delete %1 if that run has ended").arg(QDir::toNativeSeparators(m_lockFile));
}
