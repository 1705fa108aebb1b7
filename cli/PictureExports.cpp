// The picture module of mendkit-cli: export-image, export-wav, import-image
// and import-wav. It links
// Qt Gui and the decoders only; the patch, the services and the command
// line's helpers are the program's own, resolved when it is loaded.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ImportImages.h"
#include "cli/PictureModule.h"
#include "core/BlockCommands.h"
#include "core/BlockRow.h"
#include "core/FileTypes.h"
#include "core/Patch.h"
#include "pictures/mBlockExport.h"
#include "pictures/mBlockImport.h"
#include "support/Counts.h"

#include <QDir>
#include <cstdio>
#include <type_traits>

namespace
{

using mBlockExport::Format;

// Sounds are of one kind only, which export-wav takes when none is named.
int ExportKind(const QCommandLineParser& parser, Format format)
{
    // The default holds for WAV alone: for pictures a missing --kind goes to RequiredKind. A kind
    // named with export-wav is taken as given and then has to pass CanExport.
    const bool soundByDefault = format == Format::Wav && !parser.isSet(kKind);
    const int fileId = soundByDefault ? FileId::Sound : RequiredKind(parser);
    if (!mBlockExport::CanExport(fileId, format))
        Refuse(
            format == Format::Png
                ? QStringLiteral("%1 blocks are no pictures; export-image draws Art, Anim, Texmaps, Gumps, "
                                 "Hues and Light")
                      .arg(FileTypes[size_t(fileId)].Name)
                : QStringLiteral("%1 blocks are no sounds; export-wav writes the Sound blocks")
                      .arg(FileTypes[size_t(fileId)].Name));
    return fileId;
}

// Each block that could not be drawn gets its line on standard error; the
// command still writes the others, and then fails.
int Export(const QCommandLineParser& parser, const QStringList& args, Format format)
{
    // The kind comes first because the block range is read against it. Both are settled before the
    // patch is opened, so a wrong option is told without opening it.
    const int fileId = ExportKind(parser, format);
    const Range blocks = BlocksOption(parser, fileId);
    const auto patch = OpenExistingPatch(args[0]);
    const QString folder = DirOption(parser, mBlocks::ExportFolder());
    // The outcome holds three separate results: the number of blocks written, the blocks passed
    // over with their reasons, and a status for a failure of the export as a whole. Skipped blocks
    // alone do not make the status bad.
    const mBlockExport::Outcome outcome =
        mBlockExport::Export(*patch, fileId, {{qint32(blocks.from), qint32(blocks.to)}}, folder, format);
    // Standard output is buffered apart from standard error; flushing it first keeps the lines in
    // order when both go to one terminal.
    Out().flush();
    // The skipped blocks are told before the status is looked at, since Refuse throws and they
    // would otherwise be lost when the export also failed.
    for (const mBlockExport::Skipped& skipped : outcome.skipped)
        std::fprintf(stderr, "mendkit-cli: %s\n",
                     mBlockExport::SkippedLine(fileId, skipped).toLocal8Bit().constData());
    if (!outcome.status)
        Refuse(QStringLiteral("cannot export into %1 (%2)").arg(folder, Reason(outcome.status)));
    Out() << "exported " << BlockCount(outcome.done) << " as " << (format == Format::Png ? "PNG" : "WAV")
          << " files to " << QDir::toNativeSeparators(folder) << '\n';
    // Comes after the summary, so a partial export tells both numbers: of 10 blocks with one that
    // cannot be drawn, it reports 9 as exported and then ends with an error about 1.
    if (!outcome.skipped.empty())
        Refuse(QStringLiteral("%1 could not be %2 and %3 skipped")
                   .arg(BlockCount(qint64(outcome.skipped.size())),
                        format == Format::Png ? QStringLiteral("drawn") : QStringLiteral("read as sounds"),
                        outcome.skipped.size() == 1 ? QStringLiteral("was") : QStringLiteral("were")));
    return 0;
}

// Sounds are of one kind only, which import-wav takes when none is named.
int ImportKind(const QCommandLineParser& parser, Format format)
{
    // The same default as in ExportKind, but the reason for a refusal comes from mBlockImport; an
    // empty text means that the kind can be imported.
    const int fileId = format == Format::Wav && !parser.isSet(kKind) ? FileId::Sound : RequiredKind(parser);
    if (const QString problem = mBlockImport::KindProblem(fileId, format); !problem.isEmpty())
        Refuse(problem);
    return fileId;
}

void ImportOne(Patch& patch, int fileId, qint32 block, const QString& fileName, Format format)
{
    RequireFile(fileName);
    const Status imported = mBlockImport::ImportFile(patch, fileId, block, fileName, format,
                                                     QStringLiteral("mBlockImport.ImportFile"));
    // Refuse throws out of the callback that Import hands to ChangeExistingPatch, so the callback
    // does not return normally after a failed import.
    if (!imported) Refuse(Reason(imported) + QStringLiteral("; the patch is unchanged"));
    Out() << "imported " << FileTypes[size_t(fileId)].Name << " block " << mPatch::BlockNumberText(block) << " from " << QDir::toNativeSeparators(fileName) << '\n';
}

// The refused files get a line each on standard error; the others are
// imported and saved, and then the command fails.
size_t ImportFolder(Patch& patch, int fileId, const QString& folder, Format format)
{
    const mBlockImport::Outcome outcome = mBlockImport::ImportFolder(patch, fileId, folder, format);
    // A bad status concerns the folder as a whole and throws out of the callback, before the
    // refused files are listed. Files refused one by one leave the status good.
    if (!outcome.status)
        Refuse(QStringLiteral("cannot import from %1 (%2); the patch is not saved")
                   .arg(folder, Reason(outcome.status)));
    for (const mBlockImport::Refused& refused : outcome.refused)
        std::fprintf(stderr, "mendkit-cli: %s\n",
                     mBlockImport::RefusedLine(refused).toLocal8Bit().constData());
    Out() << "imported " << Counted(outcome.done, FileTypes[size_t(fileId)].Name + QStringLiteral(" block"))
          << " from " << QDir::toNativeSeparators(folder) << '\n';
    // The count is returned instead of refused here: an exception inside the callback would cut
    // off the change that is to keep the imported files.
    return outcome.refused.size();
}

int Import(const QCommandLineParser& parser, const QStringList& args, Format format)
{
    const int fileId = ImportKind(parser, format);
    const bool one = parser.isSet(kBlock);
    // The first test is true when both options or neither are given. The second ties the argument
    // count to the form: PATCH.muo --block 5 has one argument where two are wanted, and PATCH.muo
    // FILE --dir D has two where one is wanted.
    if (one == parser.isSet(kDir) || args.size() != (one ? 2 : 1))
        Refuse(QStringLiteral("give either --block N and FILE after PATCH.muo, or --dir DIR alone"));
    // The 0 is a filler for the folder form, which takes its block numbers from the file names and
    // does not read this variable.
    const qint32 block = one ? BlockOption(parser, fileId) : 0;
    const QString folder = one ? QString() : DirOption(parser, QString());
    // Declared outside the lambda so that the count outlives ChangeExistingPatch and can fail the
    // command once the change is finished.
    size_t refused = 0;
    ChangeExistingPatch(args[0], [&](Patch& patch) {
        if (one)
            ImportOne(patch, fileId, block, args[1], format);
        else
            refused = ImportFolder(patch, fileId, folder, format);
    });
    if (refused > 0)
        Refuse(QStringLiteral("%1 not imported").arg(Counted(qint64(refused), QStringLiteral("file"))));
    return 0;
}

} // namespace

// C linkage keeps the exported symbol's name unmangled, so that it can be looked up by the text of
// kPictureExportEntry. Renaming the function means changing that text too.
extern "C" Q_DECL_EXPORT int MendkitCliPictureExport(const QCommandLineParser& parser,
                                                     const QStringList& arguments, int format)
{
    // A symbol looked up at run time carries no type, so a changed signature would go unnoticed by
    // the caller. This check makes such a change fail to compile.
    static_assert(std::is_same_v<decltype(&MendkitCliPictureExport), PictureExportEntry>);
    // The int is cast without a range check: callers must pass the value of a
    // mBlockExport::Format.
    return Export(parser, arguments, Format(format));
}

// Bound by name to kPictureImportEntry, in the same way as the export entry above.
extern "C" Q_DECL_EXPORT int MendkitCliPictureImport(const QCommandLineParser& parser,
                                                     const QStringList& arguments, int format)
{
    static_assert(std::is_same_v<decltype(&MendkitCliPictureImport), PictureExportEntry>);
    return Import(parser, arguments, Format(format));
}
