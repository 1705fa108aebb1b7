#include "support/ReadAhead.h"
#include "support/WritableMemory.h"

#include <QFileDevice>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace
{

// A file opened without Qt's buffer is read at a position in one system
// call (pread) instead of a seek and a read: a walk in another order than
// the file's (an install's old entries in key order) makes one per entry.
// -1 where the device is no such file, -2 where reading fails (errno
// says why), else the bytes read (fewer only at the file's end).
qint64 ReadByHandle(QIODevice& device, qint64 position, char* out, qint64 size)
{
#ifdef Q_OS_UNIX
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (!file || !file->openMode().testFlag(QIODevice::Unbuffered) || file->handle() < 0) return -1;
    qint64 got = 0;
    while (got < size) {
        const ssize_t read = pread(file->handle(), out + got, size_t(size - got), off_t(position + got));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return -2;
        if (read == 0) break;
        got += read;
    }
    return got;
#else
    (void)device, (void)position, (void)out, (void)size;
    return -1;
#endif
}

} // namespace

void ReadAhead::Open(QIODevice* device)
{
    Close();
    m_device = device;
    m_size = device->size();
}

void ReadAhead::Close()
{
    m_device = nullptr;
    m_size = 0;
    m_window.clear();
    m_windowStart = 0;
    m_lastEnd = 0;
    m_jumped = false;
    m_shortened.clear();
}

QString ReadAhead::ErrorString() const
{
    if (!m_shortened.isEmpty()) return m_shortened;
    return m_device ? m_device->errorString() : QStringLiteral("no device is open");
}

bool ReadAhead::ReadOutsideWindow(qint64 position, char* out, qint64 size)
{
    if (!Holds(position, size)) return false;
    const bool inOrder = WindowCanServe(position, size);
    m_jumped = false;
    if (!inOrder) {
        m_lastEnd = position + size;
        return ReadDevice(position, out, size);
    }
    if (!FillWindow(position)) return false;
    std::memcpy(out, m_window.constData(), size_t(size));
    m_lastEnd = position + size;
    return true;
}

const char* ReadAhead::ViewOutsideWindow(qint64 position, qint64 size, QByteArray& spill)
{
    if (!Holds(position, size)) return nullptr;
    const bool inOrder = WindowCanServe(position, size);
    m_jumped = false;
    m_lastEnd = position + size;
    if (inOrder) return FillWindow(position) ? m_window.constData() : nullptr;
    if (spill.size() != size) spill.resize(size);
    return ReadDevice(position, spill.data(), size) ? spill.constData() : nullptr;
}

// Holds has made sure that the device has the bytes asked for, so the
// window does.
bool ReadAhead::FillWindow(qint64 position)
{
    const qint64 size = qMin(m_windowSize, m_size - position);
    // Keeps its memory from one window to the next; the first read fills
    // fresh pages, which are made ready in one call.
    if (size > m_window.capacity()) {
        m_window.resize(size);
        WritableMemory::Prepare(m_window.data(), size_t(size));
    }
    m_window.resize(size);
    m_windowStart = position;
    if (ReadDevice(position, m_window.data(), size)) return true;
    m_window.resize(0);
    return false;
}

// Any other device already at position (the window's end, in a sequential
// walk) needs no seek.
bool ReadAhead::ReadDevice(qint64 position, char* out, qint64 size)
{
    qint64 got = ReadByHandle(*m_device, position, out, size);
    if (got == -2) {
        m_shortened = qt_error_string(errno);
        return false;
    }
    if (got == -1) {
        if (m_device->pos() != position && !m_device->seek(position)) return false;
        got = m_device->read(out, size);
    }
    if (got == size) return true;
    // Holds made sure the bytes were there at Open: the system reads fewer
    // without a failure only from a file cut short since.
    if (got >= 0)
        m_shortened = QStringLiteral("it holds %1 bytes now, fewer than when it was opened (%2)")
                          .arg(m_device->size())
                          .arg(m_size);
    return false;
}

QString UnreadableReason(const QIODevice* device)
{
    if (!device) return QStringLiteral("no device was given");
    if (!device->isReadable()) return QStringLiteral("the device is not open for reading");
    if (device->isSequential()) return QStringLiteral("the device can only be read in sequence");
    return QString();
}

QString DeviceName(const QIODevice& device)
{
    if (const auto* file = qobject_cast<const QFileDevice*>(&device)) return file->fileName();
    return device.objectName().isEmpty() ? QStringLiteral("the device") : device.objectName();
}
