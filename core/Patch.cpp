#include "core/Patch.h"
#include "core/BlockRow.h"
#include "support/Failure.h"
#include "support/Services.h"
#include "support/UserInterface.h"
#include "support/WritableMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstring>
#include <unistd.h>
#endif

namespace
{

#ifdef Q_OS_UNIX
// The data files' names as the signal handler can use them: unlink is safe
// inside a handler, QFile is not. Two patches live at once while a file is
// opened into a new one; a few slots leave room for tests.
constexpr int kDataFileSlots = 8;
char g_dataFilePaths[kDataFileSlots][4096];

void RemoveDataFilesAndEnd(int signalNumber)
{
    for (const char* path : g_dataFilePaths)
        if (path[0] != '\0') unlink(path);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}
#endif

// The removal threads change the slots too.
std::mutex g_slotsMutex;

void RememberForTermination(const QString& previous, const QString& fileName)
{
#ifdef Q_OS_UNIX
    const std::lock_guard<std::mutex> lock(g_slotsMutex);
    const QByteArray old = QFile::encodeName(previous);
    const QByteArray encoded = QFile::encodeName(fileName);
    for (char* slot : g_dataFilePaths) {
        const bool isPrevious = !old.isEmpty() && old == slot;
        if (!isPrevious && !(slot[0] == '\0' && previous.isEmpty())) continue;
        // The handler may run at any moment: the slot reads as empty until
        // its first byte, written last, completes the name.
        const size_t length = qMin(size_t(encoded.size()), sizeof(g_dataFilePaths[0]) - 1);
        slot[0] = '\0';
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (length > 0) memcpy(slot + 1, encoded.constData() + 1, length - 1);
        slot[length] = '\0';
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (length > 0) slot[0] = encoded[0];
        return;
    }
#else
    (void)previous, (void)fileName;
#endif
}

// Data files deleted by threads of their own. A file stays named for the
// signal handler until it is gone, and the program ends only after all.
class BackgroundRemovals
{
  public:
    ~BackgroundRemovals() { Finish(); }

    void Start(const QString& fileName)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        try {
            m_threads.emplace_back([fileName] { Remove(fileName); });
        } catch (const std::system_error&) {
            Remove(fileName); // no thread to be had: at once
        }
    }

    void Finish()
    {
        std::vector<std::thread> threads;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            threads.swap(m_threads);
        }
        for (std::thread& thread : threads)
            thread.join();
    }

    static void Remove(const QString& fileName)
    {
        QFile::remove(fileName);
        RememberForTermination(fileName, QString());
    }

  private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

BackgroundRemovals& Removals()
{
    static BackgroundRemovals removals;
    return removals;
}

// The system's temporary folder, also when TMPDIR names one that is not
// there (Qt then answers with an empty path, which would put a data file of
// up to 2 GB into the current folder). Empty, with the reason, when there
// is none.
QString SystemTemporaryFolder(QString* reason)
{
    const QString chosen = QDir::tempPath();
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir()) return chosen;
#ifdef Q_OS_UNIX
    const QString fallback = QStringLiteral("/tmp");
    if (QFileInfo(fallback).isDir()) return fallback;
#endif
    *reason = QStringLiteral("no temporary folder can be used (TMPDIR is \"%1\")")
                  .arg(qEnvironmentVariable("TMPDIR"));
    return QString();
}

} // namespace

Patch::Patch(const QString& dataFileFolder, QObject* parent)
    : QObject(parent), m_dataFileFolder(dataFileFolder)
{
}

Patch::~Patch()
{
    ReleasePatch();
}

