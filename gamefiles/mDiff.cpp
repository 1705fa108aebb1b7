#include "gamefiles/mDiff.h"
#include "core/Progress.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/mContainers.h"
#include "gamefiles/mFileNames.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mImport.h"
#include "gamefiles/mMuls.h"
#include "support/Failure.h"
#include "support/ReadAhead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace mDiff
{

namespace
{

const QString kOperation = QStringLiteral("mDiff.Compare");
constexpr qint64 kChunk = 1 << 20;
const mPatch::ImportLimits kEverything{0, 255, 0, INT32_MAX};

// Whether two files hold the same bytes, read side by side until the
// first difference.
bool SameBytes(const QString& first, const QString& second, QByteArray& bufferA, QByteArray& bufferB)
{
    QFile a(first), b(second);
    if (a.size() != b.size() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) return false;
    for (;;) {
        const qint64 gotA = a.read(bufferA.data(), kChunk);
        const qint64 gotB = b.read(bufferB.data(), kChunk);
        if (gotA != gotB || gotA < 0) return false;
        if (gotA == 0) return true;
        if (std::memcmp(bufferA.constData(), bufferB.constData(), size_t(gotA)) != 0) return false;
    }
}

QStringList FilesOf(const mGameFolder::KindFile& file)
{
    if (file.form == mGameFolder::Form::Missing) return {};
    QStringList files{file.data};
    if (!file.index.isEmpty()) files << file.index;
    return files;
}

// Same names on both sides (or none) with the same bytes.
bool SameFiles(const QStringList& a, const QStringList& b, QByteArray& bufferA, QByteArray& bufferB)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].isEmpty() != b[i].isEmpty()) return false;
        if (!a[i].isEmpty() && !SameBytes(a[i], b[i], bufferA, bufferB)) return false;
    }
    return true;
}

// A block the walk of a MUL handed over, as an entry that has data.
BlockEntry WithData(qint32 extra, qint32 size)
{
    return {size, extra, 1};
}

// A difference of two MULs and where the second side's bytes of the block
// start in its MUL (-1 for a block it lacks).
struct Found {
    Difference difference;
    qint64 positionB;
};

// One kind of two folders (or two files of one kind): its files on each
// side, whether they are the same bytes, and what a comparison of the MULs
// found.
struct KindJob {
    KindJob(int kind, const QStringList& filesA, const QStringList& filesB, bool readStraight)
        : fileId(kind), a(filesA), b(filesB), straight(readStraight)
    {
    }

    int fileId;
    QStringList a;
    QStringList b;
    bool straight; // both sides MULs that can be compared as they are read
    bool containers = false; // both sides the kind's container
    bool same = false;
    Status status;
    std::vector<Found> found;
    std::vector<quint64> differing; // containers: the name hashes of the entries that differ
};

// A kind read straight from two MULs: everything but hues, which an import
// converts.
bool ComparesAsMuls(int fileId, mGameFolder::Form a, mGameFolder::Form b)
{
    const auto isMul = [](mGameFolder::Form form) {
        return form == mGameFolder::Form::IndexedMul || form == mGameFolder::Form::FixedMul;
    };
    return fileId != FileId::Hues && isMul(a) && isMul(b);
}

// A file of fixed-size blocks that an import takes as they are (the map,
// the radar colours): block n is the n-th whole run of the kind's block
// size, its extra -1.
bool IsPlainFixedSize(int fileId)
{
    return FileTypes[size_t(fileId)].BlockSize > 0 && fileId != FileId::Tiledata && fileId != FileId::Hues;
}

