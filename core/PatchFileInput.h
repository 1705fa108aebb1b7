#pragma once
// Buffered, sequential reading of a patch file (MUO, UOP) that checks every
// length read from the file against what the file still holds before
// anything is allocated: no record can make the program read past the end
// or allocate more than the file's own size.

#include "support/Failure.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class PatchFileInput
{
  public:
    // Existing files only, opened for reading and writing as the patch file
    // classes always have: a file that may not be written is not opened.
    bool Open(const QString& fileName)
    {
        m_file.setFileName(fileName);
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return false;
        m_size = m_file.size();
        return true;
    }
    void Close() { m_file.close(); }
    bool IsOpen() const { return m_file.isOpen(); }
    QString ErrorString() const { return m_file.errorString(); }
    qint64 Position() const { return m_file.pos(); }
    qint64 Remaining() const { return m_size - m_file.pos(); }

    // False when the file ends first.
    bool Read(char* bytes, qint64 size) { return Remaining() >= size && m_file.read(bytes, size) == size; }
    bool ReadByte(char& byte) { return m_file.getChar(&byte); }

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
        if (m_file.read(data.data(), size) != size)
            Fail(QStringLiteral("cannot read %1 bytes at byte %2: %3")
                     .arg(size)
                     .arg(start)
                     .arg(ErrorString()));
    }

  private:
    QFile m_file;
    qint64 m_size = 0;
};