Status Patch::InitPatch()
{
    ReleasePatch();
    CreatePatchStructures();
    for (int fileId = 0; fileId < kFileIdCount; ++fileId)
        InVerdata[size_t(fileId)] = FileTypes[size_t(fileId)].InVerdata;
    RadarColors.fill(0);
    QString reason;
    const QString folder = m_dataFileFolder.isEmpty() ? SystemTemporaryFolder(&reason) : m_dataFileFolder;
    DataFileName = folder.isEmpty() ? QString() : QDir(folder).filePath(mPatch::NewDataFileName());
    // Known to the signal handler before it exists, so that no moment
    // leaves a data file behind.
    if (!DataFileName.isEmpty()) {
        RememberForTermination(QString(), DataFileName);
        DataFileHandle = Datafile_Create(DataFileName, &reason);
        if (!DataFileHandle) RememberForTermination(DataFileName, QString());
    }
    emit reset();
    if (DataFileHandle) return Status::Ok();
    const QString proc = QStringLiteral("mPatch.InitPatch");
    Error().Log(proc,
                QStringLiteral("cannot create %1: %2")
                    .arg(DataFileName.isEmpty() ? QStringLiteral("a data file") : DataFileName, reason));
    const QString shownName =
        DataFileName.isEmpty() ? QString() : QDir::toNativeSeparators(DataFileName) + ' ';
    return Status::Failed(proc,
                          QStringLiteral("The data file %1cannot be created (%2). The patch cannot hold any "
                                         "blocks.")
                              .arg(shownName, reason),
                          true);
}

void Patch::ReleasePatch(Removal removal)
{
    if (!DataFileHandle) return;
    Datafile_Close(DataFileHandle.get());
    DataFileHandle.reset();
    if (removal == Removal::Behind)
        Removals().Start(DataFileName);
    else
        BackgroundRemovals::Remove(DataFileName);
}

void Patch::Adopt(Patch& other, Removal removal)
{
    ReleasePatch(removal);
    Patches.swap(other.Patches);
    m_written.swap(other.m_written);
    m_present.swap(other.m_present);
    DataFileName.swap(other.DataFileName);
    DataFileHandle.swap(other.DataFileHandle);
    InVerdata.swap(other.InVerdata);
    RadarColors.swap(other.RadarColors);
    other.DataFileName.clear();
    other.CreatePatchStructures();
    NewGeneration();
    emit reset();
}

void Patch::NewGeneration()
{
    m_changed.fill(false);
    for (quint64& generation : m_generation)
        ++generation;
}

void Patch::CreatePatchStructures()
{
    FailurePath(QStringLiteral("mPatch.CreatePatchStructures"), [this] {
        for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
            if (!m_written[size_t(fileId)]) continue;
            BlockTable& blocks = Patches[size_t(fileId)].Blocks;
            std::fill(blocks.begin(), blocks.end(), BlockEntry{});
            Patches[size_t(fileId)].Count = 0;
        }
        m_written.fill(false);
        m_present.fill(0);
    });
    NewGeneration();
}

// After a failed write the data file was cut back to what is on disk; the
// entries that pointed behind it lost their bytes and leave the patch.
void Patch::DropUnwrittenEntries()
{
    const qint64 committed = DataFileHandle ? DataFileHandle->CommittedSize() : 0;
    for (int fileId = 0; fileId < kFileIdCount; ++fileId)
        for (BlockEntry& entry : Patches[size_t(fileId)].Blocks)
            if (entry.HasData() && entry.Offset - 1 + qint64(entry.Size) > committed) {
                entry.Offset = -1;
                --m_present[size_t(fileId)];
                MarkChanged(fileId);
            }
    Recount();
}

template <class Operation> auto Patch::GuardDataFile(Operation operation)
{
    try {
        return operation();
    } catch (const Failure&) {
        DropUnwrittenEntries();
        throw;
    }
}

// A kind's table has an entry for every storable key.
const BlockEntry& Patch::EntryWithoutTable(int fileId, qint32 block) const
{
    static const BlockEntry kEmptySlot;
    RequireStorable(fileId, block);
    const BlockTable& blocks = Patches[size_t(fileId)].Blocks;
    return blocks.empty() ? kEmptySlot : blocks[size_t(block)];
}

void Patch::RequireStorable(int fileId, qint32 block) const
{
    if (IsStorable(fileId, block)) return;
    if (!HasBlockTable(fileId)) Fail(QStringLiteral("FileID %1 has no block table").arg(fileId));
    Fail(QStringLiteral("block %1 lies outside 0x0..%2 of FileID %3")
             .arg(mPatch::BlockNumberText(block), mPatch::BlockNumberText(FileTypes[size_t(fileId)].MaxBlock))
             .arg(fileId));
}

