/*
 * Pushes written files and new folder entries out of the system's caches, reporting failure as
 * false with an optional reason. A file passes through Qt's buffer first and then SyncHandle;
 * folders are opened as handles, except on Windows, where SyncFolder does nothing and succeeds.
 */
#include "support/SyncToDisk.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{

bool SyncHandle(int handle)
{
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(handle))) != 0;
#else
    int result;
    // A signal can interrupt fsync before it is done, so that case is tried again.
    do
        result = ::fsync(handle);
    while (result != 0 && errno == EINTR);
    return result == 0;
#endif
}

#ifndef Q_OS_WIN
// -1 with the reason where it cannot be opened.
int OpenFolder(const QString& folder, QString* reason)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0 && reason) *reason = qt_error_string();
    return handle;
}
#endif

} // namespace

bool SyncToDisk(QFile& file, QString* reason)
{
    // fsync covers only what the system has received, so Qt's own buffer must be emptied first.
    if (!file.flush()) {
        if (reason) *reason = file.errorString();
        return false;
    }
    const int handle = file.handle();
    if (handle >= 0 && SyncHandle(handle)) return true;
    if (reason) *reason = handle < 0 ? QStringLiteral("the file is not open") : qt_error_string();
    return false;
}

bool SyncFolder(const QString& folder, QString* reason)
{
#ifdef Q_OS_WIN
    (void)folder, (void)reason;
    return true;
#else
    const int handle = OpenFolder(folder, reason);
    if (handle < 0) return false;
    // Some file systems cannot sync a folder and answer EINVAL or ENOTSUP; that counts as done.
    const bool synced = SyncHandle(handle) || errno == EINVAL || errno == ENOTSUP;
    // Read before close, which may change errno.
    if (!synced && reason) *reason = qt_error_string();
    ::close(handle);
    return synced;
#endif
}

bool SyncNewFiles(const QString& folder, QString* reason)
{
#ifdef Q_OS_LINUX
    const int handle = OpenFolder(folder, reason);
    if (handle < 0) return false;
    int result;
    do
        result = ::syncfs(handle);
    while (result != 0 && errno == EINTR);
    if (result != 0 && reason) *reason = qt_error_string();
    ::close(handle);
    return result == 0;
#else
    return SyncFolder(folder, reason);
#endif
}
