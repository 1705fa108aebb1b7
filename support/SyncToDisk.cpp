#include "support/SyncToDisk.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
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
