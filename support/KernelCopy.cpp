#include "support/KernelCopy.h"

#include <QFileDevice>
#include <atomic>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace KernelCopy
{

namespace
{

std::atomic<bool> g_allowed{true};

// A file opened without Qt's buffer has nothing waiting in user space that
// the kernel's copy would overtake.
int UnbufferedHandle(QIODevice& device)
{
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (!file || !file->isOpen() || !file->openMode().testFlag(QIODevice::Unbuffered)) return -1;
    return file->handle();
}

#ifdef Q_OS_UNIX
// All size bytes at position of the file; false where a write gets none done.
bool WriteAt(int output, const char* data, qint64 size, qint64 position)
{
    for (qint64 put = 0; put < size;) {
        const ssize_t wrote = pwrite(output, data + put, size_t(size - put), off_t(position + put));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        put += wrote;
    }
    return true;
}
#endif

} // namespace

bool Copy(QIODevice& from, qint64 fromPosition, QIODevice& to, qint64 toPosition, qint64 size)
{
#ifdef Q_OS_LINUX
    if (!g_allowed.load(std::memory_order_relaxed)) return false;
    const int input = UnbufferedHandle(from);
    const int output = UnbufferedHandle(to);
    if (input < 0 || output < 0 || fromPosition < 0 || toPosition < 0 || size < 0) return false;
    off_t inputAt = fromPosition;
    off_t outputAt = toPosition;
    qint64 left = size;
    while (left > 0) {
        const ssize_t copied = copy_file_range(input, &inputAt, output, &outputAt, size_t(left), 0);
        if (copied < 0 && errno == EINTR) continue;
        // None copied: the source ended early, or the kernel cannot (EXDEV,
        // ENOSYS, EOPNOTSUPP, EINVAL) or the disk is full; the plain path
        // finds out which.
        if (copied <= 0) return false;
        left -= copied;
    }
    return true;
#else
    (void)from, (void)fromPosition, (void)to, (void)toPosition, (void)size;
    return false;
#endif
}

bool CopyThrough(QIODevice& from, qint64 fromPosition, QIODevice& to, qint64 toPosition, qint64 size,
                 char* buffer, qint64 bufferSize)
{
#ifdef Q_OS_UNIX
    constexpr qint64 kPage = 4096;
    if (!g_allowed.load(std::memory_order_relaxed)) return false;
    const int input = UnbufferedHandle(from);
    const int output = UnbufferedHandle(to);
    if (input < 0 || output < 0 || fromPosition < 0 || toPosition < 0 || size < 0 || bufferSize < kPage)
        return false;
    // Whole pieces lie at a multiple of their size in the target, where the
    // system keeps them in large pieces of its cache.
    const qint64 piece = bufferSize / kPage * kPage;
    ReserveBlocks(to, toPosition, size);
    for (qint64 done = 0; done < size;) {
        const qint64 pieceEnd = qMin(size, ((toPosition + done) / piece + 1) * piece - toPosition);
        const ssize_t got = pread(input, buffer, size_t(pieceEnd - done), off_t(fromPosition + done));
        if (got < 0 && errno == EINTR) continue;
        // The source ends early or cannot be read: the plain path says why.
        if (got <= 0) return false;
        if (!WriteAt(output, buffer, got, toPosition + done)) return false;
        done += got;
    }
    return true;
#else
    (void)from, (void)fromPosition, (void)to, (void)toPosition, (void)size, (void)buffer, (void)bufferSize;
    return false;
#endif
}

void ReserveBlocks(QIODevice& to, qint64 position, qint64 size)
{
#ifdef Q_OS_LINUX
    const int output = UnbufferedHandle(to);
    if (output >= 0 && position >= 0 && size > 0)
        fallocate(output, FALLOC_FL_KEEP_SIZE, off_t(position), off_t(size));
#else
    (void)to, (void)position, (void)size;
#endif
}

void StartWriteBack(QIODevice& to, qint64 position, qint64 size)
{
#ifdef Q_OS_LINUX
    const int output = UnbufferedHandle(to);
    if (output >= 0 && position >= 0 && size > 0)
        sync_file_range(output, off_t(position), off_t(size), SYNC_FILE_RANGE_WRITE);
#else
    (void)to, (void)position, (void)size;
#endif
}

void SetAllowed(bool allowed)
{
    g_allowed.store(allowed, std::memory_order_relaxed);
}

} // namespace KernelCopy
