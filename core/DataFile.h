#pragma once
// The patch's data file: the bytes of every stored block, one after the
// other in the order they were stored, no header; only before a run of
// blocks copied whole up to 4 KB of zeros keep the copy aligned (see
// BufferedWriter::AppendCopy), and a MUO's records taken in whole pieces
// keep their 16-byte heads between the blocks. Entries point
// into it with 1-based 32-bit positions (0 stands for a block without data),
// so the file holds at most 2^31 - 1 bytes: a block is appended only when
// its last byte still has such a position. The file only grows; replaced
// blocks leave their old bytes behind.
//
// Appends collect in a buffer of about 1 MB and reach the disk when it is
// full, when a read touches them, or on Flush. CommittedSize() is what is
// known to be on disk: after a failed write the file is cut back to it and
// the buffered bytes are gone, so the store can drop the entries that
// pointed at them.

#include "support/BufferedWriter.h"
#include "support/ReadAhead.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

class DataFile
{
  public:
    static constexpr qint64 kBufferSize = BufferedWriter::kBufferSize;
    static constexpr qint64 kLargestAppendStart = 2147483646; // 2^31 - 2

    explicit DataFile(qint64 largestAppendStart = kLargestAppendStart);

    // Deletes a file of that name, creates it empty; false with ErrorString().
    bool Create(const QString& fileName);
    QString ErrorString() const { return m_file.errorString(); }
    QString FileName() const { return m_file.fileName(); }

    // Appends size bytes; returns the 1-based position of the first one.
    qint32 Put(const char* data, qint32 size);
    // Whether size more bytes still have positions.
    bool HasRoomFor(qint64 size) const { return size <= m_largestAppendStart + 1 - Size(); }
    // Appends size bytes of source from position on in one copy by the
    // system's calls and returns the 1-based position of the first one,
    // after the zeros that align them (BufferedWriter::AppendCopy). 0 where
    // they would not have room with those zeros (nothing is appended then),
    // or where the system cannot copy them (the zeros stay): the caller
    // reads the bytes and Puts them.
    qint32 PutCopy(QIODevice& source, qint64 position, qint32 size);
    // Appends the pieces, total bytes with room, one after the other
    // (BufferedWriter::AppendPieces), 64 KB or more into blocks taken for
    // all at once (KernelCopy::ReserveBlocks); returns the 1-based position of
    // the first byte.
    qint32 PutPieces(const BufferedWriter::Piece* pieces, qint64 count, qint64 total);
    // The file with every appended byte on disk, for copies out of it.
    QFile& FlushedFile();

    // Fills out with the size bytes at 1-based position offset.
    void Get(qint32 offset, qint32 size, QByteArray& out);
    // The same bytes without a copy where the read-ahead window holds them,
    // valid until the next read (ReadAhead::View); in spill otherwise.
    const char* View(qint32 offset, qint32 size, QByteArray& spill);
    void Flush();
    void Close();

    qint64 Size() const { return m_output.End(); }
    qint64 CommittedSize() const { return m_output.Written(); }

  private:
    [[noreturn]] void WriteFailed();
    qint64 ReadableStart(qint32 offset, qint32 size);
    [[noreturn]] void ReadFailed() const;

    QFile m_file;
    qint64 m_largestAppendStart;
    BufferedWriter m_output;
    // Savers walk the store in block order, which is mostly the order in
    // which the blocks were appended.
    ReadAhead m_input{kBufferSize};
};

// The data file operations under the names the rest of the program uses.
std::unique_ptr<DataFile> Datafile_Create(const QString& fileName, QString* errorString = nullptr);
qint32 Datafile_Put(DataFile* handle, const char* data, qint32 size);
void Datafile_Get(DataFile* handle, qint32 offset, qint32 size, QByteArray& out);
void Datafile_Close(DataFile* handle);
