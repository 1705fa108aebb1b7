#include "support/ReadAhead.h"
#include "support/WritableMemory.h"

#include <QFileDevice>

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

// A device already at position (the window's end, in a sequential walk)
// needs no seek.
bool ReadAhead::ReadDevice(qint64 position, char* out, qint64 size)
{
    if (m_device->pos() != position && !m_device->seek(position)) return false;
    const qint64 got = m_device->read(out, size);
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
