#include "gamefiles/mDiff.h"
#include "gamefiles/mFileNames.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mImport.h"
#include "support/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <memory>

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

class Comparison
{
  public:
    Comparison(const Options& options, Outcome& outcome, Patch* difference)
        : m_options(options), m_outcome(outcome), m_difference(difference),
          m_bufferA(kChunk, Qt::Uninitialized), m_bufferB(kChunk, Qt::Uninitialized)
    {
    }

    Status Run(const Side& a, const Side& b)
    {
        if (a.folder && b.folder) return Folders(a.path, b.path);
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
            const Status loaded =
                mImport::Import(patch, fileId, files[0], files.value(1), kEverything);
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

    Status Folders(const QString& a, const QString& b)
    {
        for (const QString& folder : {a, b})
            if (!QFileInfo(folder).isDir())
                return Status::Failed(kOperation, QStringLiteral("%1: no such folder").arg(folder));
        const bool sameVerdata = SameFiles(QStringList{VerdataOf(a)}, QStringList{VerdataOf(b)});
        for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
            if (!Wanted(fileId)) continue;
            if (sameVerdata && SameFiles(FilesOfKindIn(a, fileId), FilesOfKindIn(b, fileId))) continue;
            auto patchA = NewPatch(), patchB = NewPatch();
            if (!patchA || !patchB) return m_failure;
            Status loaded = LoadKindOfFolder(a, fileId, *patchA);
            if (loaded) loaded = LoadKindOfFolder(b, fileId, *patchB);
            if (loaded) CompareKind(*patchA, *patchB, fileId);
            else m_outcome.unreadable.push_back({fileId, loaded.reason});
        }
        return Status::Ok();
    }

    // Same names on both sides (or none) with the same bytes.
    bool SameFiles(const QStringList& a, const QStringList& b)
    {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i].isEmpty() != b[i].isEmpty()) return false;
            if (!a[i].isEmpty() && !SameBytes(a[i], b[i], m_bufferA, m_bufferB)) return false;
        }
        return true;
    }

    void CompareKind(Patch& a, Patch& b, int fileId)
    {
        const qint32 last = FileTypes[size_t(fileId)].MaxBlock;
        if (!a.PresentBlocks(fileId, fileId) && !b.PresentBlocks(fileId, fileId)) return;
        for (qint32 block = 0; block <= last; ++block) {
            const BlockEntry& before = a.Entry(fileId, block);
            const BlockEntry& after = b.Entry(fileId, block);
            if (!before.IsPresent() && !after.IsPresent()) continue;
            if (!after.IsPresent()) {
                Record({fileId, block, Change::Removed, before.HasData(), false, before, after}, b);
                continue;
            }
            if (!before.IsPresent()) {
                Record({fileId, block, Change::Added, after.HasData(), false, before, after}, b);
                continue;
            }
            const bool extra = before.Extra != after.Extra;
            const bool data = !SameData(a, b, fileId, block);
            if (extra || data) Record({fileId, block, Change::Changed, data, extra, before, after}, b);
        }
    }

    bool SameData(Patch& a, Patch& b, int fileId, qint32 block)
    {
        const BlockEntry& before = a.Entry(fileId, block);
        const BlockEntry& after = b.Entry(fileId, block);
        if (before.HasData() != after.HasData()) return false;
        if (!before.HasData()) return true;
        if (before.Size != after.Size) return false;
        const char* bytesA = a.ViewBlock(fileId, block, m_bufferA);
        const char* bytesB = b.ViewBlock(fileId, block, m_bufferB);
        return std::memcmp(bytesA, bytesB, size_t(before.Size)) == 0;
    }

    void Record(const Difference& found, Patch& b)
    {
        m_outcome.differences.push_back(found);
        if (!m_difference) return;
        if (found.change == Change::Removed) {
            m_difference->StoreBlock(found.fileId, found.block, -1, nullptr, 0);
            return;
        }
        const char* bytes = found.after.HasData() ? b.ViewBlock(found.fileId, found.block, m_bufferB) : nullptr;
        m_difference->StoreBlock(found.fileId, found.block, found.after.Extra, bytes,
                                 found.after.HasData() ? found.after.Size : 0);
    }

    const Options& m_options;
    Outcome& m_outcome;
    Patch* m_difference;
    QByteArray m_bufferA, m_bufferB;
    Status m_failure;
};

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
    int source = mFileNames::ImportSourceOf(path);
    if (head.startsWith("MUOP")) source = mImport::kMUOSource;
    else if (head.startsWith("UOP")) source = mImport::kUOPSource;
    if (source < 0) return refused(QStringLiteral("neither a patch file, a verdata file, a game file nor a folder"));
    side = {path, false, source, QString()};
    if (mImport::IsPatchFileSource(source)) return Status::Ok();
    const mFileNames::KindFiles files = mFileNames::FilesOfKind(source, path);
    if (mImport::NeedsIndexFile(source) && files.index.isEmpty())
        return refused(QStringLiteral("its index file is not beside it"));
    side.indexFile = files.index;
    return Status::Ok();
}

QStringList FilesOfKindIn(const QString& folder, int fileId)
{
    const mGameFolder::KindFile file = mGameFolder::FileOfKind(fileId, folder);
    if (file.form == mGameFolder::Form::Missing) return {};
    QStringList files{file.data};
    if (!file.index.isEmpty()) files << file.index;
    return files;
}

Status Compare(const Side& a, const Side& b, const Options& options, Outcome& outcome, Patch* difference)
{
    outcome = Outcome{};
    try {
        Comparison comparison(options, outcome, difference);
        return comparison.Run(a, b);
    } catch (const Failure& failure) {
        return Status::Failed(kOperation, failure.Description());
    }
}

} // namespace mDiff
