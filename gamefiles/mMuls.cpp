#include "gamefiles/mMuls.h"
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "core/Progress.h"
#include "core/cMUO.h"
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
// an index's whole records, or the whole fixed-size blocks of the MUL. A
// partial group at the file's end is no block of the source: imported with
// zeros for its missing bytes, hues group 374 of a cut hues.mul would run
// past the client's hue table, and a cut tiledata group would blank its
// items in every reader.
qint64 FixedBlocksIn(qint64 mulSize, qint64 start, qint32 blockSize)
{
    return mulSize > start ? (mulSize - start) / blockSize : 0;
}

// The last block of first..last that lies within records blocks from the
// block firstRecordBlock on.
qint32 LastBlockIn(qint64 records, qint32 last, qint32 firstRecordBlock)
{
    return qint32(qMin<qint64>(last, firstRecordBlock + records - 1));
}

QString BlockName(quint8 fileId, qint32 block)
{
    return QStringLiteral("%1 block 0x%2").arg(FileTypes[fileId].Name, QString::number(block, 16).toUpper());
}

// Blocks first .. first + blocks - 1, whose bytes lie one after the other
// in the MUL from position on, bytes in all; withData of them have bytes.
struct Run {
    qint32 first = 0;
    qint32 blocks = 0;
    qint32 withData = 0;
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
// in one piece where the system can; every other block is read and stored
// at once through one reused buffer. The interface breathes every 20000
// blocks.
//
// A record without data becomes no block: the block is absent in the
// source, which is no reason to delete it, and every reader of verdata.mul
// misreads an entry without data in its own way. Such records are only
// counted.
//
// Without a patch the walk hands each block to a visitor instead, block by
// block, as it would store it.
// Where a walk's blocks go: into the patch, to a visitor, or as records
// into a new MUO (with that FileID field). An import (into any) reports
// its progress and its shortfalls and logs its failure; a quiet visit does
// none of that.
struct Target {
    Patch* patch = nullptr;
    const BlockVisitor* visit = nullptr;
    Bytes bytes = Bytes::Read;
    bool reported = true;
    cMUO* muo = nullptr;
    qint32 muoField = 0;
};

class BlockImport
{
  public:
    BlockImport(const Target& target, quint8 fileId, qint32 progressTotal)
        : m_patch(target.patch), m_visit(target.visit), m_muo(target.muo), m_muoField(target.muoField),
          m_readBytes(target.bytes == Bytes::Read || fileId == FileId::Hues), m_reported(target.reported),
          m_fileId(fileId), m_progressTotal(progressTotal)
    {
    }

