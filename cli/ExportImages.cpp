#include "cli/ExportImages.h"
#include "cli/Arguments.h"
#include "core/BlockCommands.h"
#include "core/FileTypes.h"
#include "core/Patch.h"
#include "pictures/mBlockExport.h"

#include <QDir>
#include <cstdio>

namespace
{

using mBlockExport::Format;

// Sounds are of one kind only, which export-wav takes when none is named.
int ExportKind(const QCommandLineParser& parser, Format format)
{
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
    const int fileId = ExportKind(parser, format);
    const Range blocks = BlocksOption(parser);
    const auto patch = OpenExistingPatch(args[0]);
    const QString folder = parser.isSet(kDir) ? parser.value(kDir) : mBlocks::ExportFolder();
    const mBlockExport::Outcome outcome =
        mBlockExport::Export(*patch, fileId, {{qint32(blocks.from), qint32(blocks.to)}}, folder, format);
    Out().flush();
    for (const mBlockExport::Skipped& skipped : outcome.skipped)
        std::fprintf(stderr, "mendkit-cli: %s\n",
                     mBlockExport::SkippedLine(fileId, skipped).toLocal8Bit().constData());
    if (!outcome.status)
        Refuse(QStringLiteral("cannot export into %1 (%2)").arg(folder, Reason(outcome.status)));
    Out() << "exported " << outcome.done << " blocks as " << (format == Format::Png ? "PNG" : "WAV")
          << " files to " << QDir::toNativeSeparators(folder) << '\n';
    if (!outcome.skipped.empty())
        Refuse(QStringLiteral("%1 blocks could not be %2 and were skipped")
                   .arg(outcome.skipped.size())
                   .arg(format == Format::Png ? QStringLiteral("drawn") : QStringLiteral("read as sounds")));
    return 0;
}

void AddOptions(QCommandLineParser& parser)
{
    parser.addOptions({kKind, kBlocks, kDir});
}

} // namespace

Command ExportImageCommand()
{
    return {QStringLiteral("export-image PATCH.muo --kind K [--blocks A:B] [--dir DIR]"),
            QStringLiteral("Writes the pictures of blocks as PNG files, named like the .dat files (default: "
                           "export/ of the working folder)."),
            AddOptions,
            1,
            1,
            [](const QCommandLineParser& parser, const QStringList& args) {
                return Export(parser, args, Format::Png);
            }};
}

Command ExportWavCommand()
{
    return {QStringLiteral("export-wav PATCH.muo [--blocks A:B] [--dir DIR]"),
            QStringLiteral("Writes Sound blocks as WAV files, named like the .dat files (default: export/ of "
                           "the working folder)."),
            AddOptions,
            1,
            1,
            [](const QCommandLineParser& parser, const QStringList& args) {
                return Export(parser, args, Format::Wav);
            }};
}
