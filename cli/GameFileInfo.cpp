/*
 * Prints what one game file holds and how much of it an import would take. InfoOfGameFile derives
 * the kind from the file name, makes sure that the files the kind needs are there, takes a census
 * of them and prints it as records for an indexed file or as whole blocks for the others. A false
 * result means that the name fits no kind and nothing was printed; later failures end the command
 * instead.
 */
#include "cli/GameFileInfo.h"
#include "cli/Arguments.h"
#include "core/FileTypes.h"
#include "gamefiles/mFileNames.h"
#include "gamefiles/mImport.h"
#include "gamefiles/mMuls.h"

#include <QFileInfo>

namespace
{

QString FileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Both files of an indexed kind are needed to tell a record with data from
// one whose data the MUL lacks.
mFileNames::KindFiles RequireKindFiles(int fileId, const QString& fileName)
{
    const mFileNames::KindFiles files = mFileNames::FilesOfKind(fileId, fileName);
    // Chosen before it is known that anything is missing, and used only in the refusal. With both
    // files absent the message names the MUL.
    const QString& missing = files.data.isEmpty() ? QStringLiteral("MUL") : QStringLiteral("index");
    if (files.data.isEmpty() || (mImport::NeedsIndexFile(fileId) && files.index.isEmpty()))
        Refuse(QStringLiteral("%1: the %2 file of %3 is not beside it")
                   .arg(fileName, missing, FileTypes[size_t(fileId)].Name));
    return files;
}

// Records with data are what remains after the empty ones: 10 records, 3 of them without data,
// print as 7 with data.
void PrintIndexed(const mMuls::Census& census)
{
    Out() << "Records: " << census.blocks << "\nWith data: " << census.blocks - census.withoutData
          << "\nWithout data: " << census.withoutData << " (an import leaves them out)\n";
    if (census.cutShort > 0)
        Out() << "With data the MUL's end cuts short or misses: " << census.cutShort
              << " (an import takes the bytes the MUL holds of them, if any)\n";
}

void PrintFixed(int fileId, const QString& data, const mMuls::Census& census)
{
    // An import refuses the newer layout; counted in the older one its
    // groups would be wrong.
    if (fileId == FileId::Tiledata && !mMuls::FitsOlderTiledataLayout(QFileInfo(data).size()) &&
        mMuls::FitsNewerTiledataLayout(QFileInfo(data).size())) {
        Out() << "Layout: the newer one (64-bit flags), which an import refuses\n";
        return;
    }
    Out() << "Whole blocks: " << census.blocks << '\n';
    if (census.partialBytes > 0)
        Out() << "Partial block at the end: " << census.partialBytes << " bytes (an import leaves it out)\n";
    // Tiledata has two group sizes, land and static, so the single block size of its kind would
    // not describe it.
    if (fileId == FileId::Tiledata)
        Out() << "Groups: " << mMuls::kLandGroupSize << " bytes (land), " << mMuls::kStaticGroupSize
              << " bytes (static)\n";
    else
        Out() << "Block size: " << FileTypes[size_t(fileId)].BlockSize << " bytes\n";
}

} // namespace

bool InfoOfGameFile(const QString& fileName)
{
    const int fileId = mFileNames::ImportSourceOf(fileName);
    // The upper bound matters as much as the lower, since the number indexes FileTypes from here
    // on.
    if (fileId < 0 || fileId >= kFileIdCount) return false;
    const mFileNames::KindFiles files = RequireKindFiles(fileId, fileName);
    mMuls::Census census;
    const Status counted = mMuls::TakeCensus(files.data, files.index, quint8(fileId), census);
    if (!counted) Refuse(QStringLiteral("%1: cannot be read (%2)").arg(fileName, Reason(counted)));
    // Goes by the index file actually found. RequireKindFiles has already refused a kind that
    // needs one and lacks it, so an empty name here means a kind that can do without.
    const bool indexed = !files.index.isEmpty();
    Out() << FileTypes[size_t(fileId)].Name << " file " << FileName(files.data);
    if (indexed) Out() << " with its index " << FileName(files.index);
    Out() << '\n';
    if (indexed)
        PrintIndexed(census);
    else
        PrintFixed(fileId, files.data, census);
    return true;
}
