/*
 * Routes one import to the loader that fits its source code and the file's form. A caller can
 * first turn a file name into a source code, then ask whether that source needs an index or can be
 * written directly into a new patch file. Nothing is kept between calls.
 */
#include "gamefiles/mImport.h"
#include "core/PatchFiles.h"
#include "gamefiles/mContainers.h"
#include "gamefiles/mFileNames.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mMuls.h"
#include "gamefiles/mVerdata.h"
#include "support/Counts.h"

namespace mImport
{

bool NeedsIndexFile(int source)
{
    // The range is checked before the table is indexed. A block size of 0 marks a kind without
    // fixed-size blocks, whose block positions and lengths must come from an index.
    return !IsPatchFileSource(source) && source >= 0 && source < kFileIdCount &&
           FileTypes[size_t(source)].BlockSize == 0;
}

bool NeedsIndexFile(int source, const QString& file)
{
    return NeedsIndexFile(source) && !(mContainers::HasContainer(source) && mGameFolder::IsContainer(file));
}

int SourceOfFile(const QString& fileName)
{
    if (!mGameFolder::IsContainer(fileName)) return mFileNames::ImportSourceOf(fileName);
    const int kind = mGameFolder::KindOfContainerFile(fileName);
    return kind >= 0 ? kind : kUOPSource;
}

Status Import(Patch& patch, int source, const QString& file, const QString& indexFile,
              const mPatch::ImportLimits& limits, mMuls::LeftOut* leftOut)
{
    const quint8 fileIdFrom = quint8(limits.fileIdFrom), fileIdTo = quint8(limits.fileIdTo);
    switch (source) {
    case kMUOSource:
        return mPatch::LoadMUO(patch, file, fileIdFrom, fileIdTo, limits.blockFrom, limits.blockTo);
    case kVerdataSource:
        return mVerdata::LoadVerdata(patch, file, fileIdFrom, fileIdTo, limits.blockFrom, limits.blockTo);
    case kUOPSource:
        // Our UOP patches and the game's containers share the suffix.
        if (mGameFolder::IsContainer(file))
            return Status::Failed(QStringLiteral("mPatch.LoadUOP"), mContainers::NotAPatchFile(file));
        return mPatch::LoadUOP(patch, file, fileIdFrom, fileIdTo, limits.blockFrom, limits.blockTo);
    // Tiledata needs its own case ahead of the default, because its land and static groups differ
    // in size.
    case FileId::Tiledata:
        return mMuls::LoadTiledata(patch, file, limits.blockFrom, limits.blockTo);
    default:
        // The container test comes first, as LoadMUL would cut the container's bytes into blocks
        // as if they were a MUL. Only LoadMUL receives leftOut; other sources leave the caller's
        // count unchanged.
        if (mContainers::HasContainer(source) && mGameFolder::IsContainer(file))
            return mContainers::LoadContainer(patch, file, quint8(source), limits.blockFrom, limits.blockTo);
        return mMuls::LoadMUL(patch, file, indexFile, quint8(source), limits.blockFrom, limits.blockTo,
                              leftOut);
    }
}

bool WritesStraightIntoMUO(int source, const QString& file)
{
    return !IsPatchFileSource(source) && source >= 0 && source < kFileIdCount &&
           !FileTypes[size_t(source)].Name.isEmpty() && !mGameFolder::IsContainer(file);
}

// The records are absent in the game's file too: leaving them out deletes
// nothing.
QString LeftOutText(const mMuls::LeftOut& leftOut)
{
    if (leftOut.withoutData == 0) return QString();
    return Counted(leftOut.withoutData, QStringLiteral("record")) + QStringLiteral(" without data left out");
}

} // namespace mImport
