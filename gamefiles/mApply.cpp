#include "gamefiles/mApply.h"
#include "core/Patch.h"
#include "gamefiles/mApplyContainer.h"
#include "gamefiles/mApplyFixed.h"
#include "gamefiles/mApplyIndexed.h"
#include "gamefiles/mFileNames.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mGameVerify.h"
#include "gamefiles/mRestorePoints.h"
#include "support/Failure.h"
#include "support/UserInterface.h"
#include "support/WriterLock.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <future>
#include <memory>

namespace mApply
{

namespace
{

QString ApplyProc()
{
    return QStringLiteral("mApply.Apply");
}
QString RestoreProc()
{
    return QStringLiteral("mApply.Restore");
}

QString NameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString ExpectedFiles(int fileId)
{
    const QString mul = QStringLiteral("%1 MUL file").arg(FileTypes[size_t(fileId)].Name);
    const QString container = mGameFolder::ContainerName(fileId);
    return container.isEmpty() ? mul : container + QStringLiteral(" or ") + mul;
}

// The file the clients read for the kind (mGameFolder); false where the
// folder has none. animdata.mul has no index: its groups lie one after the
// other, 548 bytes each.
bool FindTarget(int fileId, const QString& folder, PlannedFile& target)
{
    target.fileId = fileId;
    const mGameFolder::KindFile file = mGameFolder::FileOfKind(fileId, folder);
    switch (file.form) {
    case mGameFolder::Form::Container:
        target.form = Form::Container;
        target.files = {NameOf(file.data)};
        return true;
    case mGameFolder::Form::IndexedMul:
        target.form = Form::Indexed;
        target.files = {NameOf(file.data), NameOf(file.index)};
        return true;
    case mGameFolder::Form::FixedMul:
        target.form = Form::Fixed;
        target.files = {NameOf(file.data)};
        return true;
    case mGameFolder::Form::Missing:
        break;
    }
    const QString animdata = mFileNames::FindInFolder(folder, QStringLiteral("animdata.mul"));
    if (fileId != FileId::Animdata || animdata.isEmpty()) return false;
    target.form = Form::Fixed;
    target.files = {NameOf(animdata)};
    return true;
}

std::vector<PlannedFile> PlanOrFail(const Patch& patch, const QString& gameFolder)
{
    std::vector<PlannedFile> planned;
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        if (!patch.HasBlockTable(fileId)) continue;
        const qint64 blocks = patch.PresentBlocks(fileId, fileId);
        if (blocks == 0) continue;
        PlannedFile target;
        if (!FindTarget(fileId, gameFolder, target))
            Fail(QStringLiteral("%1 has no %2 for the patch's %3 blocks")
                     .arg(QDir::toNativeSeparators(gameFolder), ExpectedFiles(fileId),
                          FileTypes[size_t(fileId)].Name));
        target.blocks = blocks;
        planned.push_back(target);
    }
    if (planned.empty()) Fail(QStringLiteral("There are no blocks in the patch to apply."));
    return planned;
}

std::unique_ptr<mApplyFiles::FileWriter> WriterFor(Patch& patch, const PlannedFile& target,
                                                   const mApplyFiles::Place& place)
{
    switch (target.form) {
    case Form::Container:
        return mApplyContainer::Writer(patch, target.fileId, target.files[0], place);
    case Form::Indexed:
        return mApplyIndexed::Writer(patch, target.fileId, target.files[0], target.files[1], place);
    case Form::Fixed:
        break;
    }
    return mApplyFixed::Writer(patch, target.fileId, target.files[0], place);
}

// The folder's lock is the verdata install's, so that an install and an
// apply never write one folder at once.
QString LockedName(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("verdata.mul"));
}

void PutRight(const QString& gameFolder)
{
    QStringList told;
    mRestorePoints::PutRightInterrupted(gameFolder, told);
    for (const QString& sentence : told)
        ShowMessage(sentence);
}

using Writers = std::vector<std::unique_ptr<mApplyFiles::FileWriter>>;
// Called once every file is written and in place.
using Written = std::function<void()>;
using Locks = std::vector<std::unique_ptr<WriterLock>>;

// A file that is a symbolic link into another folder is written there: that
// folder's lock keeps an apply or an install into it from writing at once.
Locks LockFoldersLinkedTo(const Writers& writers, const mApplyFiles::Place& place)
{
    Locks locks;
    QStringList locked{QFileInfo(place.gameFolder).canonicalFilePath()};
    for (const auto& writer : writers)
        for (const QString& name : writer->Files()) {
            const QString folder = QFileInfo(place.Target(name)).canonicalPath();
            if (folder.isEmpty() || locked.contains(folder)) continue;
            locked << folder;
            locks.push_back(std::make_unique<WriterLock>(LockedName(folder)));
            if (!locks.back()->Acquire()) Fail(locks.back()->Refusal());
        }
    return locks;
}

// In place: everything kept before the first change, and put back when a
// change fails. A put-back that fails too leaves the point for the next run.
void WriteInPlace(const Writers& writers, const QString& gameFolder, const Written& written)
{
    mRestorePoints::RestorePoint point = mRestorePoints::RestorePoint::Begin(gameFolder);
    try {
        for (const auto& writer : writers)
            writer->Prepare(point);
        mApplyFiles::Reached(QStringLiteral("prepared"));
        point.Seal();
        mApplyFiles::Reached(QStringLiteral("sealed"));
        for (const auto& writer : writers) {
            writer->Write();
            mApplyFiles::Reached(QStringLiteral("wrote ") + writer->Files().join(QLatin1Char(' ')));
        }
        written();
        point.Finish();
        mApplyFiles::Reached(QStringLiteral("finished"));
    } catch (const Failure& failure) {
        QString unchanged = QStringLiteral("; the game's files are as they were");
        try {
            point.PutBack();
        } catch (const Failure& putBack) {
            unchanged =
                QStringLiteral("; putting the files back failed too (%1): the next run puts them back")
                    .arg(putBack.Description());
        }
        Fail(failure.Description() + unchanged);
    }
}

