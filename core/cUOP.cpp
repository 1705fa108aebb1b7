#include "core/cUOP.h"
#include "support/LittleEndian.h"

#include <QFileInfo>

using namespace PatchFileResult;

namespace
{
constexpr quint8 kFirstVersion = 4;
constexpr quint8 kNamedVersion = 5;
} // namespace

qint32 cUOP::Refuse(qint32 code, const QString& reason)
{
    m_error = reason;
    return code;
}

qint32 cUOP::cOpen(const QString& patchFileName)
{
    if (m_input.IsOpen()) return Refuse(AlreadyOpen, QStringLiteral("a file is already open"));
    if (!QFileInfo(patchFileName).isFile()) return Refuse(NoSuchFile, QStringLiteral("no such file"));
    if (!m_input.Open(patchFileName)) return Refuse(CannotOpen, m_input.ErrorString());
    const qint32 code = ReadHeader();
    if (code != Success) m_input.Close();
    return code;
}

qint32 cUOP::ReadHeader()
{
    char head[kHeaderSize];
    if (!m_input.Read(head, kHeaderSize))
        return Refuse(CannotOpen, QStringLiteral("the header is cut short"));
    m_header.Magic = QByteArray(head, 3);
    m_header.Version = le::GetU8(head + 3);
    m_header.Count = le::GetI32(head + 4);
    m_header.Spare = le::GetI32(head + 8);
    if (m_header.Version == kNamedVersion) {
        char name[kNameSize];
        if (!m_input.Read(name, kNameSize))
            return Refuse(CannotOpen, QStringLiteral("the header is cut short"));
        m_header.Name = QByteArray(name, int(qstrnlen(name, kNameSize)));
    }
    if (m_header.Version != kFirstVersion && m_header.Version != kNamedVersion)
        return Refuse(UnsupportedVersion, QStringLiteral("unsupported version %1").arg(m_header.Version));
    return Success;
}

qint32 cUOP::cClose()
{
    if (!m_input.IsOpen()) return NotOpen;
    m_input.Close();
    return Success;
}

qint32 cUOP::cLoad(quint8& fileId, qint32& block, qint32& extra, QByteArray& data, qint32& size)
{
    if (!m_input.IsOpen()) Fail(QStringLiteral("no UOP file is open for reading"));
    char head[kRecordHeadSize];
    m_input.ReadHead(head, kRecordHeadSize);
    fileId = le::GetU8(head);
    block = le::GetI32(head + 1);
    size = le::GetI32(head + 5);
    extra = le::GetI32(head + 9);
    if (size > 0) m_input.ReadData(data, size);
    return size;
}
