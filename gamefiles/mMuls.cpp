#include "gamefiles/mMuls.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/mHues.h"
#include "support/Failure.h"
#include "support/FileResult.h"
#include "support/KernelCopy.h"
#include "support/ReadAhead.h"
#include "support/Services.h"
#include "support/UserInterface.h"

#include <QFileInfo>

namespace mMuls
{

namespace
{

// The index length that ends an import at its block.
constexpr qint32 kEndOfBlocks = -2;

// The blocks a walk can reach in the file, counted from its first record:
// an index's whole records, or the fixed-size blocks that start inside the
// MUL. Nothing past them is imported, so that an installed patch never holds
// a block the source does not have.
qint64 FixedBlocksIn(qint64 mulSize, qint64 start, qint32 blockSize)
{
    return mulSize > start ? (mulSize - start + blockSize - 1) / blockSize : 0;
}

// The last block of first..last that lies within records blocks from the
// block firstRecordBlock on.
qint32 LastBlockIn(qint64 records, qint32 last, qint32 firstRecordBlock)
{
    return qint32(qMin<qint64>(last, firstRecordBlock + records - 1));
}

// Blocks first .. first + blocks - 1, whose bytes lie one after the other
// in the MUL from position on, bytes in all.
struct Run {
    qint32 first = 0;
    qint32 blocks = 0;
    qint64 position = 0;
    qint64 bytes = 0;
};

// An offset of -1 (0xFFFFFFFF) is how the game's indexes mark an absent
// block, whatever the length says.
bool HasNoData(const cMUL::BlockRecord& fields)
{
    return fields.offset < 0 || fields.length <= 0;
}

// Walks of one import into one kind: runs of blocks whose bytes follow each
// other in the MUL and lie wholly inside it are copied into the data file
// in one piece where the kernel can; every other block is read and stored
// at once through one reused buffer. The interface breathes every 20000
// blocks.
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
        qint32 block = first;
        while (block <= last) {
            const Run run = RunFrom(mul, block, last, firstRecordBlock);
            if (CopyRun(mul, run, firstRecordBlock)) {
                ForEachProgressDue(m_counted, run.blocks, [&](qint64 counted) {
                    ReportProgress(block + qint32(counted - m_counted) - 1, m_progressTotal);
                });
                m_counted += run.blocks;
                block += run.blocks;
                continue;
            }
            for (const qint32 stop = block + qMax(run.blocks, 1); block < stop; ++block)
                if (!ImportBlock(mul, block, firstRecordBlock)) return;
        }
    }

    // Tells the user (and the log) about the blocks that the MUL's end cut
    // short: they are imported with zeros after the end.
    void ReportCutShort(const QString& proc, const QString& MULFilename) const
    {
        if (m_cutShort == 0) return;
        const QString message =
            QStringLiteral("%1 ends inside %2 of its blocks (the first is %3 block 0x%4); the bytes "
                           "past its end were imported as zeros.")
                .arg(QFileInfo(MULFilename).fileName())
                .arg(m_cutShort)
                .arg(FileTypes[m_fileId].Name)
                .arg(QString::number(m_firstCutShort, 16).toUpper());
        Error().Log(proc, message);
        ShowMessage(message);
    }

  private:
    // False at the record that ends the import.
    bool ImportBlock(cMUL& mul, qint32 block, qint32 firstRecordBlock)
    {
        const qint32 record = block - firstRecordBlock;
        const cMUL::BlockRecord fields = mul.RecordOf(record);
        if (fields.length == kEndOfBlocks) return false;
        qint32 extra = fields.extra;
        qint32 length = -1;
        const char* bytes = nullptr;
        if (fields.offset >= 0) {
            bytes = mul.cLoadView(record, extra, length, m_data);
            if (length > 0 && fields.offset + length > mul.MulSize()) NoteCutShort(block);
        }
        Store(block, extra, bytes, length);
        if (ProgressDue(++m_counted)) ReportProgress(block, m_progressTotal);
        return true;
    }

