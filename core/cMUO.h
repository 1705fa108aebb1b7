#pragma once
// MUO, the program's own patch file: a header and then one record per block.
// Numbers are 32-bit little-endian, strings single-byte and zero-terminated.
//
//   header   +0 "MUOP" | +4 version = 1 | +8 name\0 | description\0 | author\0 | count
//   record   +0 FileID field | +4 Block | +8 Extra | +12 Size | +16 Size bytes of data
//
// The FileID field carries the kind's put-in-verdata flag inverted in bit 6
// (set when the flag is 0) and must lie in 0..255. A record has no data when
// its Size is 0 or negative. Records follow the header and each other without
// gaps, in no required order.
//
// A file is written under a temporary name beside it (SafeReplace::NewFile):
// the old file of that name stays as it was until cClose has put the final
// count into the new file's header and replaced the old one with it.

#include "support/BufferedWriter.h"
#include "support/FileResult.h"
#include "support/LittleEndian.h"
#include "support/ReadAhead.h"
#include "support/SafeReplace.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class cMUO
{
  public:
    static constexpr qint64 kRecordHeadSize = 16;
    static constexpr qint32 kFileVersion = 1;
    static constexpr qint64 kReadAheadSize = 1 << 20;

    struct FileHeader {
        QByteArray Magic;
        qint32 Version = 0;
        QString Name;
        QString Description;
        QString Author;
        qint32 Count = 0;
    };

    const QString Version = QStringLiteral("0.5"); // the class's own version, not written to files

    // Opens an existing file for reading and writing and reads its header.
    qint32 cOpen(const QString& patchFileName);
    // The same over a device open for reading with random access, read from
    // byte 0; the device stays the caller's and open after cClose.
    qint32 cOpen(QIODevice* device);
    // Starts a new file that replaces one of that name when cClose succeeds.
    qint32 cCreate(const QString& patchFileName);
    // The same into an empty device open for writing with random access
    // (cClose goes back to byte 0 for the count); the device stays the
    // caller's.
    qint32 cCreate(QIODevice* device);
    // A new file is only complete, and on disk under its name, after this.
    qint32 cClose();
    qint32 cCount() const { return m_header.Count; }
    const FileHeader& Header() const { return m_header; }
    // Why the last cOpen, cCreate or cClose failed, for the caller's log.
    QString ErrorString() const { return m_error; }

    // Reads the next record; fileId keeps bit 6. data is resized and filled
    // only when size > 0. Throws Failure on a record the file does not hold
    // in full and on a FileID field outside 0..255. Returns size.
    qint32 cLoad(quint8& fileId, qint32& block, qint32& extra, QByteArray& data, qint32& size);
    // Appends a record with size bytes of data (none when size < 1). Throws
    // Failure when it cannot be written. Returns size, or -1 for size 0.
    qint32 cSave(qint32 fileId, qint32 block, qint32 extra, const QByteArray& data, qint32 size);
    // The same from size bytes at data (none for size < 1). Inline: an
    // import into a new file saves every block of a kind.
    qint32 cSave(qint32 fileId, qint32 block, qint32 extra, const char* data, qint32 size)
    {
        if (!m_output.IsOpen() || (size > 0 && !data)) RefuseSave(fileId, block, size);
        char head[kRecordHeadSize];
        le::PutI32(head, fileId);
        le::PutI32(head + 4, block);
        le::PutI32(head + 8, extra);
        le::PutI32(head + 12, size);
        if (!m_output.Append(head, kRecordHeadSize) || (size > 0 && !m_output.Append(data, size)))
            WriteFailed();
        ++m_header.Count;
        m_headerDirty = true;
        return size == 0 ? -1 : size;
    }

    // A caller that has the bytes of the file from cPosition() on another
    // way (a copy) takes the records from there with ParseRecord and then
    // goes on behind them with cSkipTo.
    qint64 cPosition() const { return m_input.Position(); }
    qint64 cFileSize() const { return m_input.Size(); }
    void cSkipTo(qint64 position) { m_input.SkipTo(position); }
    // The next size bytes, read (into spill where the window cannot hold
    // them), valid until the next read; null where they cannot be read.
    const char* cView(qint64 size, QByteArray& spill)
    {
        return m_input.View(m_input.Position(), size, spill);
    }
    struct Record {
        qint32 fileIdField = 0;
        qint32 block = 0;
        qint32 extra = 0;
        qint32 size = 0;
        qint64 length = 0; // head and data
    };
    // The record at the start of the size bytes at bytes, as cLoad reads it;
    // false where they do not hold all of it or its FileID field lies
    // outside 0..255 (cLoad then reads it, and refuses it as it should).
    static bool ParseRecord(const char* bytes, qint64 size, Record& record)
    {
        if (size < kRecordHeadSize) return false;
        record.fileIdField = le::GetI32(bytes);
        record.block = le::GetI32(bytes + 4);
        record.extra = le::GetI32(bytes + 8);
        record.size = le::GetI32(bytes + 12);
        record.length = kRecordHeadSize + qMax(record.size, 0);
        return record.fileIdField >= 0 && record.fileIdField <= 255 && record.length <= size;
    }
    // As cLoad without the data, which is only checked to lie in the file
    // and then skipped: a listing reads the heads alone.
    Record cLoadHead();

  private:
    bool IsOpen() const { return m_input.IsOpen() || m_output.IsOpen(); }
    qint32 StartReading(QIODevice* device);
    Record ReadRecordHead();
    qint32 ReadHeader();
    QString ReadString();
    QByteArray EncodedHeader() const;
    qint32 StartWriting(QIODevice* device);
    [[noreturn]] void RefuseSave(qint32 fileId, qint32 block, qint32 size) const;
    [[noreturn]] void WriteFailed() const;
    bool WriteOut();
    qint32 CloseOutput();
    qint32 Refuse(qint32 code, const QString& reason = QString());

    QFile m_file;         // the file cOpen reads by name
    SafeReplace::NewFile m_saveFile; // the file cCreate writes by name
    ReadAhead m_input{kReadAheadSize};
    BufferedWriter m_output;
    FileHeader m_header;
    bool m_headerDirty = false;
    QString m_error;
};