Status Unreadable(const QFile& file)
{
    return Status::Failed(kOperation, QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
}

// Both files read side by side in pieces of whole blocks; only a piece that
// differs is looked into.
void CompareFixedSize(KindJob& job)
{
    QFile fileA(job.a[0]), fileB(job.b[0]);
    for (QFile* file : {&fileA, &fileB})
        if (!file->open(QIODevice::ReadOnly)) {
            job.status = Unreadable(*file);
            return;
        }
    const qint32 blockSize = FileTypes[size_t(job.fileId)].BlockSize;
    const qint64 most = qint64(FileTypes[size_t(job.fileId)].MaxBlock) + 1;
    const qint64 blocksA = qMin(fileA.size() / blockSize, most), blocksB = qMin(fileB.size() / blockSize, most);
    const qint64 piece = kChunk / blockSize;
    QByteArray bufferA(kChunk, Qt::Uninitialized), bufferB(kChunk, Qt::Uninitialized);
    const BlockEntry entry = WithData(-1, blockSize);
    for (qint64 first = 0; first < qMax(blocksA, blocksB); first += piece) {
        const qint64 inA = qBound<qint64>(0, blocksA - first, piece);
        const qint64 inB = qBound<qint64>(0, blocksB - first, piece);
        if (fileA.read(bufferA.data(), inA * blockSize) != inA * blockSize) return void(job.status = Unreadable(fileA));
        if (fileB.read(bufferB.data(), inB * blockSize) != inB * blockSize) return void(job.status = Unreadable(fileB));
        if (inA == inB && std::memcmp(bufferA.constData(), bufferB.constData(), size_t(inA * blockSize)) == 0)
            continue;
        for (qint64 i = 0; i < qMax(inA, inB); ++i) {
            const qint32 block = qint32(first + i);
            const qint64 positionB = (first + i) * blockSize;
            const char* bytesA = bufferA.constData() + i * blockSize;
            const char* bytesB = bufferB.constData() + i * blockSize;
            if (i < inA && i < inB && std::memcmp(bytesA, bytesB, size_t(blockSize)) != 0)
                job.found.push_back({{job.fileId, block, Change::Changed, true, false, entry, entry}, positionB});
            else if (i < inB && i >= inA)
                job.found.push_back({{job.fileId, block, Change::Added, true, false, {}, entry}, positionB});
            else if (i < inA && i >= inB)
                job.found.push_back({{job.fileId, block, Change::Removed, true, false, entry, {}}, -1});
        }
    }
}

// What a walk of the first side's MUL keeps of each block: where its bytes
// are, not the bytes.
struct Held {
    bool present = false;
    qint32 extra = 0;
    qint32 size = 0;
    qint64 position = 0;
};

// Block by block as an import takes them: the walk of a notes where each
// block's bytes are, the walk of b reads its blocks and a's beside them,
// mostly in the same order.
void CompareIndexed(KindJob& job)
{
    const int fileId = job.fileId;
    std::vector<Held> before(size_t(FileTypes[size_t(fileId)].MaxBlock) + 1);
    job.status = mMuls::VisitMUL(job.a[0], job.a.value(1), quint8(fileId), mMuls::Bytes::Skipped,
                                 [&](const mMuls::VisitedBlock& held) {
                                     before[size_t(held.block)] = {true, held.extra, held.size, held.position};
                                 });
    if (!job.status) return;
    QFile fileA(job.a[0]);
    if (!fileA.open(QIODevice::ReadOnly)) return void(job.status = Unreadable(fileA));
    ReadAhead bytesA(kChunk);
    bytesA.Open(&fileA);
    QByteArray spill;
    std::vector<bool> seen(before.size());
    job.status = mMuls::VisitMUL(
        job.b[0], job.b.value(1), quint8(fileId), mMuls::Bytes::Read, [&](const mMuls::VisitedBlock& now) {
            seen[size_t(now.block)] = true;
            const Held& was = before[size_t(now.block)];
            const BlockEntry after = WithData(now.extra, now.size);
            if (!was.present) {
                job.found.push_back({{fileId, now.block, Change::Added, true, false, {}, after}, now.position});
                return;
            }
            bool data = was.size != now.size;
            if (!data) {
                const char* old = bytesA.View(was.position, was.size, spill);
                if (!old) Fail(QStringLiteral("%1: %2").arg(job.a[0], bytesA.ErrorString()));
                data = std::memcmp(old, now.bytes, size_t(now.size)) != 0;
            }
            const bool extra = was.extra != now.extra;
            if (data || extra)
                job.found.push_back(
                    {{fileId, now.block, Change::Changed, data, extra, WithData(was.extra, was.size), after},
                     now.position});
        });
    if (!job.status) return job.found.clear();
    for (qint32 block = 0; block < qint32(before.size()); ++block) {
        const Held& was = before[size_t(block)];
        if (was.present && !seen[size_t(block)])
            job.found.push_back({{fileId, block, Change::Removed, true, false, WithData(was.extra, was.size), {}}, -1});
    }
    std::stable_sort(job.found.begin(), job.found.end(),
                     [](const Found& x, const Found& y) { return x.difference.block < y.difference.block; });
}

// The name hashes of the entries that are not the same bytes on both
// sides, or that only one side has.
std::vector<quint64> DifferingEntries(const cMYP& a, const cMYP& b)
{
    ReadAhead bytesA(kChunk), bytesB(kChunk);
    bytesA.Open(a.Device());
    bytesB.Open(b.Device());
    QByteArray spillA, spillB;
    const auto same = [&](const cMYP::Entry& x, const cMYP::Entry& y) {
        const qint64 size = qint64(x.headerLength) + x.StoredExtent();
        if (x.headerLength != y.headerLength || x.storedSize != y.storedSize ||
            x.decompressedSize != y.decompressedSize || x.compression != y.compression)
            return false;
        const char* bytesX = bytesA.View(x.offset, size, spillA);
        const char* bytesY = bytesB.View(y.offset, size, spillB);
        return bytesX && bytesY && std::memcmp(bytesX, bytesY, size_t(size)) == 0;
    };
    std::vector<quint64> differing;
    for (const cMYP::Entry& entry : b.Entries()) {
        const cMYP::Entry* before = a.Find(entry.nameHash);
        if (!before || !same(*before, entry)) differing.push_back(entry.nameHash);
    }
    for (const cMYP::Entry& entry : a.Entries())
        if (!b.Find(entry.nameHash)) differing.push_back(entry.nameHash);
    return differing;
}

// Two containers: which entries differ; the same containers are those
// without any.
void RunContainerJob(KindJob& job)
{
    cMYP a, b;
    if (a.cOpen(job.a[0]) != 0)
        return void(job.status = Status::Failed(kOperation, job.a[0] + QStringLiteral(": ") + a.ErrorString()));
    if (b.cOpen(job.b[0]) != 0)
        return void(job.status = Status::Failed(kOperation, job.b[0] + QStringLiteral(": ") + b.ErrorString()));
    job.differing = DifferingEntries(a, b);
    job.same = job.differing.empty();
}

// Whether the files are the same bytes, and where they are not and can be
// compared as they are read, what differs.
void RunJob(KindJob& job)
{
    if (job.containers) return RunContainerJob(job);
    QByteArray bufferA(kChunk, Qt::Uninitialized), bufferB(kChunk, Qt::Uninitialized);
    job.same = SameFiles(job.a, job.b, bufferA, bufferB);
    if (job.same || !job.straight) return;
    if (IsPlainFixedSize(job.fileId))
        CompareFixedSize(job);
    else
        CompareIndexed(job);
}

// The kinds' jobs on threads of their own, several kinds at once: each
// reads its own files, and most of a comparison of two client folders is
// reading. The calling thread lets the user interface breathe meanwhile.
void RunJobs(std::vector<KindJob>& jobs)
{
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    size_t running = qBound<size_t>(1, size_t(QThread::idealThreadCount()), qMin<size_t>(jobs.size(), 8));
    const auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++)
            RunJob(jobs[i]);
        const std::lock_guard<std::mutex> lock(mutex);
        --running;
        finished.notify_one();
    };
    std::vector<std::thread> threads;
    for (size_t i = running; i > 0; --i)
        threads.emplace_back(work);
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
        if (finished.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout) {
            lock.unlock();
            LetInterfaceBreathe();
            lock.lock();
        }
    }
    lock.unlock();
    for (std::thread& thread : threads)
        thread.join();
}