// The kind's table comes with its first block, one empty entry for every
// block number.
BlockEntry& Patch::NewSlot(int fileId, qint32 block)
{
    RequireStorable(fileId, block);
    BlockTable& blocks = Patches[size_t(fileId)].Blocks;
    blocks = BlockTable(size_t(FileTypes[size_t(fileId)].MaxBlock) + 1);
    m_written[size_t(fileId)] = true;
    return blocks[size_t(block)];
}

void Patch::ExpectStores(int fileId, qint32 firstBlock, qint32 lastBlock, qint64 count)
{
    constexpr qint64 kPage = 4096;
    // Below a few pages the call costs what the faults do.
    constexpr qint64 kLeastPages = 4;
    if (firstBlock > lastBlock || !IsStorable(fileId, firstBlock) || !IsStorable(fileId, lastBlock)) return;
    const qint64 bytes = (qint64(lastBlock) - firstBlock + 1) * qint64(sizeof(BlockEntry));
    if (bytes < kLeastPages * kPage || count < bytes / kPage) return;
    WritableMemory::Prepare(&Slot(fileId, firstBlock), size_t(bytes));
}

void Patch::StoreBlock(int fileId, qint32 block, qint32 extra, const char* data, qint32 size)
{
    BlockEntry& entry = Slot(fileId, block);
    const qint32 offset =
        size < 1 ? 0 : GuardDataFile([&] { return Datafile_Put(DataFileHandle.get(), data, size); });
    m_present[size_t(fileId)] += !entry.IsPresent();
    entry.Size = size;
    entry.Extra = extra;
    entry.Offset = offset;
    MarkChanged(fileId);
    ++m_storedBlocks;
}

qint32 Patch::CopyIntoDataFile(QIODevice& source, qint64 position, qint32 size)
{
    return GuardDataFile([&] { return OpenDataFile().PutCopy(source, position, size); });
}

QIODevice* Patch::DataFileHolding(qint32 offset, qint64 size)
{
    if (!AppendedHolds(offset, size)) return nullptr;
    return GuardDataFile([this]() -> QIODevice* { return &DataFileHandle->FlushedFile(); });
}

qint32 Patch::AppendPiecesToDataFile(const BufferedWriter::Piece* pieces, qint64 count, qint64 total)
{
    return GuardDataFile([&] { return OpenDataFile().PutPieces(pieces, count, total); });
}

DataFile& Patch::OpenDataFile()
{
    if (!DataFileHandle) Fail(QStringLiteral("the patch has no data file"));
    return *DataFileHandle;
}

void Patch::NotAppended(qint32 offset, qint64 size) const
{
    Fail(QStringLiteral("%1 bytes at %2 are not in the data file").arg(size).arg(offset));
}

void Patch::StoreRun(int fileId, qint32 firstBlock, qint32 blockSize, qint32 count, qint32 extra,
                     qint32 offset)
{
    if (count < 1) return;
    const qint32 lastBlock = firstBlock + count - 1;
    RequireStorable(fileId, lastBlock);
    ExpectStores(fileId, firstBlock, lastBlock, count);
    if (blockSize < 1 || !AppendedHolds(offset, qint64(blockSize) * count))
        NotAppended(offset, qint64(blockSize) * count);
    BlockEntry* entry = &Slot(fileId, firstBlock);
    qint32 added = 0;
    for (qint32 block = 0; block < count; ++block, ++entry) {
        added += !entry->IsPresent();
        entry->Size = blockSize;
        entry->Extra = extra;
        entry->Offset = offset + block * blockSize;
    }
    m_present[size_t(fileId)] += added;
    MarkChanged(fileId);
    m_storedBlocks += count;
}

bool Patch::ReadBlock(int fileId, qint32 block, QByteArray& buffer)
{
    const BlockEntry& entry = Entry(fileId, block);
    if (!entry.HasData()) return false;
    GuardDataFile([&] { Datafile_Get(DataFileHandle.get(), entry.Offset, entry.Size, buffer); });
    return true;
}

const char* Patch::ViewBlock(int fileId, qint32 block, QByteArray& spill)
{
    return ViewBlockHead(fileId, block, std::numeric_limits<qint32>::max(), spill);
}