    // The run from block on, up to end: blocks without data and blocks whose
    // bytes follow the run's so far and end inside the MUL, KernelCopy::kMostAtOnce
    // bytes at most. Hues are converted, so they have none.
    Run RunFrom(const cMUL& mul, qint32 block, qint32 end, qint32 firstRecordBlock) const
    {
        Run run;
        run.first = block;
        if (m_fileId == FileId::Hues || block < firstRecordBlock) return run;
        if (const qint32 size = mul.FixedBlockSize(); size > 0) {
            run.position = mul.RecordOf(block - firstRecordBlock).offset;
            const qint64 held = mul.MulSize() > run.position ? (mul.MulSize() - run.position) / size : 0;
            run.blocks =
                qint32(qMin<qint64>(qMin(held, KernelCopy::kMostAtOnce / size), qint64(end) - block + 1));
            run.bytes = qint64(run.blocks) * size;
            return run;
        }
        for (; block <= end; ++block, ++run.blocks) {
            const cMUL::BlockRecord fields = mul.RecordOf(block - firstRecordBlock);
            if (fields.length == kEndOfBlocks) break;
            if (HasNoData(fields)) continue;
            if (run.bytes == 0) run.position = fields.offset;
            if (fields.offset != run.position + run.bytes || fields.offset + fields.length > mul.MulSize() ||
                run.bytes + fields.length > KernelCopy::kMostAtOnce)
                break;
            run.bytes += fields.length;
        }
        return run;
    }

    // False, with nothing stored, where the run goes block by block.
    bool CopyRun(cMUL& mul, const Run& run, qint32 firstRecordBlock)
    {
        if (run.bytes < KernelCopy::kLeastWorthCopying || !m_patch.DataFileHasRoomFor(run.bytes))
            return false;
        const qint32 offset = m_patch.CopyIntoDataFile(*mul.MulDevice(), run.position, qint32(run.bytes));
        if (offset == 0) return false;
        if (const qint32 size = mul.FixedBlockSize(); size > 0) {
            m_patch.StoreRun(m_fileId, run.first, size, run.blocks,
                             mul.RecordOf(run.first - firstRecordBlock).extra, offset);
            return true;
        }
        m_patch.ExpectStores(m_fileId, run.first, run.first + run.blocks - 1, run.blocks);
        for (qint32 block = run.first; block < run.first + run.blocks; ++block) {
            const cMUL::BlockRecord fields = mul.RecordOf(block - firstRecordBlock);
            if (HasNoData(fields))
                m_patch.StoreAppended(m_fileId, block, fields.extra, 0, -1);
            else
                m_patch.StoreAppended(m_fileId, block, fields.extra,
                                      qint32(offset + (fields.offset - run.position)), fields.length);
        }
        return true;
    }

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

    void NoteCutShort(qint32 block)
    {
        if (m_cutShort++ == 0) m_firstCutShort = block;
    }