// The blocks that differ are gathered in a patch of the comparison's own
// and handed to the caller's only when the comparison has ended well.
class Comparison
{
  public:
    Comparison(const Options& options, Outcome& outcome, Patch& gathered)
        : m_options(options), m_outcome(outcome), m_gathered(gathered), m_buffer(kChunk, Qt::Uninitialized)
    {
    }

    Status Run(const Side& a, const Side& b)
    {
        if (a.folder && b.folder) return Folders(a.path, b.path);
        if (IsKindFile(a) && a.source == b.source && IsKindFile(b)) {
            if (!Wanted(a.source)) return Status::Ok();
            const bool containers = mGameFolder::IsContainer(a.path) && mGameFolder::IsContainer(b.path);
            const bool muls = !mGameFolder::IsContainer(a.path) && !mGameFolder::IsContainer(b.path);
            std::vector<KindJob> jobs{
                KindJob(a.source, FilesOfSide(a), FilesOfSide(b), muls && a.source != FileId::Hues)};
            jobs[0].containers = containers;
            RunJobs(jobs);
            if (jobs[0].same) return Status::Ok();
            if (jobs[0].straight) return Gather(jobs[0]);
            if (containers) return CompareContainers(jobs[0]);
        }
        auto patchA = NewPatch(), patchB = NewPatch();
        if (!patchA || !patchB) return m_failure;
        Status loaded = LoadSide(a, *patchA);
        if (loaded) loaded = LoadSide(b, *patchB);
        if (!loaded) return loaded;
        for (int fileId = 0; fileId < kFileIdCount; ++fileId)
            if (Wanted(fileId)) CompareKind(*patchA, *patchB, fileId);
        return Status::Ok();
    }

