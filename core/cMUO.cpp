/*
 * Reads or writes one MUO file at a time, through m_input or m_output; whichever is open decides
 * what cClose does. Opening checks the header, after which cLoad or cLoadHead walk the records in
 * file order. Creating writes a header with count 0, cSave appends records and counts them, and
 * cClose writes the header again with the final count. Opening, creating and closing return a code
 * and leave the reason in m_error, while failures in records are thrown as Failure.
 */
#include "core/cMUO.h"
#include "core/PatchRecords.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"

using namespace FileResult;

namespace
{
constexpr qint64 kMagicAndVersionSize = 8;
constexpr qint64 kCountSize = 4;
} // namespace

qint32 cMUO::Refuse(qint32 code, const QString& reason)
{
    m_error = reason.isEmpty() ? FileResultText(code) : reason;
    return code;
}

qint32 cMUO::cOpen(const QString& patchFileName)
{
    if (IsOpen()) return Refuse(AlreadyOpen);
    // OpenExisting puts its reason straight into m_error, so its code is returned without going
    // through Refuse.
    const qint32 opened = PatchRecords::OpenExisting(m_file, patchFileName, m_error);
    if (opened != Success) return opened;
    const qint32 code = StartReading(&m_file);
    // StartReading has closed only m_input, and IsOpen does not look at m_file, so the file has to
    // be closed here.
    if (code != Success) m_file.close();
    return code;
}

qint32 cMUO::cOpen(QIODevice* device)
{
    if (IsOpen()) return Refuse(AlreadyOpen);
    const QString unreadable = UnreadableReason(device);
    if (!unreadable.isEmpty()) return Refuse(CannotOpen, unreadable);
    return StartReading(device);
}

qint32 cMUO::StartReading(QIODevice* device)
{
    m_input.Open(device);
    const qint32 code = ReadHeader();
    // With m_input closed again IsOpen is false, and the same object can try another file.
    if (code != Success) m_input.Close();
    m_headerDirty = false;
    return code;
}

qint32 cMUO::ReadHeader()
{
    char head[kMagicAndVersionSize];
    QString unread = PatchRecords::ReadHeaderPart(m_input, head, kMagicAndVersionSize);
    if (!unread.isEmpty()) return Refuse(CannotOpen, unread);
    m_header.Magic = QByteArray(head, 4);
    m_header.Version = le::GetI32(head + 4);
    // Checked before the strings, because the layout behind the version is known only for
    // kFileVersion.
    if (m_header.Version != kFileVersion)
        return Refuse(UnsupportedVersion, PatchRecords::VersionRefusal(m_header.Version));
    m_header.Name = ReadString();
    m_header.Description = ReadString();
    m_header.Author = ReadString();
    char count[kCountSize];
    unread = PatchRecords::ReadHeaderPart(m_input, count, kCountSize);
    if (!unread.isEmpty()) return Refuse(CannotOpen, unread);
    m_header.Count = le::GetI32(count);
    return Success;
}

// Up to a zero byte or the end of the file.
QString cMUO::ReadString()
{
    QByteArray bytes;
    char byte = 0;
    // A string without its zero byte is not refused here. It uses up the file, and ReadHeader then
    // refuses because the four bytes of the count are missing.
    while (m_input.Read(&byte, 1) && byte != 0)
        bytes.append(byte);
    return QString::fromLocal8Bit(bytes);
}

QByteArray cMUO::EncodedHeader() const
{
    QByteArray bytes = m_header.Magic;
    le::AppendI32(bytes, m_header.Version);
    // The same order in which ReadHeader takes the strings; each costs its length plus the zero
    // byte.
    for (const QString* text : {&m_header.Name, &m_header.Description, &m_header.Author})
        bytes.append(text->toLocal8Bit()).append('\0');
    le::AppendI32(bytes, m_header.Count);
    return bytes;
}

