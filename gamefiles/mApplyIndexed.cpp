#include "gamefiles/mApplyIndexed.h"
#include "core/Patch.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/mRestorePoints.h"
#include "support/BufferedWriter.h"
#include "support/Failure.h"
#include "support/KernelCopy.h"
#include "support/LittleEndian.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

namespace mApplyIndexed
{

namespace
{

using mApplyFiles::Place;

// The record of an index slot that holds no block, as the game's files have
// it: every bit set.
constexpr qint32 kNoBlock = -1;

class IndexedWriter : public mApplyFiles::FileWriter
{
  public:
    IndexedWriter(Patch& patch, int fileId, const QString& mulName, const QString& indexName,
                  const Place& place)
        : m_patch(patch), m_fileId(fileId), m_mulName(mulName), m_indexName(indexName), m_place(place)
    {
    }

    void Check() override
    {
        m_mul.setFileName(GameFile(m_mulName));
        m_index.setFileName(GameFile(m_indexName));
        if (m_place.InPlace()) {
            mApplyFiles::OpenForUpdate(m_mul);
            mApplyFiles::OpenForUpdate(m_index);
        } else if (!m_mul.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
                   !m_index.open(QIODevice::ReadOnly)) {
            Fail(QStringLiteral("cannot read %1 or %2").arg(Shown(m_mul), Shown(m_index)));
        }
        m_records = m_index.readAll();
        if (m_records.size() != m_index.size())
            Fail(QStringLiteral("cannot read %1: %2").arg(Shown(m_index), m_index.errorString()));
        m_records.truncate(m_records.size() - m_records.size() % cMUL::kIndexRecordSize);
        m_patch.ForEachPresent(m_fileId, 0, INT32_MAX, [&](qint32, const BlockEntry& entry) {
            ++m_blocks;
            if (entry.HasData()) m_appended += entry.Size;
        });
        // Offsets are 32-bit signed in the index: the MUL may not grow past 2 GB.
        if (m_mul.size() + m_appended > std::numeric_limits<qint32>::max())
            Fail(QStringLiteral("%1 would grow past 2 GB, the most its index can point into")
                     .arg(Shown(m_mul)));
    }

    void Prepare(mRestorePoints::RestorePoint& point) override
    {
        point.KeepLength(m_mulName);
        point.KeepFile(m_indexName, m_place.TemporaryName(m_indexName));
    }

    void Write() override
    {
        QFile out;
        QFile* mul = &m_mul;
        if (!m_place.InPlace()) {
            mApplyFiles::CreateTemporary(out, m_place.Target(m_mulName), m_mul.fileName());
            mul = &out;
        }
        const qint64 appendedFrom = mul->size();
        BufferedWriter writer;
        writer.Open(mul, appendedFrom, m_place.InPlace() ? m_appended : BufferedWriter::kBufferSize);
        writer.WriteBehind();
        if (!m_place.InPlace()) mApplyFiles::CopyWhole(m_mul, writer);
        AppendBlocks(writer, *mul);
        mApplyFiles::FlushAndLeave(writer, *mul);
        mApplyFiles::Reached(QStringLiteral("appended ") + m_mulName);
        m_index.close();
        // The MUL's new bytes and the new index go to the disk together, in
        // one sync's wait instead of two; both are there before the index
        // is renamed into place.
        KernelCopy::StartWriteBack(*mul, appendedFrom, mul->size() - appendedFrom);
        QFile fresh;
        WriteIndex(fresh);
        mApplyFiles::SyncAndClose(*mul);
        mApplyFiles::SyncAndClose(fresh);
        mApplyFiles::PutInPlace(fresh.fileName(), m_place.Target(m_indexName));
        if (!m_place.InPlace()) mApplyFiles::PutInPlace(out.fileName(), m_place.Target(m_mulName));
    }

    QStringList Files() const override { return {m_mulName, m_indexName}; }
    qint64 Blocks() const override { return m_blocks; }

  private:
    QString GameFile(const QString& name) const { return QDir(m_place.gameFolder).filePath(name); }
    static QString Shown(const QFile& file) { return QDir::toNativeSeparators(file.fileName()); }

    void SetRecord(qint32 block, qint32 offset, qint32 length, qint32 extra)
    {
        const qint64 at = qint64(block) * cMUL::kIndexRecordSize;
        if (at >= m_records.size())
            m_records.append(at + cMUL::kIndexRecordSize - m_records.size(), char(0xFF));
        char* record = m_records.data() + at;
        le::PutI32(record, offset);
        le::PutI32(record + 4, length);
        le::PutI32(record + 8, extra);
    }

    void AppendBlocks(BufferedWriter& writer, QFile& mul)
    {
        QByteArray spill;
        m_patch.ForEachPresent(m_fileId, 0, INT32_MAX, [&](qint32 block, const BlockEntry& entry) {
            if (!entry.HasData()) {
                SetRecord(block, kNoBlock, kNoBlock, kNoBlock);
                return;
            }
            const char* bytes = m_patch.ViewBlock(m_fileId, block, spill);
            SetRecord(block, qint32(writer.End()), entry.Size, entry.Extra);
            if (!writer.Append(bytes, entry.Size)) mApplyFiles::WriteFailed(mul, writer.ErrorString());
        });
    }

    // The new index under a temporary name, on its way to the disk; it
    // replaces the old one in one rename once it is there. The records are
    // in memory already: written as they are, without a writer's buffer
    // (a megabyte to make ready, and a copy) between.
    void WriteIndex(QFile& fresh)
    {
        mApplyFiles::CreateTemporary(fresh, m_place.Target(m_indexName), m_index.fileName());
        const QString failure = WriteWhole(fresh, m_records.constData(), m_records.size());
        if (!failure.isEmpty()) mApplyFiles::WriteFailed(fresh, failure);
        KernelCopy::StartWriteBack(fresh, 0, m_records.size());
    }

    Patch& m_patch;
    int m_fileId;
    QString m_mulName;
    QString m_indexName;
    Place m_place;
    QFile m_mul;
    QFile m_index;
    QByteArray m_records;
    qint64 m_blocks = 0;
    qint64 m_appended = 0; // the patch's bytes the MUL receives
};

} // namespace

std::unique_ptr<mApplyFiles::FileWriter> Writer(Patch& patch, int fileId, const QString& mulName,
                                                const QString& indexName, const mApplyFiles::Place& place)
{
    return std::make_unique<IndexedWriter>(patch, fileId, mulName, indexName, place);
}

} // namespace mApplyIndexed
