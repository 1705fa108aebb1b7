#pragma once
// Reading a file, or any random-access device, through one large read-ahead
// window. The game's files and our patch files are mostly read from front to
// back, so a read that starts where the last one ended, or a little after it,
// refills the window from there: one system call per window instead of one
// per block. A read elsewhere, or one at least as large as the window, goes
// to the device on its own, so that a file in another order costs one read
// per block rather than a window each.
//
// Every read is checked against the device's size first: no length read
// from a file can make a reader allocate more than the file holds or read
// past its end.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstring>

class ReadAhead
{
  public:
    // A forward jump up to this far from the end of the last read still
    // counts as reading in order: indexes and tables skip unused blocks.
    static constexpr qint64 kSequentialGap = 64 << 10;

    explicit ReadAhead(qint64 windowSize) : m_windowSize(windowSize) {}

    // Reads from device, open for reading and random access, up to its
    // present size. The device stays the caller's; Close only forgets it.
    void Open(QIODevice* device);
    void Close();
    bool IsOpen() const { return m_device != nullptr; }
    QIODevice* Device() const { return m_device; }
    QString ErrorString() const;

    // The bytes reads may reach: the device's size at Open, or what a writer
    // of the device has made sure it holds since.
    qint64 Size() const { return m_size; }
    void SetSize(qint64 size) { m_size = size; }
    bool Holds(qint64 position, qint64 size) const
    {
        return position >= 0 && size >= 0 && size <= m_size - position;
    }

    // Sequential reading: the next read starts where the last one ended.
    qint64 Position() const { return m_lastEnd; }
    qint64 Remaining() const { return m_size - m_lastEnd; }
    bool Read(char* out, qint64 size) { return ReadAt(m_lastEnd, out, size); }
    // Goes on from position, behind bytes the caller had another way.
    void SkipTo(qint64 position) { m_lastEnd = position; }
    // Goes on from position, past bytes nobody reads: the next read there
    // counts as one elsewhere, unless the window holds it.
    void JumpTo(qint64 position)
    {
        m_lastEnd = position;
        m_jumped = true;
    }

    // The size bytes at position into out; false, with out in any state,
    // where the device does not hold them all or reading fails.
    bool ReadAt(qint64 position, char* out, qint64 size)
    {
        if (!InWindow(position, size)) return ReadOutsideWindow(position, out, size);
        std::memcpy(out, WindowAt(position), size_t(size));
        m_lastEnd = position + size;
        m_jumped = false;
        return true;
    }

    // The same bytes without a copy where the window can serve them: in the
    // window (valid until the next read), or else read into spill, which is
    // resized to size. Null where ReadAt would fail.
    const char* View(qint64 position, qint64 size, QByteArray& spill)
    {
        if (!InWindow(position, size)) return ViewOutsideWindow(position, size, spill);
        m_lastEnd = position + size;
        m_jumped = false;
        return WindowAt(position);
    }

  private:
    bool InWindow(qint64 position, qint64 size) const
    {
        return position >= m_windowStart && size >= 0 && size <= m_windowStart + m_window.size() - position;
    }
    const char* WindowAt(qint64 position) const { return m_window.constData() + (position - m_windowStart); }
    bool WindowCanServe(qint64 position, qint64 size) const
    {
        return !m_jumped && position >= m_lastEnd && position - m_lastEnd <= kSequentialGap &&
               size < m_windowSize;
    }
    bool ReadOutsideWindow(qint64 position, char* out, qint64 size);
    const char* ViewOutsideWindow(qint64 position, qint64 size, QByteArray& spill);
    bool FillWindow(qint64 position);
    bool ReadDevice(qint64 position, char* out, qint64 size);

    qint64 m_windowSize;
    QIODevice* m_device = nullptr;
    qint64 m_size = 0;
    QByteArray m_window; // bytes of the device from m_windowStart on
    qint64 m_windowStart = 0;
    qint64 m_lastEnd = 0; // end of the last bytes read
    bool m_jumped = false; // JumpTo since the last read outside the window
    QString m_shortened; // why a read got fewer bytes than the device held at Open
};

// Why a reader cannot read device, or an empty string when it can: it must
// be open for reading and allow random access.
QString UnreadableReason(const QIODevice* device);

// How failure texts name a device: a file by its name, anything else by its
// object name where it has one.
QString DeviceName(const QIODevice& device);