    // Blocks first..last, block b read as record b - firstRecordBlock.
    void Walk(cMUL& mul, qint32 first, qint32 last, qint32 firstRecordBlock)
    {
        if (first < firstRecordBlock && first <= last)
            Fail(QStringLiteral("block number %1 is below 0").arg(first - firstRecordBlock));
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

    // A fixed-size MUL of blocks of blockSize bytes from start on, walked
    // over first..last, whose block partial holds only the file's last
    // bytes: that group is not imported, and the user is told.
    void NotePartialGroup(const cMUL& mul, qint64 start, qint32 blockSize, qint32 partial, qint32 first,
                          qint32 last)
    {
        const qint64 tail = mul.MulSize() > start ? (mul.MulSize() - start) % blockSize : 0;
        if (tail == 0 || partial < first || partial > last) return;
        m_notes << QStringLiteral(
                       "ends %1 into %2 (blocks of %3 bytes); that partial block was not imported.")
                       .arg(tail == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(tail))
                       .arg(BlockName(m_fileId, partial))
                       .arg(blockSize);
    }

    qint64 WithoutData() const { return m_withoutData; }

    // Tells the user (and the log) what of the source the MUL's end cut off
    // or left out: one message, a sentence for each.
    void ReportShortfalls(const QString& proc, const QString& MULFilename) const
    {
        QStringList notes = m_notes;
        if (m_cutShort > 0)
            notes << QStringLiteral("ends inside %1 of its blocks (the first is %2: %3 bytes in the index, "
                                    "%4 in the file); they were imported with only the bytes the file holds.")
                         .arg(m_cutShort)
                         .arg(BlockName(m_fileId, m_firstCutShort))
                         .arg(m_firstCutShortLength)
                         .arg(m_firstCutShortHeld);
        if (m_pastEnd > 0)
            notes << QStringLiteral("ends before the data of %1 of its blocks (the first is %2); they were "
                                    "not imported.")
                         .arg(m_pastEnd)
                         .arg(BlockName(m_fileId, m_firstPastEnd));
        if (notes.isEmpty()) return;
        const QString message =
            QFileInfo(MULFilename).fileName() + QLatin1Char(' ') + notes.join(QStringLiteral(" It "));
        Error().Log(proc, message);
        ShowWarning(message);
    }

  private:
    // False at the record that ends the import.
    bool ImportBlock(cMUL& mul, qint32 block, qint32 firstRecordBlock)
    {
        const qint32 record = block - firstRecordBlock;
        const cMUL::BlockRecord fields = mul.RecordOf(record);
        if (fields.length == kEndOfBlocks) return false;
        if (HasNoData(fields))
            ++m_withoutData;
        else
            ImportHeld(mul, block, fields);
        if (ProgressDue(++m_counted) && m_reported) ReportProgress(block, m_progressTotal);
        return true;
    }

    // The bytes of the block that the MUL holds.
    void ImportHeld(cMUL& mul, qint32 block, const cMUL::BlockRecord& fields)
    {
        const qint32 held = mul.HeldLength(fields);
        if (held == 0) {
            if (m_pastEnd++ == 0) m_firstPastEnd = block;
            return;
        }
        const char* bytes = m_readBytes ? mul.ViewHeld(fields.offset, held, m_data) : nullptr;
        if (held < fields.length && m_cutShort++ == 0) {
            m_firstCutShort = block;
            m_firstCutShortLength = fields.length;
            m_firstCutShortHeld = held;
        }
        Store(block, fields.extra, bytes, held, fields.offset);
    }

    // The run from block on, up to end: blocks without data and blocks whose
    // bytes follow the run's so far and end inside the MUL, KernelCopy::kMostAtOnce
    // bytes at most. Hues are converted, so they have none.
    Run RunFrom(const cMUL& mul, qint32 block, qint32 end, qint32 firstRecordBlock) const
    {
        Run run;
        run.first = block;
        if (!m_patch || m_fileId == FileId::Hues || block < firstRecordBlock) return run;
        if (const qint32 size = mul.FixedBlockSize(); size > 0) {
            run.position = mul.RecordOf(block - firstRecordBlock).offset;
            const qint64 held = mul.MulSize() > run.position ? (mul.MulSize() - run.position) / size : 0;
            run.blocks =
                qint32(qMin<qint64>(qMin(held, KernelCopy::kMostAtOnce / size), qint64(end) - block + 1));
            run.withData = run.blocks;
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
            ++run.withData;
        }
        return run;
    }

    // False, with nothing stored, where the run goes block by block.
    bool CopyRun(cMUL& mul, const Run& run, qint32 firstRecordBlock)
    {
        if (run.bytes < KernelCopy::kLeastWorthCopying || !m_patch->DataFileHasRoomFor(run.bytes))
            return false;
        const qint32 offset = m_patch->CopyIntoDataFile(*mul.MulDevice(), run.position, qint32(run.bytes));
        if (offset == 0) return false;
        if (const qint32 size = mul.FixedBlockSize(); size > 0) {
            m_patch->StoreRun(m_fileId, run.first, size, run.blocks,
                              mul.RecordOf(run.first - firstRecordBlock).extra, offset);
            return true;
        }
        m_patch->ExpectStores(m_fileId, run.first, run.first + run.blocks - 1, run.withData);
        for (qint32 block = run.first; block < run.first + run.blocks; ++block) {
            const cMUL::BlockRecord fields = mul.RecordOf(block - firstRecordBlock);
            if (HasNoData(fields))
                ++m_withoutData;
            else
                m_patch->StoreAppended(m_fileId, block, fields.extra,
                                       qint32(offset + (fields.offset - run.position)), fields.length);
        }
        return true;
    }

    void Store(qint32 block, qint32 extra, const char* bytes, qint32 length, qint64 position)
    {
        if (m_fileId == FileId::Hues) {
            if (!mHues::ToVerdataHues(QByteArray::fromRawData(bytes, length), m_hues))
                Fail(QStringLiteral("hues block %1 cannot be converted").arg(block));
            StoreAs({block, extra, qint32(m_hues.size()), -1, m_hues.constData()});
        } else {
            StoreAs({block, extra, length, position, bytes});
        }
    }

    void StoreAs(const VisitedBlock& visited)
    {
        if (m_patch)
            m_patch->StoreBlock(m_fileId, visited.block, visited.extra, visited.bytes, visited.size);
        else if (m_muo)
            m_muo->cSave(m_muoField, visited.block, visited.extra, visited.bytes, visited.size);
        else
            (*m_visit)(visited);
    }

    Patch* m_patch;
    const BlockVisitor* m_visit;
    cMUO* m_muo;
    qint32 m_muoField;
    bool m_readBytes;
    bool m_reported;
    quint8 m_fileId;
    qint32 m_progressTotal;
    qint64 m_counted = 0;
    qint64 m_withoutData = 0;
    qint64 m_cutShort = 0;
    qint32 m_firstCutShort = 0;
    qint32 m_firstCutShortLength = 0;
    qint32 m_firstCutShortHeld = 0;
    qint64 m_pastEnd = 0;
    qint32 m_firstPastEnd = 0;
    QStringList m_notes;
    QByteArray m_data;
    QByteArray m_hues;
};

// Hidden files are the window's rule, which asks before it imports; a name
// given on the command line is imported as it is.
bool IsMissing(const QString& MULFilename)
{
    return !QFileInfo(MULFilename).isFile();
}

Status MissingMul(const QString& proc, const QString& MULFilename)
{
    return Status::Failed(proc, WhyNotAFile(MULFilename));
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

} // namespace

bool FitsOlderTiledataLayout(qint64 size)
{
    return FitsTiledataLayout(size, kLandGroupSize, kStaticGroupSize);
}

bool FitsNewerTiledataLayout(qint64 size)
{
    return FitsTiledataLayout(size, kNewerLandGroupSize, kNewerStaticGroupSize);
}

namespace
{

// An import tells the user why it took nothing; a visit only fails.
void RefuseNewerTiledata(const QString& shownName, bool importing)
{
    const QString layout =
        QStringLiteral(
            "%1 has the newer tiledata layout (64-bit flags: %2-byte land and %3-byte static groups)")
            .arg(shownName)
            .arg(kNewerLandGroupSize)
            .arg(kNewerStaticGroupSize);
    if (!importing) Fail(layout);
    const QString message =
        layout + QStringLiteral(". The game's clients read tiledata from verdata.mul only in "
                                "the older layout of %1-byte and %2-byte groups, so nothing "
                                "was imported.")
                     .arg(kLandGroupSize)
                     .arg(kStaticGroupSize);
    ShowFailure(message);
    Fail(message);
}

// An import's failure is logged under proc; a visit's only returned, so that
// a visit may run on any thread.
template <class Body> Status Guarded(bool reported, const QString& proc, Body&& body)
{
    return reported ? FailurePath(proc, body) : FailureStatus(proc, body);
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
Status LoadKind(const Target& target, quint8 FileID, qint32 BlockFrom, qint32 BlockTo, LeftOut* leftOut,
                const QString& shownName, Open open)
{
    const FileType& type = FileTypes[FileID];
    cMUL mul;
    BlockImport import(target, FileID, type.MaxBlock);
    const Status done = Guarded(target.reported, MulProc(), [&] {
        Opened(mul, open(mul, type.BlockSize, type.MaxBlock));
        const qint64 records =
            type.BlockSize > 0 ? FixedBlocksIn(mul.MulSize(), 0, type.BlockSize) : mul.WholeRecords();
        const qint32 last = qMin(BlockTo, type.MaxBlock);
        if (type.BlockSize > 0)
            import.NotePartialGroup(mul, 0, type.BlockSize, qint32(qMin<qint64>(records, INT32_MAX)),
                                    BlockFrom, last);
        import.Walk(mul, BlockFrom, LastBlockIn(records, last, 0), 0);
        if (target.patch) target.patch->FlushStore();
    });
    mul.cClose();
    if (target.patch) target.patch->Recount(FileID, FileID);
    if (!target.reported) return done;
    import.ReportShortfalls(MulProc(), shownName);
    if (leftOut) leftOut->withoutData += import.WithoutData();
    return done;
}

// Both parts of tiledata.mul; open(mul, groupSize, groups, offset) opens the
// reader on one part.
template <class Open>
Status LoadTiledataParts(const Target& target, qint32 BlockFrom, qint32 BlockTo, const QString& shownName,
                         Open open)
{
    constexpr qint32 lastLand = kTiledataGroupsPerPart - 1;
    constexpr qint32 firstStatic = kTiledataGroupsPerPart;
    constexpr qint32 lastStatic = 2 * kTiledataGroupsPerPart - 1;
    cMUL mul;
    BlockImport import(target, FileId::Tiledata, FileTypes[FileId::Tiledata].MaxBlock);
    const Status done = Guarded(target.reported, TiledataProc(), [&] {
        Opened(mul, open(mul, kLandGroupSize, lastLand, 0));
        if (IsNewerTiledata(mul.MulSize())) RefuseNewerTiledata(shownName, target.reported);
        if (BlockFrom < firstStatic) {
            const qint64 groups = FixedBlocksIn(mul.MulSize(), 0, kLandGroupSize);
            const qint32 last = qMin(BlockTo, lastLand);
            import.NotePartialGroup(mul, 0, kLandGroupSize, qint32(groups), BlockFrom, last);
            import.Walk(mul, BlockFrom, LastBlockIn(groups, last, 0), 0);
        }
        mul.cClose();
        if (BlockTo >= firstStatic) {
            Opened(mul, open(mul, kStaticGroupSize, lastLand, kStaticPartStart));
            const qint64 groups = FixedBlocksIn(mul.MulSize(), kStaticPartStart, kStaticGroupSize);
            const qint32 first = qMax(BlockFrom, firstStatic), last = qMin(BlockTo, lastStatic);
            import.NotePartialGroup(mul, kStaticPartStart, kStaticGroupSize,
                                    firstStatic + qint32(qMin<qint64>(groups, INT32_MAX - firstStatic)),
                                    first, last);
            import.Walk(mul, first, LastBlockIn(groups, last, firstStatic), firstStatic);
            mul.cClose();
        }
        if (target.patch) target.patch->FlushStore();
    });
    mul.cClose();
    if (target.patch) target.patch->Recount(FileId::Tiledata, FileId::Tiledata);
    if (!target.reported) return done;
    import.ReportShortfalls(TiledataProc(), shownName);
    return done;
}

// The records of an open index, up to one of length -2.
void CountRecords(const cMUL& mul, Census& census)
{
    for (qint32 record = 0; record < mul.WholeRecords(); ++record) {
        const cMUL::BlockRecord fields = mul.RecordOf(record);
        if (fields.length == kEndOfBlocks) return;
        ++census.blocks;
        if (HasNoData(fields))
            ++census.withoutData;
        else if (fields.offset + fields.length > mul.MulSize())
            ++census.cutShort;
    }
}

// The whole blocks of a fixed-size file (tiledata's two parts).
void CountFixedBlocks(qint64 size, quint8 FileID, Census& census)
{
    const bool tiledata = FileID == FileId::Tiledata;
    const qint64 firstSize = tiledata ? kLandGroupSize : FileTypes[FileID].BlockSize;
    const qint64 firstPart = tiledata ? qMin<qint64>(size, kStaticPartStart) : size;
    census.blocks = firstPart / firstSize;
    census.partialBytes = firstPart % firstSize;
    if (!tiledata || size <= kStaticPartStart) return;
    census.blocks += (size - kStaticPartStart) / kStaticGroupSize;
    census.partialBytes = (size - kStaticPartStart) % kStaticGroupSize;
}

} // namespace

qint64 TiledataBlocksIn(qint64 fileSize)
{
    const bool newer = IsNewerTiledata(fileSize);
    const qint64 landSize = newer ? kNewerLandGroupSize : kLandGroupSize;
    const qint64 staticSize = newer ? kNewerStaticGroupSize : kStaticGroupSize;
    const qint64 landPart = kTiledataGroupsPerPart * landSize;
    if (fileSize < landPart) return fileSize / landSize;
    return kTiledataGroupsPerPart + (fileSize - landPart) / staticSize;
}

Status TakeCensus(const QString& MULFilename, const QString& IDXFilename, quint8 FileID, Census& census)
{
    const QString proc = QStringLiteral("mMuls.TakeCensus");
    if (IsMissing(MULFilename)) return MissingMul(proc, MULFilename);
    census = Census();
    const qint32 blockSize = FileID == FileId::Tiledata ? kLandGroupSize : FileTypes[FileID].BlockSize;
    cMUL mul;
    const Status done = FailurePath(proc, [&] {
        Opened(mul, mul.cOpen(IDXFilename, MULFilename, blockSize, qMax(1, FileTypes[FileID].MaxBlock), 0));
        if (blockSize > 0)
            CountFixedBlocks(mul.MulSize(), FileID, census);
        else
            CountRecords(mul, census);
    });
    mul.cClose();
    return done;
}

Status LoadMUL(Patch& patch, const QString& MULFilename, const QString& IDXFilename, quint8 FileID,
               qint32 BlockFrom, qint32 BlockTo, LeftOut* leftOut)
{
    if (IsMissing(MULFilename)) return MissingMul(MulProc(), MULFilename);
    return LoadKind(Target{&patch}, FileID, BlockFrom, BlockTo, leftOut, QFileInfo(MULFilename).fileName(),
                    [&](cMUL& mul, qint32 blockSize, qint32 blocks) {
                        return mul.cOpen(IDXFilename, MULFilename, blockSize, blocks, 0);
                    });
}

Status LoadMUL(Patch& patch, QIODevice* mulDevice, QIODevice* indexDevice, quint8 FileID, qint32 BlockFrom,
               qint32 BlockTo, LeftOut* leftOut)
{
    return LoadKind(Target{&patch}, FileID, BlockFrom, BlockTo, leftOut, DeviceName(*mulDevice),
                    [&](cMUL& mul, qint32 blockSize, qint32 blocks) {
                        return mul.cOpen(indexDevice, mulDevice, blockSize, blocks, 0);
                    });
}

Status LoadTiledata(Patch& patch, const QString& MULFilename, qint32 BlockFrom, qint32 BlockTo)
{
    if (IsMissing(MULFilename)) return MissingMul(TiledataProc(), MULFilename);
    return LoadTiledataParts(Target{&patch}, BlockFrom, BlockTo, QFileInfo(MULFilename).fileName(),
                             [&](cMUL& mul, qint32 groupSize, qint32 groups, qint32 offset) {
                                 return mul.cOpen(QString(), MULFilename, groupSize, groups, offset);
                             });
}

Status LoadTiledata(Patch& patch, QIODevice* mulDevice, qint32 BlockFrom, qint32 BlockTo)
{
    return LoadTiledataParts(Target{&patch}, BlockFrom, BlockTo, DeviceName(*mulDevice),
                             [&](cMUL& mul, qint32 groupSize, qint32 groups, qint32 offset) {
                                 return mul.cOpen(nullptr, mulDevice, groupSize, groups, offset);
                             });
}

Status VisitMUL(const QString& MULFilename, const QString& IDXFilename, quint8 FileID, Bytes bytes,
                const BlockVisitor& visit)
{
    const QString shownName = QFileInfo(MULFilename).fileName();
    if (FileID == FileId::Tiledata) {
        if (IsMissing(MULFilename)) return MissingMul(TiledataProc(), MULFilename);
        return LoadTiledataParts(Target{nullptr, &visit, bytes, false}, 0, INT32_MAX, shownName,
                                 [&](cMUL& mul, qint32 groupSize, qint32 groups, qint32 offset) {
                                     return mul.cOpen(QString(), MULFilename, groupSize, groups, offset);
                                 });
    }
    if (IsMissing(MULFilename)) return MissingMul(MulProc(), MULFilename);
    return LoadKind(Target{nullptr, &visit, bytes, false}, FileID, 0, INT32_MAX, nullptr, shownName,
                    [&](cMUL& mul, qint32 blockSize, qint32 blocks) {
                        return mul.cOpen(IDXFilename, MULFilename, blockSize, blocks, 0);
                    });
}

Status SaveMULAsMUO(const QString& MULFilename, const QString& IDXFilename, quint8 FileID, qint32 BlockFrom,
                    qint32 BlockTo, const QString& patchFileName, qint64& blocks, LeftOut* leftOut)
{
    const bool tiledata = FileID == FileId::Tiledata;
    if (IsMissing(MULFilename)) return MissingMul(tiledata ? TiledataProc() : MulProc(), MULFilename);
    blocks = 0;
    const qint32 field = mPatch::MuoFileIdField(FileID, FileTypes[FileID].InVerdata != 0);
    const QString shownName = QFileInfo(MULFilename).fileName();
    // The walk logs its own failure, and the new file is given up.
    struct WalkFailed {
    };
    Status walked;
    try {
        const Status saved = FailurePath(QStringLiteral("mPatch.SaveMUO"), [&] {
            mPatch::WriteMUO(patchFileName, [&](cMUO& muo) {
                const Target target{nullptr, nullptr, Bytes::Read, true, &muo, field};
                walked = tiledata
                             ? LoadTiledataParts(
                                   target, BlockFrom, BlockTo, shownName,
                                   [&](cMUL& mul, qint32 groupSize, qint32 groups, qint32 offset) {
                                       return mul.cOpen(QString(), MULFilename, groupSize, groups, offset);
                                   })
                             : LoadKind(target, FileID, BlockFrom, BlockTo, leftOut, shownName,
                                        [&](cMUL& mul, qint32 blockSize, qint32 count) {
                                            return mul.cOpen(IDXFilename, MULFilename, blockSize, count, 0);
                                        });
                if (!walked) throw WalkFailed();
                blocks = muo.cCount();
            });
        });
        return saved;
    } catch (const WalkFailed&) {
        blocks = 0;
        return walked;
    }
}

} // namespace mMuls
