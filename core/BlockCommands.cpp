#include "core/BlockCommands.h"
#include "core/BlockStore.h"
#include "support/Failure.h"
#include "support/Services.h"

#include <QDir>
#include <QFileInfo>

namespace mBlocks
{

namespace
{

// The present blocks of first..last that the kind's table has.
template <class Visit> void ForEachPresent(int fileId, qint32 first, qint32 last, Visit visit)
{
    if (!mPatch::HasBlockTable(fileId)) Fail(QStringLiteral("FileID %1 has no block table").arg(fileId));
    const qint32 maxBlock = qint32(Patches[fileId].Blocks.size()) - 1;
    for (qint32 block = qMax(first, 0); block <= qMin(last, maxBlock); ++block)
        if (Patches[fileId].Blocks[block].Offset != -1) visit(block);
}

} // namespace

QString DatFileName(int fileId, qint32 block)
{
    return QString::number(fileId, 16).toUpper() + QLatin1Char('_') +
           QString::number(quint32(block), 16).toUpper() + QStringLiteral(".dat");
}

void CreateDatFolders()
{
    FileIO().CreateDir(ExportFolder());
    FileIO().CreateDir(ImportFolder());
}

QString ExportFolder()
{
    return FileIO().exepath + QStringLiteral("export");
}
QString ImportFolder()
{
    return FileIO().exepath + QStringLiteral("import");
}

Outcome DeleteBlocks(int fileId, qint32 first, qint32 last)
{
    Outcome outcome;
    outcome.ok = FailurePath(QStringLiteral("mMenu.ListView_Delete"), [&] {
        ForEachPresent(fileId, first, last, [&](qint32 block) {
            mPatch::DeleteBlock(fileId, block);
            ++outcome.done;
        });
    });
    return outcome;
}

Outcome ExportDat(int fileId, qint32 first, qint32 last, const QString& folder)
{
    Outcome outcome;
    outcome.ok = FailurePath(QStringLiteral("mMenu.ListView_Export"), [&] {
        CreateDatFolders();
        QDir().mkpath(folder);
        QByteArray data;
        ForEachPresent(fileId, first, last, [&](qint32 block) {
            if (Patches[fileId].Blocks[block].Size <= 0 || !mPatch::ReadBlock(fileId, block, data)) return;
            if (!FileIO().ByteArrayToFile(data, QDir(folder).filePath(DatFileName(fileId, block))))
                Fail(QStringLiteral("cannot write %1").arg(DatFileName(fileId, block)));
            ++outcome.done;
        });
    });
    return outcome;
}

Outcome ImportDat(int fileId, qint32 first, qint32 last, const QString& folder)
{
    Outcome outcome;
    outcome.ok = FailurePath(QStringLiteral("mMenu.ListView_Import"), [&] {
        CreateDatFolders();
        QByteArray data;
        ForEachPresent(fileId, first, last, [&](qint32 block) {
            const QString fileName = QDir(folder).filePath(DatFileName(fileId, block));
            if (!FileIO().FileExist(fileName)) return;
            const qint32 size = FileIO().FileToByteArray(fileName, data);
            // Only a file that is empty takes the block out; one that could
            // not be read must not cost the user the block.
            if (size < 1 && QFileInfo(fileName).size() != 0)
                Fail(QStringLiteral("cannot read %1").arg(QDir::toNativeSeparators(fileName)));
            if (size >= 1) {
                mPatch::StoreBlock(fileId, block, -1, data.constData(), size);
            } else {
                BlockEntry& entry = Patches[fileId].Blocks[block];
                entry = BlockEntry{-1, -1, -1};
            }
            ++outcome.done;
        });
        mPatch::FlushStore();
    });
    // An emptied block has left the patch: the tree's count follows it.
    mPatch::Recount(fileId, fileId);
    return outcome;
}

} // namespace mBlocks