    Patch& m_patch;
    quint8 m_fileId;
    qint32 m_progressTotal;
    qint64 m_counted = 0;
    qint64 m_cutShort = 0;
    qint32 m_firstCutShort = 0;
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

// Opens the reader, or fails with its reason.
void Opened(cMUL& mul, qint32 code)
{
    if (code != FileResult::Success) Fail(mul.ErrorString());
}

// tiledata.mul of the game's later clients keeps 64-bit flags: 512 land
// groups of 964 bytes, then static groups of 1316 bytes.
constexpr qint32 kNewerLandGroupSize = 964;
constexpr qint32 kNewerStaticGroupSize = 1316;

// 512 land groups followed by whole static groups.
bool FitsTiledataLayout(qint64 size, qint64 landGroupSize, qint64 staticGroupSize)
{
    const qint64 landPart = kTiledataGroupsPerPart * landGroupSize;
    return size >= landPart && (size - landPart) % staticGroupSize == 0;
}

// Only a size that fits the newer layout and not the older one is refused;
// any other file is cut as the older layout, the one verdata.mul holds.
bool IsNewerTiledata(qint64 size)
{
    return !FitsTiledataLayout(size, kLandGroupSize, kStaticGroupSize) &&
           FitsTiledataLayout(size, kNewerLandGroupSize, kNewerStaticGroupSize);
}

void RefuseNewerTiledata(const QString& shownName)
{
    const QString message =
        QStringLiteral("%1 has the newer tiledata layout (64-bit flags: %2-byte land and %3-byte static "
                       "groups). The game's clients read tiledata from verdata.mul only in the older "
                       "layout of %4-byte and %5-byte groups, so nothing was imported.")
            .arg(shownName)
            .arg(kNewerLandGroupSize)
            .arg(kNewerStaticGroupSize)
            .arg(kLandGroupSize)
            .arg(kStaticGroupSize);
    ShowMessage(message);
    Fail(message);
}

QString MulProc()
{
    return QStringLiteral("mMuls.LoadMUL");
}
QString TiledataProc()
{
    return QStringLiteral("mMuls.LoadTiledata");
}

// The walk of one kind's import; open(mul, blockSize, blocks) opens the
// reader on the source, shownName names it in messages.
template <class Open>
Status LoadKind(Patch& patch, quint8 FileID, qint32 BlockFrom, qint32 BlockTo, const QString& shownName,
                Open open)
{
    const FileType& type = FileTypes[FileID];
    cMUL mul;
    BlockImport import(patch, FileID, type.MaxBlock);
    const Status done = FailurePath(MulProc(), [&] {
        Opened(mul, open(mul, type.BlockSize, type.MaxBlock));
        const qint64 records =
            type.BlockSize > 0 ? FixedBlocksIn(mul.MulSize(), 0, type.BlockSize) : mul.WholeRecords();
        import.Walk(mul, BlockFrom, LastBlockIn(records, qMin(BlockTo, type.MaxBlock), 0), 0);
        patch.FlushStore();
    });
    mul.cClose();
    patch.Recount(FileID, FileID);
    import.ReportCutShort(MulProc(), shownName);
    return done;
}

// Both parts of tiledata.mul; open(mul, groupSize, groups, offset) opens the
// reader on one part.
template <class Open>
Status LoadTiledataParts(Patch& patch, qint32 BlockFrom, qint32 BlockTo, const QString& shownName, Open open)
{
    constexpr qint32 lastLand = kTiledataGroupsPerPart - 1;
    constexpr qint32 firstStatic = kTiledataGroupsPerPart;
    constexpr qint32 lastStatic = 2 * kTiledataGroupsPerPart - 1;
    cMUL mul;
    BlockImport import(patch, FileId::Tiledata, FileTypes[FileId::Tiledata].MaxBlock);
    const Status done = FailurePath(TiledataProc(), [&] {
        Opened(mul, open(mul, kLandGroupSize, lastLand, 0));
        if (IsNewerTiledata(mul.MulSize())) RefuseNewerTiledata(shownName);
        if (BlockFrom < firstStatic) {
            const qint64 groups = FixedBlocksIn(mul.MulSize(), 0, kLandGroupSize);
            import.Walk(mul, BlockFrom, LastBlockIn(groups, qMin(BlockTo, lastLand), 0), 0);
        }
        mul.cClose();
        if (BlockTo >= firstStatic) {
            Opened(mul, open(mul, kStaticGroupSize, lastLand, kStaticPartStart));
            const qint64 groups = FixedBlocksIn(mul.MulSize(), kStaticPartStart, kStaticGroupSize);
            import.Walk(mul, qMax(BlockFrom, firstStatic),
                        LastBlockIn(groups, qMin(BlockTo, lastStatic), firstStatic), firstStatic);
            mul.cClose();
        }
        patch.FlushStore();
    });
    mul.cClose();
    patch.Recount(FileId::Tiledata, FileId::Tiledata);
    import.ReportCutShort(TiledataProc(), shownName);
    return done;
}

} // namespace

Status LoadMUL(Patch& patch, const QString& MULFilename, const QString& IDXFilename, quint8 FileID,
               qint32 BlockFrom, qint32 BlockTo)
{
    if (IsMissing(MULFilename)) return MissingMul(MulProc());
    return LoadKind(patch, FileID, BlockFrom, BlockTo, QFileInfo(MULFilename).fileName(),
                    [&](cMUL& mul, qint32 blockSize, qint32 blocks) {
                        return mul.cOpen(IDXFilename, MULFilename, blockSize, blocks, 0);
                    });
}

Status LoadMUL(Patch& patch, QIODevice* mulDevice, QIODevice* indexDevice, quint8 FileID, qint32 BlockFrom,
               qint32 BlockTo)
{
    return LoadKind(patch, FileID, BlockFrom, BlockTo, DeviceName(*mulDevice),
                    [&](cMUL& mul, qint32 blockSize, qint32 blocks) {
                        return mul.cOpen(indexDevice, mulDevice, blockSize, blocks, 0);
                    });
}

Status LoadTiledata(Patch& patch, const QString& MULFilename, qint32 BlockFrom, qint32 BlockTo)
{
    if (IsMissing(MULFilename)) return MissingMul(TiledataProc());
    return LoadTiledataParts(patch, BlockFrom, BlockTo, QFileInfo(MULFilename).fileName(),
                             [&](cMUL& mul, qint32 groupSize, qint32 groups, qint32 offset) {
                                 return mul.cOpen(QString(), MULFilename, groupSize, groups, offset);
                             });
}

Status LoadTiledata(Patch& patch, QIODevice* mulDevice, qint32 BlockFrom, qint32 BlockTo)
{
    return LoadTiledataParts(patch, BlockFrom, BlockTo, DeviceName(*mulDevice),
                             [&](cMUL& mul, qint32 groupSize, qint32 groups, qint32 offset) {
                                 return mul.cOpen(nullptr, mulDevice, groupSize, groups, offset);
                             });
}

} // namespace mMuls