  private:
    bool Wanted(int fileId) const
    {
        return FileTypes[size_t(fileId)].MaxBlock > 0 && (m_options.kind < 0 || m_options.kind == fileId);
    }

    static bool IsKindFile(const Side& side)
    {
        return !side.folder && !mImport::IsPatchFileSource(side.source);
    }

    static QStringList FilesOfSide(const Side& side)
    {
        return side.indexFile.isEmpty() ? QStringList{side.path} : QStringList{side.path, side.indexFile};
    }

    std::unique_ptr<Patch> NewPatch()
    {
        auto patch = std::make_unique<Patch>();
        const Status created = patch->InitPatch();
        if (created) return patch;
        m_failure = created;
        return nullptr;
    }

    Status LoadSide(const Side& side, Patch& patch)
    {
        if (side.folder) {
            for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
                if (!Wanted(fileId)) continue;
                const Status loaded = LoadKindOfFolder(side.path, fileId, patch);
                if (!loaded) return loaded;
            }
            return Status::Ok();
        }
        mPatch::ImportLimits limits = kEverything;
        if (m_options.kind >= 0 && mImport::IsPatchFileSource(side.source))
            limits.fileIdFrom = limits.fileIdTo = m_options.kind;
        return Imported(side.path, mImport::Import(patch, side.source, side.path, side.indexFile, limits));
    }

    Status LoadKindOfFolder(const QString& folder, int fileId, Patch& patch)
    {
        const QStringList files = FilesOfKindIn(folder, fileId);
        if (!files.isEmpty()) {
            const Status loaded = mImport::Import(patch, fileId, files[0], files.value(1), kEverything);
            if (!loaded) return Imported(files[0], loaded);
        }
        const QString verdata = VerdataOf(folder);
        if (verdata.isEmpty()) return Status::Ok();
        const mPatch::ImportLimits ofKind{fileId, fileId, 0, INT32_MAX};
        return Imported(verdata, mImport::Import(patch, mImport::kVerdataSource, verdata, QString(), ofKind));
    }

    QString VerdataOf(const QString& folder) const
    {
        if (!m_options.verdata) return QString();
        const QStringList found = QDir(folder).entryList({QStringLiteral("verdata.mul")}, QDir::Files);
        return found.isEmpty() ? QString() : QDir(folder).filePath(found.first());
    }

    static Status Imported(const QString& file, const Status& status)
    {
        if (status) return status;
        return Status::Failed(kOperation, QStringLiteral("%1: %2").arg(file, status.reason), status.logged);
    }

    // Kind by kind: files that are the same bytes settle their kind; MULs
    // on both sides (and no verdata laid over them) are compared as they
    // are read; anything else goes through a patch per side.
    Status Folders(const QString& a, const QString& b)
    {
        for (const QString& folder : {a, b})
            if (!QFileInfo(folder).isDir())
                return Status::Failed(kOperation, QStringLiteral("%1: no such folder").arg(folder));
        const QString verdataA = VerdataOf(a), verdataB = VerdataOf(b);
        QByteArray other(kChunk, Qt::Uninitialized);
        const bool sameVerdata = SameFiles(QStringList{verdataA}, QStringList{verdataB}, m_buffer, other);
        const bool noVerdata = verdataA.isEmpty() && verdataB.isEmpty();
        std::vector<KindJob> jobs;
        for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
            if (!Wanted(fileId)) continue;
            const mGameFolder::KindFile fileA = mGameFolder::FileOfKind(fileId, a);
            const mGameFolder::KindFile fileB = mGameFolder::FileOfKind(fileId, b);
            jobs.emplace_back(fileId, FilesOf(fileA), FilesOf(fileB),
                              noVerdata && ComparesAsMuls(fileId, fileA.form, fileB.form));
            jobs.back().containers =
                fileA.form == mGameFolder::Form::Container && fileB.form == mGameFolder::Form::Container;
        }
        RunJobs(jobs);
        for (KindJob& job : jobs) {
            if (job.same && sameVerdata) continue;
            const Status compared = job.straight                          ? Gather(job)
                                    : noVerdata && job.containers       ? CompareContainers(job)
                                                                        : CompareThroughPatches(job.fileId, a, b);
            if (!compared) m_outcome.unreadable.push_back({job.fileId, compared.reason});
        }
        return Status::Ok();
    }

    // What a job found, each block with the second side's bytes.
    Status Gather(const KindJob& job)
    {
        if (!job.status) return job.status;
        QFile fileB(job.b[0]);
        if (!fileB.open(QIODevice::ReadOnly)) return Unreadable(fileB);
        ReadAhead bytesB(kChunk);
        bytesB.Open(&fileB);
        for (const Found& found : job.found) {
            const char* bytes = nullptr;
            if (found.positionB >= 0) {
                bytes = bytesB.View(found.positionB, found.difference.after.Size, m_buffer);
                if (!bytes) return Unreadable(fileB);
            }
            Record(found.difference, bytes);
        }
        return Status::Ok();
    }

    // Two containers of one kind: an entry that holds the same bytes on both
    // sides settles its blocks; only the ids whose entries differ, or that
    // one side lacks, are imported from each (in a few ranges) and compared.
    Status CompareContainers(const KindJob& job)
    {
        if (!job.status) return job.status;
        const int fileId = job.fileId;
        const qint32 perEntry = fileId == FileId::Map ? mGameFolder::kMapBlocksPerEntry : 1;
        const qint32 last = FileTypes[size_t(fileId)].MaxBlock;
        std::vector<qint32> found = mGameFolder::IdsOfEntries(fileId, job.differing, last / perEntry + 1);
        found.erase(std::remove(found.begin(), found.end(), -1), found.end());
        if (found.empty()) return Status::Ok();
        std::sort(found.begin(), found.end());
        auto patchA = NewPatch(), patchB = NewPatch();
        if (!patchA || !patchB) return m_failure;
        for (const auto& [first, end] : IdRanges(found)) {
            const qint32 from = first * perEntry, to = qMin(end * perEntry + perEntry - 1, last);
            Status loaded = Imported(job.a[0], mContainers::LoadContainer(*patchA, job.a[0], quint8(fileId), from, to));
            if (loaded) loaded = Imported(job.b[0], mContainers::LoadContainer(*patchB, job.b[0], quint8(fileId), from, to));
            if (!loaded) return loaded;
        }
        CompareKind(*patchA, *patchB, fileId);
        return Status::Ok();
    }

    // Sorted ids in a few ranges: near ones together, and at most four, so
    // that each side's container tables are read a few times only.
    static std::vector<std::pair<qint32, qint32>> IdRanges(const std::vector<qint32>& ids)
    {
        std::vector<std::pair<qint32, qint32>> ranges;
        for (qint32 id : ids) {
            if (!ranges.empty() && id - ranges.back().second <= 256)
                ranges.back().second = id;
            else
                ranges.push_back({id, id});
        }
        if (ranges.size() > 4) ranges = {{ranges.front().first, ranges.back().second}};
        return ranges;
    }

    Status CompareThroughPatches(int fileId, const QString& a, const QString& b)
    {
        auto patchA = NewPatch(), patchB = NewPatch();
        if (!patchA || !patchB) return m_failure;
        Status loaded = LoadKindOfFolder(a, fileId, *patchA);
        if (loaded) loaded = LoadKindOfFolder(b, fileId, *patchB);
        if (loaded) CompareKind(*patchA, *patchB, fileId);
        return loaded;
    }

    void CompareKind(Patch& a, Patch& b, int fileId)
    {
        const qint32 last = FileTypes[size_t(fileId)].MaxBlock;
        if (!a.PresentBlocks(fileId, fileId) && !b.PresentBlocks(fileId, fileId)) return;
        QByteArray spillA, spillB;
        for (qint32 block = 0; block <= last; ++block) {
            const BlockEntry& before = a.Entry(fileId, block);
            const BlockEntry& after = b.Entry(fileId, block);
            if (!before.IsPresent() && !after.IsPresent()) continue;
            const char* bytes = after.HasData() ? b.ViewBlock(fileId, block, spillB) : nullptr;
            if (!after.IsPresent()) {
                Record({fileId, block, Change::Removed, before.HasData(), false, before, after}, nullptr);
                continue;
            }
            if (!before.IsPresent()) {
                Record({fileId, block, Change::Added, after.HasData(), false, before, after}, bytes);
                continue;
            }
            const bool extra = before.Extra != after.Extra;
            bool data = before.HasData() != after.HasData() || before.Size != after.Size;
            if (!data && before.HasData())
                data = std::memcmp(a.ViewBlock(fileId, block, spillA), bytes, size_t(before.Size)) != 0;
            if (extra || data) Record({fileId, block, Change::Changed, data, extra, before, after}, bytes);
        }
    }

    // bytes: the second side's data of the block, null where it has none.
    void Record(const Difference& found, const char* bytes)
    {
        m_outcome.differences.push_back(found);
        if (found.change == Change::Removed)
            m_gathered.StoreBlock(found.fileId, found.block, -1, nullptr, 0);
        else
            m_gathered.StoreBlock(found.fileId, found.block, found.after.Extra, bytes,
                                  found.after.HasData() ? found.after.Size : 0);
    }

    const Options& m_options;
    Outcome& m_outcome;
    Patch& m_gathered;
    QByteArray m_buffer;
    Status m_failure;
};

