#include "gamefiles/mMuls.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/mHues.h"
#include "support/Failure.h"

#include <QFileInfo>

namespace mMuls
{

namespace
{

// The index length that ends an import at its block.
constexpr qint32 kEndOfBlocks = -2;

// Walks of one import into one kind: every block read is stored at once
// through one reused buffer, and the interface breathes every 20000 blocks.
class BlockImport
{
  public:
    BlockImport(Patch& patch, quint8 fileId, qint32 progressTotal)
        : m_patch(patch), m_fileId(fileId), m_progressTotal(progressTotal)
    {
    }

    // Blocks first..last, block b read as record b - firstRecordBlock.
    void Walk(cMUL& mul, qint32 first, qint32 last, qint32 firstRecordBlock)
    {
        for (qint32 block = first; block <= last; ++block) {
            qint32 extra = 0;
            qint32 length = 0;
            const char* bytes = mul.cLoadView(block - firstRecordBlock, extra, length, m_data);
            if (length == kEndOfBlocks) return;
            Store(block, extra, bytes, length);
            if (ProgressDue(++m_counted)) ReportProgress(block, m_progressTotal);
        }
    }

  private:
    void Store(qint32 block, qint32 extra, const char* bytes, qint32 length)
    {
        if (length <= 0) {
            m_patch.StoreBlock(m_fileId, block, extra, nullptr, -1);
        } else if (m_fileId == FileId::Hues) {
            if (!mHues::ToVerdataHues(QByteArray::fromRawData(bytes, length), m_hues))
                Fail(QStringLiteral("hues block %1 cannot be converted").arg(block));
            m_patch.StoreBlock(m_fileId, block, extra, m_hues.constData(), m_hues.size());
        } else {
            m_patch.StoreBlock(m_fileId, block, extra, bytes, length);
        }
    }

    Patch& m_patch;
    quint8 m_fileId;
    qint32 m_progressTotal;
    qint64 m_counted = 0;
    QByteArray m_data;
    QByteArray m_hues;
};

// Hidden files are the window's rule, which asks before it imports; a name
// given on the command line is imported as it is.
bool IsMissing(const QString& MULFilename)
{
    return !QFileInfo(MULFilename).isFile();
}

Status MissingMul(const QString& proc)
{
    return Status::Failed(proc, QStringLiteral("no such file"));
}

// Also when the range holds no block to read: an import from files that
// cannot be opened has not taken place.
void Open(cMUL& mul, const QString& IDXFilename, const QString& MULFilename, qint32 ConstantIndex,
          qint32 NbrOfBlocks, qint32 Offset)
{
    if (mul.cOpen(IDXFilename, MULFilename, ConstantIndex, NbrOfBlocks, Offset) != cMUL::kSuccess)
        Fail(mul.ErrorString());
}

} // namespace

Status LoadMUL(Patch& patch, const QString& MULFilename, const QString& IDXFilename, quint8 FileID,
               qint32 BlockFrom, qint32 BlockTo)
{
    const QString proc = QStringLiteral("mMuls.LoadMUL");
    if (IsMissing(MULFilename)) return MissingMul(proc);
    const FileType& type = FileTypes[FileID];
    cMUL mul;
    const Status done = FailurePath(proc, [&] {
        Open(mul, IDXFilename, MULFilename, type.BlockSize, type.MaxBlock, 0);
        BlockImport import(patch, FileID, type.MaxBlock);
        import.Walk(mul, BlockFrom, qMin(BlockTo, type.MaxBlock), 0);
        patch.FlushStore();
    });
    mul.cClose();
    patch.Recount(FileID, FileID);
    return done;
}

Status LoadTiledata(Patch& patch, const QString& MULFilename, qint32 BlockFrom, qint32 BlockTo)
{
    const QString proc = QStringLiteral("mMuls.LoadTiledata");
    if (IsMissing(MULFilename)) return MissingMul(proc);
    constexpr qint32 lastLand = kTiledataGroupsPerPart - 1;
    constexpr qint32 firstStatic = kTiledataGroupsPerPart;
    constexpr qint32 lastStatic = 2 * kTiledataGroupsPerPart - 1;
    cMUL mul;
    const Status done = FailurePath(proc, [&] {
        BlockImport import(patch, FileId::Tiledata, FileTypes[FileId::Tiledata].MaxBlock);
        if (BlockFrom < firstStatic) {
            Open(mul, QString(), MULFilename, kLandGroupSize, lastLand, 0);
            import.Walk(mul, BlockFrom, qMin(BlockTo, lastLand), 0);
            mul.cClose();
        }
        if (BlockTo >= firstStatic) {
            Open(mul, QString(), MULFilename, kStaticGroupSize, lastLand, kStaticPartStart);
            import.Walk(mul, qMax(BlockFrom, firstStatic), qMin(BlockTo, lastStatic), firstStatic);
            mul.cClose();
        }
        patch.FlushStore();
    });
    mul.cClose();
    patch.Recount(FileId::Tiledata, FileId::Tiledata);
    return done;
}

} // namespace mMuls
