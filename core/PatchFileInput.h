#pragma once
// Buffered, sequential reading of a patch file (MUO, UOP) that checks every
// length read from the file against what the file still holds before
// anything is allocated: no record can make the program read past the end
// or allocate more than the file's own size.
//
// Records are small and read one after the other, so the file is read
// through one read-ahead window of its own, one system call per window.

#include "support/Failure.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>

class PatchFileInput
{
  public:
    static constexpr qint64 kReadAheadSize = 1 << 20;

    // Existing files only, opened for reading and writing as the patch file
    // classes always have: a file that may not be written is not opened.
    bool Open(const QString& fileName)
    {
        Close();
        m_file.setFileName(fileName);
        // Unbuffered: the read-ahead window is the only buffer.
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
            return false;
        m_size = m_file.size();
        return true;
    }
    void Close()
    {
        m_file.close();
        m_window.clear();
        m_windowUsed = 0;
        m_position = 0;
    }
    bool IsOpen() const { return m_file.isOpen(); }
    QString ErrorString() const { return m_file.errorString(); }
    qint64 Position() const { return m_position; }
    qint64 Remaining() const { return m_size - m_position; }

    // False when the file ends first.
    bool Read(char* bytes, qint64 size) { return size >= 0 && Remaining() >= size && Take(bytes, size); }
    bool ReadByte(char& byte) { return Read(&byte, 1); }

    // The fixed-size head of the next record; fails when the file ends first.
    void ReadHead(char* bytes, qint64 size)
    {
        const qint64 start = Position();
        if (!Read(bytes, size))
            Fail(QStringLiteral(
                     "the record at byte %1 is cut short: its head needs %2 bytes, the file holds %3")
                     .arg(start)
                     .arg(size)
                     .arg(qMax<qint64>(0, m_size - start)));
    }

    // size (> 0) bytes of record data into data, reusing its memory.
    void ReadData(QByteArray& data, qint32 size)
    {
        const qint64 start = Position();
        if (size > Remaining())
            Fail(QStringLiteral(
                     "the record data at byte %1 is cut short: it needs %2 bytes, the file holds %3")
                     .arg(start)
                     .arg(size)
                     .arg(Remaining()));
        data.resize(size);
        if (!Take(data.data(), size))
            Fail(QStringLiteral("cannot read %1 bytes at byte %2: %3")
                     .arg(size)
                     .arg(start)
                     .arg(ErrorString()));
    }

  private:
    // The next size bytes, which the file holds: from the window, refilled
    // when it runs out; a read at least as large as the window goes to the
    // file directly. The file's own position is always the window's end.
    bool Take(char* bytes, qint64 size)
    {
        while (size > 0) {
            const qint64 available = m_window.size() - m_windowUsed;
            if (available == 0) {
                if (size >= kReadAheadSize) return ReadDirect(bytes, size);
                if (!FillWindow()) return false;
                continue;
            }
            const qint64 count = qMin(available, size);
            std::memcpy(bytes, m_window.constData() + m_windowUsed, size_t(count));
            m_windowUsed += count;
            m_position += count;
            bytes += count;
            size -= count;
        }
        return true;
    }

    bool FillWindow()
    {
        const qint64 length = qMin(kReadAheadSize, Remaining());
        m_window.resize(length);
        m_windowUsed = 0;
        if (length > 0 && m_file.read(m_window.data(), length) == length) return true;
        m_window.resize(0);
        return false;
    }

    bool ReadDirect(char* bytes, qint64 size)
    {
        if (m_file.read(bytes, size) != size) return false;
        m_position += size;
        return true;
    }

    QFile m_file;
    qint64 m_size = 0;
    qint64 m_position = 0;   // of the next byte handed out
    QByteArray m_window;     // bytes read ahead, ending at the file's position
    qint64 m_windowUsed = 0; // of them already handed out
};
