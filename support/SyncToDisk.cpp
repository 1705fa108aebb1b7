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
    do
        result = ::fsync(handle);
    while (result != 0 && errno == EINTR);
    return result == 0;
#endif
}

} // namespace

bool SyncToDisk(QFile& file, QString* reason)
{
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
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        if (reason) *reason = qt_error_string();
        return false;
    }
    const bool synced = SyncHandle(handle) || errno == EINVAL || errno == ENOTSUP;
    if (!synced && reason) *reason = qt_error_string();
    ::close(handle);
    return synced;
#endif
}