// The other folder has its own lock: two applies into it write one at a time.
void WriteElsewhere(const Writers& writers, const QString& outFolder, const Written& written)
{
    if (!QDir().mkpath(outFolder))
        Fail(QStringLiteral("cannot make the folder %1").arg(QDir::toNativeSeparators(outFolder)));
    WriterLock lock(LockedName(outFolder));
    if (!lock.Acquire()) Fail(lock.Refusal());
    try {
        for (const auto& writer : writers)
            writer->Write();
    } catch (const Failure&) {
        // A file that stopped part-way (a full disk, say) would keep its
        // bytes, and the blocks taken for all of them, in the other folder.
        for (const auto& writer : writers)
            for (const QString& name : writer->Files())
                QFile::remove(mApplyFiles::TemporaryFor(QDir(outFolder).filePath(name)));
        throw;
    }
    written();
    mApplyFiles::SyncFolderOrFail(outFolder);
}

// The check of the files written reads them as the clients do; it takes
// from the writers only which block a container's entry holds, which they
// found by hashing the kind's names already. It only reads files that are
// complete and in place, so it runs while the restore point is finished
// and the writers let go of their memory.
std::future<mGameVerify::Findings> StartCheck(const Writers& writers, const QString& folder,
                                              const QList<int>& kinds)
{
    std::vector<mGameVerify::KnownEntries> known;
    for (const auto& writer : writers) {
        mGameVerify::KnownEntries entries = writer->Known();
        if (!entries.file.isEmpty()) known.push_back(std::move(entries));
    }
    return std::async(std::launch::async | std::launch::deferred, [folder, kinds, known = std::move(known)] {
        return mGameVerify::VerifyKinds(folder, kinds, known);
    });
}

bool SameFolder(const QString& a, const QString& b)
{
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

} // namespace

Status Plan(const Patch& patch, const QString& gameFolder, std::vector<PlannedFile>& planned)
{
    return FailurePath(ApplyProc(), [&] { planned = PlanOrFail(patch, gameFolder); });
}

Outcome Apply(Patch& patch, const QString& gameFolder, const QString& outFolder)
{
    Outcome outcome;
    if (!QFileInfo(gameFolder).isDir()) {
        outcome.status = Status::Failed(ApplyProc(), QStringLiteral("%1: no such folder").arg(gameFolder));
        return outcome;
    }
    if (!outFolder.isEmpty() && QFileInfo::exists(outFolder) && SameFolder(gameFolder, outFolder)) {
        outcome.status =
            Status::Failed(ApplyProc(), QStringLiteral("the folder to write into is the game's "
                                                       "folder; leave out --out to apply in place"));
        return outcome;
    }
    WriterLock lock(LockedName(gameFolder));
    if (!lock.Acquire()) {
        outcome.status = Status::Failed(ApplyProc(), lock.Refusal());
        return outcome;
    }
    QList<int> kinds;
    std::future<mGameVerify::Findings> checking;
    outcome.status = FailurePath(ApplyProc(), [&] {
        PutRight(gameFolder);
        const mApplyFiles::Place place{gameFolder, outFolder};
        Writers writers;
        for (const PlannedFile& target : PlanOrFail(patch, gameFolder)) {
            writers.push_back(WriterFor(patch, target, place));
            kinds << target.fileId;
        }
        const Locks linkedFolders = place.InPlace() ? LockFoldersLinkedTo(writers, place) : Locks();
        for (const auto& writer : writers)
            writer->Check();
        const QString writtenFolder = place.InPlace() ? gameFolder : outFolder;
        const Written written = [&] { checking = StartCheck(writers, writtenFolder, kinds); };
        if (place.InPlace())
            WriteInPlace(writers, gameFolder, written);
        else
            WriteElsewhere(writers, outFolder, written);
        for (const auto& writer : writers) {
            outcome.blocks += writer->Blocks();
            outcome.files << writer->Files();
            outcome.notes << writer->Notes();
        }
    });
    // A failed apply waits for its check too, and drops what it found.
    if (checking.valid()) {
        const mGameVerify::Findings findings = checking.get();
        if (outcome.status) outcome.findings = findings.lines;
    }
    return outcome;
}

Restored Restore(const QString& gameFolder)
{
    Restored restored;
    if (!QFileInfo(gameFolder).isDir()) {
        restored.status = Status::Failed(RestoreProc(), QStringLiteral("%1: no such folder").arg(gameFolder));
        return restored;
    }
    WriterLock lock(LockedName(gameFolder));
    if (!lock.Acquire()) {
        restored.status = Status::Failed(RestoreProc(), lock.Refusal());
        return restored;
    }
    restored.status = FailurePath(RestoreProc(), [&] {
        PutRight(gameFolder);
        const mRestorePoints::Restored undone = mRestorePoints::RestoreLatest(gameFolder);
        restored.anything = undone.anything;
        restored.made = undone.made;
        restored.files = undone.files;
    });
    return restored;
}

} // namespace mApply