// The gathered blocks into the caller's patch, each as it was gathered.
void HandOver(Patch& gathered, const Outcome& outcome, Patch& difference)
{
    QByteArray spill;
    for (const Difference& found : outcome.differences) {
        const BlockEntry& entry = gathered.Entry(found.fileId, found.block);
        const char* bytes = entry.HasData() ? gathered.ViewBlock(found.fileId, found.block, spill) : nullptr;
        difference.StoreBlock(found.fileId, found.block, entry.Extra, bytes, entry.HasData() ? entry.Size : 0);
    }
}

} // namespace

Status SideOf(const QString& path, Side& side)
{
    const auto refused = [&](const QString& why) {
        return Status::Failed(QStringLiteral("mDiff.SideOf"), QStringLiteral("%1: %2").arg(path, why));
    };
    const QFileInfo info(path);
    if (info.isDir()) {
        side = {path, true, -1, QString()};
        return Status::Ok();
    }
    if (!info.isFile()) return refused(QStringLiteral("no such file or folder"));
    QFile file(path);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
    int source = mImport::SourceOfFile(path);
    if (head.startsWith("MUOP")) source = mImport::kMUOSource;
    else if (head.startsWith("UOP")) source = mImport::kUOPSource;
    if (source < 0) return refused(QStringLiteral("neither a patch file, a verdata file, a game file nor a folder"));
    side = {path, false, source, QString()};
    if (mImport::IsPatchFileSource(source) || !mImport::NeedsIndexFile(source, path)) return Status::Ok();
    const mFileNames::KindFiles files = mFileNames::FilesOfKind(source, path);
    if (files.index.isEmpty())
        return refused(QStringLiteral("its index file is not beside it"));
    side.indexFile = files.index;
    return Status::Ok();
}

QStringList FilesOfKindIn(const QString& folder, int fileId)
{
    return FilesOf(mGameFolder::FileOfKind(fileId, folder));
}

Status Compare(const Side& a, const Side& b, const Options& options, Outcome& outcome, Patch* difference)
{
    outcome = Outcome{};
    try {
        Patch gathered;
        const Status created = gathered.InitPatch();
        if (!created) return created;
        Comparison comparison(options, outcome, gathered);
        const Status compared = comparison.Run(a, b);
        if (compared && difference) HandOver(gathered, outcome, *difference);
        return compared;
    } catch (const Failure& failure) {
        return Status::Failed(kOperation, failure.Description());
    }
}

} // namespace mDiff
