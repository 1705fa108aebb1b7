/*
 * Reads a patch file from front to back. Both ways of opening end in StartReading, which parses
 * the header, and each cLoad then takes the record that starts where the last one ended. Opening
 * and closing return a code and leave the reason in m_error, while cLoad throws. Whether m_input
 * is open is the sole sign that the reader is in use, so a refused header closes it again.
 */
#include "core/cUOP.h"
#include "core/PatchRecords.h"
#include "support/LittleEndian.h"

using namespace FileResult;

namespace
{
constexpr quint8 kFirstVersion = 4;
constexpr quint8 kNamedVersion = 5;
} // namespace

qint32 cUOP::Refuse(qint32 code, const QString& reason)
{
    m_error = reason.isEmpty() ? FileResultText(code) : reason;
    return code;
}

qint32 cUOP::cOpen(const QString& patchFileName)
{
    if (m_input.IsOpen()) return Refuse(AlreadyOpen);
    const qint32 opened = PatchRecords::OpenExisting(m_file, patchFileName, m_error);
    if (opened != Success) return opened;
    const qint32 code = StartReading(&m_file);
    // StartReading has closed only m_input by now; the file opened by name has to be released
    // here.
    if (code != Success) m_file.close();
    return code;
}

qint32 cUOP::cOpen(QIODevice* device)
{
    if (m_input.IsOpen()) return Refuse(AlreadyOpen);
    const QString unreadable = UnreadableReason(device);
    if (!unreadable.isEmpty()) return Refuse(CannotOpen, unreadable);
    return StartReading(device);
}

qint32 cUOP::StartReading(QIODevice* device)
{
    m_input.Open(device);
    const qint32 code = ReadHeader();
    if (code != Success) m_input.Close();
    return code;
}

qint32 cUOP::ReadHeader()
{
    char head[kHeaderSize];
    QString unread = PatchRecords::ReadHeaderPart(m_input, head, kHeaderSize);
    if (!unread.isEmpty()) return Refuse(CannotOpen, unread);
    m_header.Magic = QByteArray(head, 3);
    m_header.Version = le::GetU8(head + 3);
    m_header.Count = le::GetI32(head + 4);
    m_header.Spare = le::GetI32(head + 8);
    if (m_header.Version == kNamedVersion) {
        char name[kNameSize];
        unread = PatchRecords::ReadHeaderPart(m_input, name, kNameSize);
        if (!unread.isEmpty()) return Refuse(CannotOpen, unread);
        // A name of ten characters has no zero byte after it, so the search stops at kNameSize.
        m_header.Name = QByteArray(name, int(qstrnlen(name, kNameSize)));
    }
    // The fields are stored before this test, so m_header still tells the version and count of a
    // refused file.
    if (m_header.Version != kFirstVersion && m_header.Version != kNamedVersion)
        return Refuse(UnsupportedVersion, PatchRecords::VersionRefusal(m_header.Version));
    return Success;
}

qint32 cUOP::cClose()
{
    if (!m_input.IsOpen()) return Refuse(NotOpen);
    m_input.Close();
    m_file.close();
    return Success;
}

qint32 cUOP::cLoad(quint8& fileId, qint32& block, qint32& extra, QByteArray& data, qint32& size)
{
    if (!m_input.IsOpen()) Fail(QStringLiteral("no UOP file is open for reading"));
    char head[kRecordHeadSize];
    PatchRecords::ReadHead(m_input, head, kRecordHeadSize);
    fileId = le::GetU8(head);
    block = le::GetI32(head + 1);
    size = le::GetI32(head + 5);
    extra = le::GetI32(head + 9);
    if (size > 0) PatchRecords::ReadData(m_input, data, size);
    return size;
}
