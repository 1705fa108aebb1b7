#include "core/cMUO.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"

#include <QFileInfo>
#include <cstring>

using namespace PatchFileResult;

namespace
{
constexpr qint64 kMagicAndVersionSize = 8;
constexpr qint64 kCountSize = 4;
} // namespace

qint32 cMUO::Refuse(qint32 code, const QString& reason)
{
    m_error = reason;
    return code;
}

qint32 cMUO::cOpen(const QString& patchFileName)
{
    if (IsOpen()) return Refuse(AlreadyOpen, QStringLiteral("a file is already open"));
    if (!QFileInfo(patchFileName).isFile()) return Refuse(NoSuchFile, QStringLiteral("no such file"));
    if (!m_input.Open(patchFileName)) return Refuse(CannotOpen, m_input.ErrorString());
    const qint32 code = ReadHeader();
    if (code != Success) m_input.Close();
    m_headerDirty = false;
    return code;
}

qint32 cMUO::ReadHeader()
{
    char head[kMagicAndVersionSize];
    if (!m_input.Read(head, kMagicAndVersionSize))
        return Refuse(CannotOpen, QStringLiteral("the header is cut short"));
    m_header.Magic = QByteArray(head, 4);
    m_header.Version = le::GetI32(head + 4);
    if (m_header.Version != kFileVersion)
        return Refuse(UnsupportedVersion, QStringLiteral("unsupported version %1").arg(m_header.Version));
    m_header.Name = ReadString();
    m_header.Description = ReadString();
    m_header.Author = ReadString();
    char count[kCountSize];
    if (!m_input.Read(count, kCountSize))
        return Refuse(CannotOpen, QStringLiteral("the header is cut short"));
    m_header.Count = le::GetI32(count);
    return Success;
}

// Up to a zero byte or the end of the file.
QString cMUO::ReadString()
{
    QByteArray bytes;
    char byte = 0;
    while (m_input.ReadByte(byte) && byte != 0)
        bytes.append(byte);
    return QString::fromLocal8Bit(bytes);
}

QByteArray cMUO::EncodedHeader() const
{
    QByteArray bytes = m_header.Magic;
    le::AppendI32(bytes, m_header.Version);
    for (const QString* text : {&m_header.Name, &m_header.Description, &m_header.Author})
        bytes.append(text->toLocal8Bit()).append('\0');
    le::AppendI32(bytes, m_header.Count);
    return bytes;
}

qint32 cMUO::cCreate(const QString& patchFileName)
{
    if (IsOpen()) return Refuse(CreateWhileOpen, QStringLiteral("a file is already open"));
    m_header = FileHeader{QByteArrayLiteral("MUOP"),   kFileVersion,
                          QStringLiteral("MUO"),       QStringLiteral("Created by Mendkit"),
                          QStringLiteral("Quillmoss"), 0};
    m_output.setFileName(patchFileName);
    // Our own buffer is the only one, so a failed write shows where it happens.
    if (!m_output.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Refuse(CannotCreate, m_output.errorString());
    const QByteArray header = EncodedHeader();
    if (!WriteThrough(header.constData(), header.size())) {
        m_output.cancelWriting();
        return Refuse(CannotCreate, m_output.errorString());
    }
    if (!m_pending) m_pending.reset(new char[kWriteBufferSize]);
    m_pendingSize = 0;
    m_headerDirty = true;
    return Success;
}

qint32 cMUO::cClose()
{
    if (m_output.isOpen()) return CloseOutput();
    if (!m_input.IsOpen()) return Refuse(NotOpen, QStringLiteral("no file is open"));
    m_input.Close();
    return Success;
}

// The new file replaces the old one only when every byte and the final
// header are written; otherwise it is discarded and the old one stays.
qint32 cMUO::CloseOutput()
{
    const bool written = FlushOutput() && (!m_headerDirty || RewriteHeader()) && m_output.commit();
    m_headerDirty = false;
    if (written) return Success;
    m_error = m_output.errorString();
    m_output.cancelWriting();
    return CloseFailed;
}

bool cMUO::RewriteHeader()
{
    const QByteArray header = EncodedHeader();
    return m_output.seek(0) && WriteThrough(header.constData(), header.size());
}

// A write that stops part-way is tried on, so that the system's reason
// (a full disk, say) reaches errorString.
bool cMUO::WriteThrough(const char* bytes, qint64 size)
{
    while (size > 0) {
        const qint64 written = m_output.write(bytes, size);
        if (written <= 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

bool cMUO::FlushOutput()
{
    const bool written = WriteThrough(m_pending.get(), m_pendingSize);
    m_pendingSize = 0;
    return written;
}

void cMUO::Write(const char* bytes, qint64 size)
{
    if (m_pendingSize + size > kWriteBufferSize && !FlushOutput())
        Fail(QStringLiteral("cannot write %1: %2").arg(m_output.fileName(), m_output.errorString()));
    if (size < kWriteBufferSize) {
        // A plain copy: this runs twice per block of a save.
        std::memcpy(m_pending.get() + m_pendingSize, bytes, size_t(size));
        m_pendingSize += size;
        return;
    }
    if (!WriteThrough(bytes, size))
        Fail(QStringLiteral("cannot write %1: %2").arg(m_output.fileName(), m_output.errorString()));
}

qint32 cMUO::cLoad(quint8& fileId, qint32& block, qint32& extra, QByteArray& data, qint32& size)
{
    if (!m_input.IsOpen()) Fail(QStringLiteral("no MUO file is open for reading"));
    const qint64 start = m_input.Position();
    char head[kRecordHeadSize];
    m_input.ReadHead(head, kRecordHeadSize);
    const qint32 field = le::GetI32(head);
    if (field < 0 || field > 255)
        Fail(QStringLiteral("the record at byte %1 has the FileID field %2, outside 0..255")
                 .arg(start)
                 .arg(field));
    fileId = static_cast<quint8>(field);
    block = le::GetI32(head + 4);
    extra = le::GetI32(head + 8);
    size = le::GetI32(head + 12);
    if (size > 0) m_input.ReadData(data, size);
    return size;
}

qint32 cMUO::cSave(qint32 fileId, qint32 block, qint32 extra, const QByteArray& data, qint32 size)
{
    if (!m_output.isOpen()) Fail(QStringLiteral("no MUO file is open for writing"));
    if (size > data.size())
        Fail(QStringLiteral("block %1 of FileID %2 has %3 bytes instead of %4")
                 .arg(block)
                 .arg(fileId)
                 .arg(data.size())
                 .arg(size));
    char head[kRecordHeadSize];
    le::PutI32(head, fileId);
    le::PutI32(head + 4, block);
    le::PutI32(head + 8, extra);
    le::PutI32(head + 12, size);
    Write(head, kRecordHeadSize);
    if (size > 0) Write(data.constData(), size);
    ++m_header.Count;
    m_headerDirty = true;
    return size == 0 ? -1 : size;
}
