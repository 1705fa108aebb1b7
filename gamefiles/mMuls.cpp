#include "gamefiles/mMuls.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/mHues.h"
#include "support/Failure.h"
#include "support/Services.h"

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

QString MulProc()
{
    return QStringLiteral("mMuls.LoadMUL");
}
QString TiledataProc()
{
    return QStringLiteral("mMuls.LoadTiledata");
}

Status MissingMul(const QString& proc)
{
    return Status::Failed(proc, QStringLiteral("no such file"));
}

// The walk of one kind's import; open opens the reader on the source.
template <class Open>
Status LoadKind(Patch& patch, const QString& proc, quint8 FileID, qint32 BlockFrom, qint32 BlockTo, Open open)
{
    const FileType& type = FileTypes[FileID];
    cMUL mul;
    // A cOpen that failed makes the first cLoad fail with its reason.
    const Status done = FailurePath(proc, [&] {
        open(mul, type.BlockSize, type.MaxBlock);
        BlockImport import(patch, FileID, type.MaxBlock);
        import.Walk(mul, BlockFrom, qMin(BlockTo, type.MaxBlock), 0);
        patch.FlushStore();
    });
    mul.cClose();
    patch.Recount(FileID, FileID);
    return done;
}

// Both parts of tiledata.mul; open(mul, groupSize, groups, offset) opens the
// reader on one part.
template <class Open> Status LoadTiledataParts(Patch& patch, qint32 BlockFrom, qint32 BlockTo, Open open)
{
    constexpr qint32 lastLand = kTiledataGroupsPerPart - 1;
    constexpr qint32 firstStatic = kTiledataGroupsPerPart;
    constexpr qint32 lastStatic = 2 * kTiledataGroupsPerPart - 1;
    cMUL mul;
    const Status done = FailurePath(TiledataProc(), [&] {
        BlockImport import(patch, FileId::Tiledata, FileTypes[FileId::Tiledata].MaxBlock);
        if (BlockFrom < firstStatic) {
            open(mul, kLandGroupSize, lastLand, 0);
            import.Walk(mul, BlockFrom, qMin(BlockTo, lastLand), 0);
            mul.cClose();
        }
        if (BlockTo >= firstStatic) {
            open(mul, kStaticGroupSize, lastLand, kStaticPartStart);
            import.Walk(mul, qMax(BlockFrom, firstStatic), qMin(BlockTo, lastStatic), firstStatic);
            mul.cClose();
        }
        patch.FlushStore();
    });
    mul.cClose();
    patch.Recount(FileId::Tiledata, FileId::Tiledata);
    return done;
}

} // namespace

Status LoadMUL(Patch& patch, const QString& MULFilename, const QString& IDXFilename, quint8 FileID,
               qint32 BlockFrom, qint32 BlockTo)
{
    if (!FileIO().FileExist(MULFilename)) return MissingMul(MulProc());
    return LoadKind(patch, MulProc(), FileID, BlockFrom, BlockTo,
                    [&](cMUL& mul, qint32 blockSize, qint32 blocks) {
                        mul.cOpen(IDXFilename, MULFilename, blockSize, blocks, 0);
                    });
}

Status LoadMUL(Patch& patch, QIODevice* mulDevice, QIODevice* indexDevice, quint8 FileID, qint32 BlockFrom,
               qint32 BlockTo)
{
    return LoadKind(patch, MulProc(), FileID, BlockFrom, BlockTo,
                    [&](cMUL& mul, qint32 blockSize, qint32 blocks) {
                        mul.cOpen(indexDevice, mulDevice, blockSize, blocks, 0);
                    });
}

Status LoadTiledata(Patch& patch, const QString& MULFilename, qint32 BlockFrom, qint32 BlockTo)
{
    if (!FileIO().FileExist(MULFilename)) return MissingMul(TiledataProc());
    return LoadTiledataParts(patch, BlockFrom, BlockTo,
                             [&](cMUL& mul, qint32 groupSize, qint32 groups, qint32 offset) {
                                 mul.cOpen(QString(), MULFilename, groupSize, groups, offset);
                             });
}

Status LoadTiledata(Patch& patch, QIODevice* mulDevice, qint32 BlockFrom, qint32 BlockTo)
{
    return LoadTiledataParts(patch, BlockFrom, BlockTo,
                             [&](cMUL& mul, qint32 groupSize, qint32 groups, qint32 offset) {
                                 mul.cOpen(nullptr, mulDevice, groupSize, groups, offset);
                             });
}

} // namespace mMuls
