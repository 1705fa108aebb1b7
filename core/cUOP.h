#pragma once
// UOP, a second patch file format, read only. Numbers are little-endian.
//
//   header   +0 "UOP" | +3 version (1 byte, 4 or 5) | +4 count | +8 spare (32 bits)
//            version 5 only: +12 name, 10 single-byte characters padded with zero bytes
//            so the first record starts at byte 12 (version 4) or 22 (version 5)
//   record   +0 FileID (1 byte) | +1 Block | +5 Size | +9 Extra | +13 Size bytes
//
// Unlike MUO the FileID carries no put-in-verdata flag, and Size comes before
// Extra. A record has no data when its Size is 0 or negative. The spare field
// and the name mean nothing to the program; they are read and kept.

#include "support/FileResult.h"
#include "support/ReadAhead.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class cUOP
{
  public:
    static constexpr qint64 kHeaderSize = 12;
    static constexpr qint64 kNameSize = 10;
    static constexpr qint64 kRecordHeadSize = 13;
    static constexpr qint64 kReadAheadSize = 1 << 20;

    struct FileHeader {
        QByteArray Magic;
        quint8 Version = 0;
        qint32 Count = 0;
        qint32 Spare = 0;
        QByteArray Name; // up to the first zero byte
    };

    const QString Version = QStringLiteral("0.5"); // the class's own version

    // Opens an existing file for reading and writing and reads its header.
    qint32 cOpen(const QString& patchFileName);
    // The same over a device open for reading with random access, read from
    // byte 0; the device stays the caller's and open after cClose.
    qint32 cOpen(QIODevice* device);
    qint32 cClose();
    qint32 cCount() const { return m_header.Count; }
    const FileHeader& Header() const { return m_header; }
    // Why the last cOpen or cClose failed, for the caller's log.
    QString ErrorString() const { return m_error; }

    // Reads the next record. data is resized and filled only when size > 0.
    // Throws Failure on a record the file does not hold in full. Returns size.
    qint32 cLoad(quint8& fileId, qint32& block, qint32& extra, QByteArray& data, qint32& size);

  private:
    qint32 StartReading(QIODevice* device);
    qint32 ReadHeader();
    qint32 Refuse(qint32 code, const QString& reason = QString());

    QFile m_file; // the file cOpen reads by name
    ReadAhead m_input{kReadAheadSize};
    FileHeader m_header;
    QString m_error;
};
