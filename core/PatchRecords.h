#pragma once
// Reading a patch file (MUO, UOP): its header, then its records one after
// the other. Every length read from the file is checked against what the
// file still holds before anything is allocated: no record can make the
// program read past the end or allocate more than the file's own size.

#include "support/Failure.h"
#include "support/FileResult.h"
#include "support/ReadAhead.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace PatchRecords
{

// Existing regular files only, opened for reading and writing as the patch
// file classes always have: a file that may not be written is not opened.
// Success, or the refusal with its reason.
inline qint32 OpenExisting(QFile& file, const QString& fileName, QString& reason)
{
    if (!QFileInfo(fileName).isFile()) {
        reason = FileResultText(FileResult::NoSuchFile);
        return FileResult::NoSuchFile;
    }
    file.setFileName(fileName);
    // Unbuffered: the read-ahead window is the only buffer. A patch the
    // user may not write (shipped on a read-only share, say) is still read.
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered) ||
        file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return FileResult::Success;
    reason = file.errorString();
    return FileResult::CannotOpen;
}

// The next size bytes of the file's header: an empty string, or why they
// cannot be read.
inline QString ReadHeaderPart(ReadAhead& input, char* bytes, qint64 size)
{
    if (input.Remaining() < size) return QStringLiteral("the header is cut short");
    return input.Read(bytes, size) ? QString() : input.ErrorString();
}

// Why a header with another version than the program reads is refused.
inline QString VersionRefusal(qint32 version)
{
    return QStringLiteral("%1 %2").arg(FileResultText(FileResult::UnsupportedVersion)).arg(version);
}

// The fixed-size head of the next record; throws Failure when the file ends
// first or cannot be read.
inline void ReadHead(ReadAhead& input, char* bytes, qint64 size)
{
    const qint64 start = input.Position();
    if (input.Remaining() < size)
        Fail(QStringLiteral("the record at byte %1 is cut short: its head needs %2 bytes, the file holds %3")
                 .arg(start)
                 .arg(size)
                 .arg(qMax<qint64>(0, input.Remaining())));
    if (!input.Read(bytes, size))
        Fail(QStringLiteral("cannot read %1 bytes at byte %2: %3")
                 .arg(size)
                 .arg(start)
                 .arg(input.ErrorString()));
}

// Throws Failure when the file holds less than size bytes of record data
// from here on.
inline void RequireData(const ReadAhead& input, qint32 size)
{
    if (size > input.Remaining())
        Fail(QStringLiteral("the record data at byte %1 is cut short: it needs %2 bytes, the file holds %3")
                 .arg(input.Position())
                 .arg(size)
                 .arg(input.Remaining()));
}

// size (> 0) bytes of record data into data, reusing its memory.
inline void ReadData(ReadAhead& input, QByteArray& data, qint32 size)
{
    const qint64 start = input.Position();
    RequireData(input, size);
    data.resize(size);
    if (!input.Read(data.data(), size))
        Fail(QStringLiteral("cannot read %1 bytes at byte %2: %3")
                 .arg(size)
                 .arg(start)
                 .arg(input.ErrorString()));
}

} // namespace PatchRecords