const char* Patch::ViewBlockHead(int fileId, qint32 block, qint32 size, QByteArray& spill)
{
    const BlockEntry& entry = Entry(fileId, block);
    if (!entry.HasData()) return nullptr;
    return GuardDataFile([&] { return OpenDataFile().View(entry.Offset, qMin(size, entry.Size), spill); });
}

void Patch::DeleteBlock(int fileId, qint32 block)
{
    if (!Entry(fileId, block).IsPresent()) return;
    BlockEntry& entry = Slot(fileId, block);
    entry.Offset = -1;
    --m_present[size_t(fileId)];
    --Patches[size_t(fileId)].Count;
    MarkChanged(fileId);
}

void Patch::RestoreEntry(int fileId, qint32 block, const BlockEntry& entry)
{
    const bool keeps = !entry.HasData() || AppendedHolds(entry.Offset, entry.Size);
    BlockEntry& slot = Slot(fileId, block);
    m_present[size_t(fileId)] -= slot.IsPresent();
    slot = keeps ? entry : BlockEntry{};
    m_present[size_t(fileId)] += slot.IsPresent();
    MarkChanged(fileId);
}

void Patch::Recount(int fromId, int toId)
{
    for (int fileId = fromId; fileId <= toId; ++fileId) {
        if (FileTypes[size_t(fileId)].Name.isEmpty()) continue;
        Patches[size_t(fileId)].Count = m_present[size_t(fileId)];
    }
    for (int fileId = fromId; fileId <= toId; ++fileId)
        if (m_changed[size_t(fileId)]) {
            m_changed[size_t(fileId)] = false;
            emit kindChanged(fileId);
        }
}

void Patch::AnnounceChanges()
{
    for (int fileId = 0; fileId < kFileIdCount; ++fileId)
        if (m_changed[size_t(fileId)]) {
            m_changed[size_t(fileId)] = false;
            emit kindChanged(fileId);
        }
}

void Patch::FlushStore()
{
    if (DataFileHandle) GuardDataFile([this] { DataFileHandle->Flush(); });
}

qint64 Patch::PresentBlocks(int fromId, int toId) const
{
    qint64 total = 0;
    for (int fileId = fromId; fileId <= toId; ++fileId) {
        if (FileTypes[size_t(fileId)].Name.isEmpty()) continue;
        total += m_present[size_t(fileId)];
    }
    return total;
}

namespace mPatch
{

void FinishDataFileRemovals()
{
    Removals().Finish();
}

QString NewDataFileName()
{
    QString name;
    for (int letter = 0; letter < 8; ++letter)
        name += QChar('a' + QRandomGenerator::global()->bounded(25));
    return name + QStringLiteral(".dat");
}

// A signal the program was started with ignored (nohup's SIGHUP) stays
// ignored: the caller chose so. It is asked first, so that not even for a
// moment does such a signal end the program.
//
// A reader that closed its end of a pipe (list | head) and a file size limit
// (ulimit -f) would end the program by a signal too, without a word and
// leaving the data file; ignored, they make the write fail with its reason
// and the operation takes its failure path.
void RemoveDataFileOnTermination()
{
#ifdef Q_OS_UNIX
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {
        };
        if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction removing {
        };
        removing.sa_handler = RemoveDataFilesAndEnd;
        sigemptyset(&removing.sa_mask);
        sigaction(signalNumber, &removing, nullptr);
    }
    for (int signalNumber : {SIGPIPE, SIGXFSZ})
        std::signal(signalNumber, SIG_IGN);
#endif
}

QString IllegalBlockMessage(int fileId, qint32 block)
{
    return QStringLiteral(
               "An block with an illegal sized blocknumber where detected and ignored:\r\nFileID: %1\r\n"
               "Blocknumber:%2")
        .arg(fileId)
        .arg(block);
}

void ReportIllegalBlock(const QString& proc, int fileId, qint32 block)
{
    Error().Log(proc,
                QStringLiteral("block %1 of FileID %2 lies above the kind's largest block number %3 and "
                               "was ignored")
                    .arg(BlockNumberText(block))
                    .arg(fileId)
                    .arg(BlockNumberText(FileTypes[size_t(fileId)].MaxBlock)));
    UI().ShowIllegalBlock(IllegalBlockMessage(fileId, block));
}

} // namespace mPatch
