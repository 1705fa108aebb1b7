#include "core/DataFile.h"
#include "support/Failure.h"

#include <cstring>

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

DataFile::DataFile(qint64 largestAppendStart)
    : m_largestAppendStart(largestAppendStart), m_pending(new char[kBufferSize])
{
}

bool DataFile::Create(const QString& fileName)
{
    QFile::remove(fileName);
    m_file.setFileName(fileName);
    // Unbuffered: our own buffer is the only one, so a failed write shows at
    // the flush that made it.
    // Only its owner may read it: it holds the user's patch.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    MarkHidden(fileName);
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
    if (m_pendingSize + size > kBufferSize) Flush();
    if (size >= kBufferSize) {
        WriteAtEnd(data, size);
    } else {
        // A plain copy: this runs once per block of every import.
        std::memcpy(m_pending.get() + m_pendingSize, data, size_t(size));
        m_pendingSize += size;
    }
    return static_cast<qint32>(start + 1);
}

void DataFile::Flush()
{
    if (m_pendingSize == 0) return;
    WriteAtEnd(m_pending.get(), m_pendingSize);
    m_pendingSize = 0;
}

void DataFile::WriteAtEnd(const char* data, qint64 size)
{
    qint64 written = 0;
    if (m_file.seek(m_committed)) {
        // A write that stops part-way is tried on, so that the system's
        // reason (a full disk, say) reaches errorString.
        while (written < size) {
            const qint64 step = m_file.write(data + written, size - written);
            if (step <= 0) break;
            written += step;
        }
    }
    if (written == size) {
        m_committed += size;
        return;
    }
    const QString reason = m_file.errorString();
    m_pendingSize = 0;
    m_file.resize(m_committed);
    Fail(QStringLiteral("cannot write the data file %1: %2").arg(FileName(), reason));
}

void DataFile::Get(qint32 offset, qint32 size, QByteArray& out)
{
    if (!m_file.isOpen()) Fail(QStringLiteral("the patch has no data file"));
    const qint64 start = qint64(offset) - 1;
    const qint64 end = start + size;
    if (start < 0 || size < 0 || end > Size())
        Fail(QStringLiteral("block at %1 (%2 bytes) lies outside the data file").arg(offset).arg(size));
    if (end > m_committed) Flush();
    out.resize(size);
    if (size >= kBufferSize) {
        if (!m_file.seek(start) || m_file.read(out.data(), size) != size)
            Fail(QStringLiteral("cannot read the data file %1: %2").arg(FileName(), m_file.errorString()));
        return;
    }
    if (start < m_readCacheStart || end > m_readCacheStart + m_readCache.size()) FillReadCache(start);
    memcpy(out.data(), m_readCache.constData() + (start - m_readCacheStart), size);
}

// Reads ahead from start: savers walk the store in block order, which is
// mostly the order in which the blocks were appended.
void DataFile::FillReadCache(qint64 start)
{
    const qint64 length = qMin<qint64>(kBufferSize, m_committed - start);
    m_readCache.resize(length);
    m_readCacheStart = start;
    if (!m_file.seek(start) || m_file.read(m_readCache.data(), length) != length) {
        m_readCache.clear();
        Fail(QStringLiteral("cannot read the data file %1: %2").arg(FileName(), m_file.errorString()));
    }
}

void DataFile::Close()
{
    m_pendingSize = 0;
    m_readCache.clear();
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
