/*
 * Counts the blocks a game folder's files hold for each listed kind, and tells by these counts
 * whether a block number is in range. Read goes through the kinds, and CountKind counts by the
 * form of the file: its size for a plain MUL, the index's size for an indexed one, the highest
 * named entry for a container. A listed kind that cannot be counted gets a note in notChecked, and
 * Takes then lets every block number of it pass.
 */
#include "gamefiles/mGameBlocks.h"
#include "core/FileTypes.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/cVerdata.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mHues.h"
#include "gamefiles/mMuls.h"
#include "support/Counts.h"
#include "support/Failure.h"
#include "support/FileResult.h"

#include <QDir>
#include <QFileInfo>

namespace mGameBlocks
{

namespace
{

// A kind left out here, such as Animdata or Radarcol, gets neither a count nor a note.
constexpr int kCountedKinds[] = {FileId::Map,    FileId::Statics,  FileId::Art,   FileId::Anim,
                                 FileId::Sound,  FileId::Texmaps,  FileId::Gumps, FileId::Multis,
                                 FileId::Skills, FileId::Tiledata, FileId::Hues,  FileId::Light};

QString Named(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString CountIn(qint64 count, const char* unit, const QString& path)
{
    return Counted(count, QString::fromLatin1(unit)) + QStringLiteral(" of ") + Named(path);
}

// A fixed-size MUL's whole blocks; tiledata's in its two parts.
KindBlocks FixedBlocks(int fileId, const QString& path)
{
    const qint64 size = QFileInfo(path).size();
    if (fileId == FileId::Tiledata) {
        const qint64 blocks = mMuls::TiledataBlocksIn(size);
        return {fileId, blocks, CountIn(blocks, "group", path)};
    }
    // Hues are counted in groups, not by the BlockSize in FileTypes. The division drops an
    // incomplete block at the end.
    const qint64 blockSize = fileId == FileId::Hues ? mHues::kGroupSize : FileTypes[size_t(fileId)].BlockSize;
    const qint64 blocks = size / blockSize;
    return {fileId, blocks, CountIn(blocks, fileId == FileId::Hues ? "group" : "block", path)};
}

KindBlocks IndexRecords(int fileId, const QString& index)
{
    // Records count whether or not they point to data, so an empty slot is still a block number in
    // range.
    const qint64 records = QFileInfo(index).size() / cMUL::kIndexRecordSize;
    return {fileId, records, CountIn(records, "record", index)};
}

// One past the highest id the container names; a map's entries hold 4096
// blocks each.
qint64 ContainerBlocks(int fileId, const cMYP& container)
{
    const bool map = fileId == FileId::Map;
    const qint32 lastId = map ? FileTypes[size_t(fileId)].MaxBlock / mGameFolder::kMapBlocksPerEntry + 1
                              : FileTypes[size_t(fileId)].MaxBlock;
    qint64 blocks = 0;
    // Ids run upward and the last one found wins, so gaps do not lower the result: entries 0 and 5
    // alone give 6. A map whose last entry is 2, holding 100 blocks, gives 2 * 4096 + 100 = 8292.
    for (qint32 id = 0; id <= lastId; ++id) {
        const cMYP::Entry* entry = container.FindNamed(mGameFolder::EntryName(fileId, id));
        if (!entry) continue;
        blocks = map ? qint64(id) * mGameFolder::kMapBlocksPerEntry +
                           entry->decompressedSize / FileTypes[size_t(fileId)].BlockSize
                     : id + 1;
    }
    return blocks;
}

void CountKind(int fileId, const QString& folder, GameBlocks& counts, QStringList& missing)
{
    const mGameFolder::KindFile file = mGameFolder::FileOfKind(fileId, folder);
    const QString kind = FileTypes[size_t(fileId)].Name;
    switch (file.form) {
    case mGameFolder::Form::Missing:
        missing << kind;
        return;
    case mGameFolder::Form::FixedMul:
        counts.kinds.push_back(FixedBlocks(fileId, file.data));
        return;
    case mGameFolder::Form::IndexedMul:
        counts.kinds.push_back(IndexRecords(fileId, file.index));
        return;
    case mGameFolder::Form::Container:
        break;
    }
    cMYP container;
    if (container.cOpen(file.data) != FileResult::Success) {
        counts.notChecked << QStringLiteral("%1 cannot be read (%2): %3 block numbers are not checked")
                                 .arg(Named(file.data), container.ErrorString(), kind);
        return;
    }
    const qint64 blocks = ContainerBlocks(fileId, container);
    container.cClose();
    counts.kinds.push_back({fileId, blocks, CountIn(blocks, "block", file.data)});
}

} // namespace

const KindBlocks* GameBlocks::Of(int fileId) const
{
    for (const KindBlocks& kind : kinds)
        if (kind.fileId == fileId) return &kind;
    return nullptr;
}

// With 100 blocks, 99 is taken and 100 is not; a count of 0 refuses every number.
bool GameBlocks::Takes(int fileId, qint64 block) const
{
    const KindBlocks* kind = Of(fileId);
    return !kind || (block >= 0 && block < kind->blocks);
}

qint64 GameBlocks::EntriesNoClientTakes(const QString& verdataFile) const
{
    // Without counts Takes would accept every entry, so the file need not be opened.
    if (kinds.empty()) return 0;
    cVerdata verdata;
    if (verdata.cOpen(verdataFile) != FileResult::Success) return 0;
    qint64 count = 0;
    const Status read = FailurePath(QStringLiteral("mGameBlocks.EntriesNoClientTakes"), [&] {
        for (qint32 Index = 0; Index < verdata.cCount(); ++Index) {
            const cVerdata::RawEntry entry = verdata.cEntry(Index);
            count += !Takes(entry.fileId, quint32(entry.block));
        }
    });
    verdata.cClose();
    // A read that fails midway gives 0 and not the part counted so far, so 0 does not prove that
    // every entry was in range.
    return read ? count : 0;
}

GameBlocks Read(const QString& folder)
{
    GameBlocks counts;
    QStringList missing;
    for (const int fileId : kCountedKinds)
        CountKind(fileId, folder, counts, missing);
    // One note for all missing kinds, put before those on unreadable containers. Both texts go
    // into a single arg call, so a %2 in the folder's name is not taken for a placeholder.
    if (!missing.isEmpty())
        counts.notChecked.prepend(
            QStringLiteral("%1 has no file of %2: their block numbers are not checked")
                .arg(QDir::toNativeSeparators(folder), missing.join(QStringLiteral(", "))));
    return counts;
}

} // namespace mGameBlocks
