#include "core/DataFile.h"
#include "support/Failure.h"
#include "support/KernelCopy.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace
{

void MarkHidden(const QString& fileName)
{
#ifdef Q_OS_WIN
    SetFileAttributesW(reinterpret_cast<LPCWSTR>(fileName.utf16()), FILE_ATTRIBUTE_HIDDEN);
#else
    (void)fileName; // the file lives in the temporary folder; no attribute to set
#endif
}

} // namespace

DataFile::DataFile(qint64 largestAppendStart) : m_largestAppendStart(largestAppendStart) {}

bool DataFile::Create(const QString& fileName)
{
    Close();
    QFile::remove(fileName);
    m_file.setFileName(fileName);
    // Unbuffered: the writer's buffer is the only one, so a failed write
    // shows at the flush that made it. Only its owner may read it: it holds
    // the user's patch.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    MarkHidden(fileName);
    m_output.Open(&m_file, 0);
    m_input.Open(&m_file);
    return true;
}

qint32 DataFile::Put(const char* data, qint32 size)
{
    if (!m_file.isOpen()) Fail(QStringLiteral("the patch has no data file"));
    if (size < 1) Fail(QStringLiteral("a block without data has no place in the data file"));
    const qint64 start = Size();
    // Every byte needs a position, the block's last one too: a patch saved
    // with a block that ends beyond could not be opened again.
    if (size > m_largestAppendStart + 1 - start)
        Fail(QStringLiteral("the data file %1 is full: it has no room for a block of %2 bytes")
                 .arg(FileName())
                 .arg(size));
    if (!m_output.Append(data, size)) WriteFailed();
    return static_cast<qint32>(start + 1);
}

qint32 DataFile::PutCopy(QIODevice& source, qint64 position, qint32 size)
{
    if (!m_file.isOpen()) Fail(QStringLiteral("the patch has no data file"));
    if (size < 1) Fail(QStringLiteral("a block without data has no place in the data file"));
    if (!HasRoomFor(size + BufferedWriter::kCopyAlignment - 1)) return 0;
    const qint64 start = m_output.AppendCopy(source, position, size);
    if (start >= 0) return static_cast<qint32>(start + 1);
    if (m_output.Failed()) WriteFailed();
    return 0;
}

qint32 DataFile::PutPieces(const BufferedWriter::Piece* pieces, qint64 count, qint64 total)
{
    if (!m_file.isOpen()) Fail(QStringLiteral("the patch has no data file"));
    if (total < 1 || !HasRoomFor(total))
        Fail(QStringLiteral("the data file %1 has no room for %2 bytes").arg(FileName()).arg(total));
    const qint64 start = Size();
    if (total >= BufferedWriter::kWorthWritingThrough) KernelCopy::ReserveBlocks(m_file, start, total);
    if (!m_output.AppendPieces(pieces, count)) WriteFailed();
    return static_cast<qint32>(start + 1);
}

QFile& DataFile::FlushedFile()
{
    Flush();
    return m_file;
}

void DataFile::Flush()
{
    if (!m_output.Flush()) WriteFailed();
}

// The file is cut back to what was written before, and appends go on from
// there: the store drops the entries that pointed at the lost bytes.
void DataFile::WriteFailed()
{
    const QString reason = m_output.ErrorString();
    const qint64 committed = m_output.Written();
    m_file.resize(committed);
    m_output.Open(&m_file, committed);
    Fail(QStringLiteral("cannot write the data file %1: %2").arg(FileName(), reason));
}

void DataFile::Get(qint32 offset, qint32 size, QByteArray& out)
{
    const qint64 start = ReadableStart(offset, size);
    // Pictures read a few bytes of every block into the same buffer.
    if (out.size() != size) out.resize(size);
    if (!m_input.ReadAt(start, out.data(), size)) ReadFailed();
}

const char* DataFile::View(qint32 offset, qint32 size, QByteArray& spill)
{
    const qint64 start = ReadableStart(offset, size);
    const char* bytes = m_input.View(start, size, spill);
    if (!bytes) ReadFailed();
    return bytes;
}

// Where the size bytes at 1-based offset start, once they are on disk.
qint64 DataFile::ReadableStart(qint32 offset, qint32 size)
{
    if (!m_file.isOpen()) Fail(QStringLiteral("the patch has no data file"));
    const qint64 start = qint64(offset) - 1;
    const qint64 end = start + size;
    if (start < 0 || size < 0 || end > Size())
        Fail(QStringLiteral("block at %1 (%2 bytes) lies outside the data file").arg(offset).arg(size));
    if (end > CommittedSize()) Flush();
    m_input.SetSize(CommittedSize());
    return start;
}

void DataFile::ReadFailed() const
{
    Fail(QStringLiteral("cannot read the data file %1: %2").arg(FileName(), m_input.ErrorString()));
}

void DataFile::Close()
{
    m_output.Close();
    m_input.Close();
    m_file.close();
}

std::unique_ptr<DataFile> Datafile_Create(const QString& fileName, QString* errorString)
{
    auto handle = std::make_unique<DataFile>();
    if (handle->Create(fileName)) return handle;
    if (errorString) *errorString = handle->ErrorString();
    return nullptr;
}

qint32 Datafile_Put(DataFile* handle, const char* data, qint32 size)
{
    if (!handle) Fail(QStringLiteral("the patch has no data file"));
    return handle->Put(data, size);
}

void Datafile_Get(DataFile* handle, qint32 offset, qint32 size, QByteArray& out)
{
    if (!handle) Fail(QStringLiteral("the patch has no data file"));
    handle->Get(offset, size, out);
}

void Datafile_Close(DataFile* handle)
{
    if (handle) handle->Close();
}
