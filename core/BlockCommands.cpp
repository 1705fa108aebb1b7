/*
 * Deletes, exports or imports the present blocks of the given ranges. The work of each command
 * runs inside FailurePath, which turns a failed step into the outcome's status, while done keeps
 * the number of blocks finished until then. ExportDat and ImportDat build their names with the
 * same function, so an exported file is found again for the same kind and block.
 */
#include "core/BlockCommands.h"
#include "core/BlockExtras.h"
#include "core/Patch.h"
#include "support/Failure.h"
#include "support/Services.h"

#include <QDir>
#include <QFileInfo>

namespace mBlocks
{

namespace
{

// The present blocks of the ranges that the kind's table has.
template <class Visit>
void ForEachPresent(const Patch& patch, int fileId, const BlockRanges& ranges, Visit visit)
{
    // Fail needs a FailurePath around it, so this helper is to be called from inside one.
    if (!patch.HasBlockTable(fileId)) Fail(QStringLiteral("FileID %1 has no block table").arg(fileId));
    // The ranges are walked as given and not merged: exporting 1 to 5 and 4 to 8 writes and counts
    // blocks 4 and 5 twice, if they hold data.
    for (const auto& [first, last] : ranges)
        patch.ForEachPresent(fileId, first, last, [&](qint32 block, const BlockEntry&) { visit(block); });
}

void WarnOfSize(const Patch& patch, int fileId, qint32 block, QStringList& warnings)
{
    // Takes the size from the entry as it stands, so an import must store the new bytes before it
    // calls this.
    const BlockEntry& entry = patch.Entry(fileId, block);
    if (const QString problem = ExtraSizeProblem(fileId, entry.Extra, entry.Size); !problem.isEmpty())
        warnings << QStringLiteral("%1 block %2: %3; set its extra to width << 16 | height")
                        .arg(FileTypes[size_t(fileId)].Name, QString::number(quint32(block), 16).toUpper(),
                             problem);
}

} // namespace

QString DatFileName(int fileId, qint32 block)
{
    // The numbers are not padded: block 10 of FileID 4 is 4_A.dat.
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

Outcome DeleteBlocks(Patch& patch, int fileId, const BlockRanges& ranges)
{
    Outcome outcome;
    outcome.status = FailurePath(QStringLiteral("mMenu.ListView_Delete"), [&] {
        ForEachPresent(patch, fileId, ranges, [&](qint32 block) {
            patch.DeleteBlock(fileId, block);
            ++outcome.done;
        });
    });
    // Stands outside FailurePath, so blocks deleted before a failure are announced too.
    patch.AnnounceChanges();
    return outcome;
}

Outcome ExportDat(Patch& patch, int fileId, const BlockRanges& ranges, const QString& folder)
{
    Outcome outcome;
    outcome.status = FailurePath(QStringLiteral("mMenu.ListView_Export"), [&] {
        CreateDatFolders();
        // The result is not looked at: a folder that could not be made shows when the first
        // block's file cannot be written.
        QDir().mkpath(folder);
        QByteArray data;
        ForEachPresent(patch, fileId, ranges, [&](qint32 block) {
            // The return ends the visit of this block alone; the walk goes on and done does not
            // count it.
            if (patch.Entry(fileId, block).Size <= 0 || !patch.ReadBlock(fileId, block, data)) return;
            if (!FileIO().ByteArrayToFile(data, QDir(folder).filePath(DatFileName(fileId, block))))
                Fail(QStringLiteral("cannot write %1").arg(DatFileName(fileId, block)));
            ++outcome.done;
        });
    });
    return outcome;
}

Outcome ImportDat(Patch& patch, int fileId, const BlockRanges& ranges, const QString& folder)
{
    Outcome outcome;
    outcome.status = FailurePath(QStringLiteral("mMenu.ListView_Import"), [&] {
        CreateDatFolders();
        QByteArray data;
        ForEachPresent(patch, fileId, ranges, [&](qint32 block) {
            const QString fileName = QDir(folder).filePath(DatFileName(fileId, block));
            // A missing file is no failure, so a range may span a whole kind while the folder
            // holds a few files.
            if (!FileIO().FileExist(fileName)) return;
            // A result below 1 does not tell an empty file from a failed read, so the size on disk
            // decides: 0 bytes takes the block out, 5000 bytes with nothing read is a failure.
            const qint32 size = FileIO().FileToByteArray(fileName, data);
            // Only a file that is empty takes the block out; one that could
            // not be read must not cost the user the block.
            if (size < 1 && QFileInfo(fileName).size() != 0)
                Fail(QStringLiteral("cannot read %1").arg(QDir::toNativeSeparators(fileName)));
            if (size >= 1) {
                patch.StoreBlock(fileId, block, patch.Entry(fileId, block).Extra, data.constData(), size);
                WarnOfSize(patch, fileId, block, outcome.warnings);
            } else {
                patch.DeleteBlock(fileId, block);
            }
            ++outcome.done;
        });
        // Inside FailurePath, so that a flush that fails reaches the status.
        patch.FlushStore();
    });
    // An emptied block has left the patch: the tree's count follows it.
    patch.Recount(fileId, fileId);
    return outcome;
}

} // namespace mBlocks
