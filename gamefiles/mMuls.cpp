#include "gamefiles/mMuls.h"
#include "core/BlockStore.h"
#include "core/FileTypes.h"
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
    BlockImport(quint8 fileId, qint32 progressTotal) : m_fileId(fileId), m_progressTotal(progressTotal) {}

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
            mPatch::StoreBlock(m_fileId, block, extra, nullptr, -1);
        } else if (m_fileId == FileId::Hues) {
            if (!mHues::ToVerdataHues(QByteArray::fromRawData(bytes, length), m_hues))
                Fail(QStringLiteral("hues block %1 cannot be converted").arg(block));
            mPatch::StoreBlock(m_fileId, block, extra, m_hues.constData(), m_hues.size());
        } else {
            mPatch::StoreBlock(m_fileId, block, extra, bytes, length);
        }
    }

    quint8 m_fileId;
    qint32 m_progressTotal;
    qint64 m_counted = 0;
    QByteArray m_data;
    QByteArray m_hues;
};

} // namespace

bool LoadMUL(const QString& MULFilename, const QString& IDXFilename, quint8 FileID, qint32 BlockFrom,
             qint32 BlockTo)
{
    if (!FileIO().FileExist(MULFilename)) return false;
    const FileType& type = FileTypes[FileID];
    cMUL mul;
    // A cOpen that failed makes the first cLoad fail with its reason.
    const bool done = FailurePath(QStringLiteral("mMuls.LoadMUL"), [&] {
        mul.cOpen(IDXFilename, MULFilename, type.BlockSize, type.MaxBlock, 0);
        BlockImport import(FileID, type.MaxBlock);
        import.Walk(mul, BlockFrom, qMin(BlockTo, type.MaxBlock), 0);
        mPatch::FlushStore();
    });
    mul.cClose();
    mPatch::Recount(FileID, FileID);
    return done;
}

bool LoadTiledata(const QString& MULFilename, qint32 BlockFrom, qint32 BlockTo)
{
    if (!FileIO().FileExist(MULFilename)) return false;
    constexpr qint32 lastLand = kTiledataGroupsPerPart - 1;
    constexpr qint32 firstStatic = kTiledataGroupsPerPart;
    constexpr qint32 lastStatic = 2 * kTiledataGroupsPerPart - 1;
    cMUL mul;
    const bool done = FailurePath(QStringLiteral("mMuls.LoadTiledata"), [&] {
        BlockImport import(FileId::Tiledata, FileTypes[FileId::Tiledata].MaxBlock);
        if (BlockFrom < firstStatic) {
            mul.cOpen(QString(), MULFilename, kLandGroupSize, lastLand, 0);
            import.Walk(mul, BlockFrom, qMin(BlockTo, lastLand), 0);
            mul.cClose();
        }
        if (BlockTo >= firstStatic) {
            mul.cOpen(QString(), MULFilename, kStaticGroupSize, lastLand, kStaticPartStart);
            import.Walk(mul, qMax(BlockFrom, firstStatic), qMin(BlockTo, lastStatic), firstStatic);
            mul.cClose();
        }
        mPatch::FlushStore();
    });
    mul.cClose();
    mPatch::Recount(FileId::Tiledata, FileId::Tiledata);
    return done;
}

} // namespace mMuls