qint32 cMUO::cCreate(const QString& patchFileName)
{
    if (IsOpen()) return Refuse(CreateWhileOpen);
    // Unbuffered: the writer's buffer is the only one, so a failed write
    // shows where it happens.
    if (!m_saveFile.Open(patchFileName, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Refuse(CannotCreate, m_saveFile.ErrorString());
    const qint32 code = StartWriting(&m_saveFile.Device());
    // Gives up the new file, so a file already under that name stays as it was.
    if (code != Success) m_saveFile.Cancel();
    return code;
}

qint32 cMUO::cCreate(QIODevice* device)
{
    if (IsOpen()) return Refuse(CreateWhileOpen);
    const QString unwritable = UnwritableReason(device);
    if (!unwritable.isEmpty()) return Refuse(CannotCreate, unwritable);
    return StartWriting(device);
}

// The header goes out at once, so that a place that takes no bytes at all
// fails here.
qint32 cMUO::StartWriting(QIODevice* device)
{
    // These texts stay fixed until the close, which keeps the header's length constant: 8 + 4 + 19
    // + 10 + 4 = 45 bytes. The first record therefore starts at byte 45, and only the count in
    // bytes 41..44 changes.
    m_header = FileHeader{QByteArrayLiteral("MUOP"),   kFileVersion,
                          QStringLiteral("MUO"),       QStringLiteral("Created by Mendkit"),
                          QStringLiteral("Quillmoss"), 0};
    m_output.Open(device, 0);
    m_output.WriteBehind();
    const QByteArray header = EncodedHeader();
    // Append may only fill the buffer; the Flush makes the device take the bytes now.
    if (!m_output.Append(header.constData(), header.size()) || !m_output.Flush()) {
        const QString reason = m_output.ErrorString();
        m_output.Close();
        return Refuse(CannotCreate, reason);
    }
    // Set before any record is saved, so a file without records also gets its header written at
    // the close.
    m_headerDirty = true;
    return Success;
}

qint32 cMUO::cClose()
{
    if (m_output.IsOpen()) return CloseOutput();
    if (!m_input.IsOpen()) return Refuse(NotOpen);
    m_input.Close();
    // Does nothing when the caller gave a device, since m_file was never opened then; that device
    // stays open.
    m_file.close();
    return Success;
}

// Every byte and the final header; the header is as long as the first one,
// so it ends where the first record begins.
bool cMUO::WriteOut()
{
    if (!m_headerDirty) return m_output.Flush();
    const QByteArray header = EncodedHeader();
    return m_output.WriteAt(0, header.constData(), header.size());
}

// A new file replaces the old one only when it is complete; otherwise it is
// discarded and the old one stays.
qint32 cMUO::CloseOutput()
{
    const bool written = WriteOut();
    const QString reason = m_output.ErrorString();
    m_output.Close();
    m_headerDirty = false;
    // Without a file of its own the writer has nothing to commit, and the outcome of the writing
    // alone decides.
    if (!m_saveFile.IsOpen()) return written ? Success : Refuse(CloseFailed, reason);
    if (written && m_saveFile.Commit()) return Success;
    // The reason comes from the step that failed: the writer if bytes were lost, otherwise the
    // replacing of the old file.
    const QString saveReason = written ? m_saveFile.ErrorString() : reason;
    m_saveFile.Cancel();
    return Refuse(CloseFailed, saveReason);
}

void cMUO::WriteFailed() const
{
    Fail(QStringLiteral("cannot write %1: %2").arg(DeviceName(*m_output.Device()), m_output.ErrorString()));
}

qint32 cMUO::cLoad(quint8& fileId, qint32& block, qint32& extra, QByteArray& data, qint32& size)
{
    const Record record = ReadRecordHead();
    // Loses nothing, as ReadRecordHead has refused values outside 0..255.
    fileId = static_cast<quint8>(record.fileIdField);
    block = record.block;
    extra = record.extra;
    size = record.size;
    // For a size of 0 or less, data still holds the bytes of an earlier record, so callers must go
    // by size.
    if (size > 0) PatchRecords::ReadData(m_input, data, size);
    return size;
}

cMUO::Record cMUO::cLoadHead()
{
    const Record record = ReadRecordHead();
    if (record.size > 0) {
        // Skipping alone would not read the data, so a last record that is cut short is caught
        // here, as cLoad would catch it.
        PatchRecords::RequireData(m_input, record.size);
        // Small records lie many to a read-ahead window; past a large one
        // only the next head is read.
        const qint64 next = m_input.Position() + record.size;
        if (record.size > ReadAhead::kSequentialGap)
            m_input.JumpTo(next);
        else
            m_input.SkipTo(next);
    }
    return record;
}

cMUO::Record cMUO::ReadRecordHead()
{
    if (!m_input.IsOpen()) Fail(QStringLiteral("no MUO file is open for reading"));
    // Taken before the head is read, so that the message names the byte where the record begins.
    const qint64 start = m_input.Position();
    char head[kRecordHeadSize];
    PatchRecords::ReadHead(m_input, head, kRecordHeadSize);
    Record record;
    record.fileIdField = le::GetI32(head);
    if (record.fileIdField < 0 || record.fileIdField > 255)
        Fail(QStringLiteral("the record at byte %1 has the FileID field %2, outside 0..255")
                 .arg(start)
                 .arg(record.fileIdField));
    record.block = le::GetI32(head + 4);
    record.extra = le::GetI32(head + 8);
    record.size = le::GetI32(head + 12);
    // A size of 100 gives 116 and a size of -1 gives 16. The sum is 64-bit, so the largest size
    // cannot overflow it.
    record.length = kRecordHeadSize + qMax(record.size, 0);
    return record;
}

qint32 cMUO::cSave(qint32 fileId, qint32 block, qint32 extra, const QByteArray& data, qint32 size)
{
    if (!m_output.IsOpen()) Fail(QStringLiteral("no MUO file is open for writing"));
    // Only this overload knows how many bytes there are; the one taking a pointer has to believe
    // size. A negative size passes and is written into the head as it is, without data.
    if (size > data.size())
        Fail(QStringLiteral("block %1 of FileID %2 has %3 bytes instead of %4")
                 .arg(block)
                 .arg(fileId)
                 .arg(data.size())
                 .arg(size));
    return cSave(fileId, block, extra, data.constData(), size);
}

void cMUO::RefuseSave(qint32 fileId, qint32 block, qint32 size) const
{
    // Called for either of two reasons, so the test is repeated to tell them apart. What remains
    // is a null pointer with a size above 0, hence the 0 bytes in the message.
    if (!m_output.IsOpen()) Fail(QStringLiteral("no MUO file is open for writing"));
    Fail(QStringLiteral("block %1 of FileID %2 has 0 bytes instead of %3").arg(block).arg(fileId).arg(size));
}
