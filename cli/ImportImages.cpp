/*
 * Declares import-image and import-wav and passes their parsed arguments on to the picture module,
 * where the blocks are made. Both go through Run, and what sets them apart there is the Format,
 * sent across the module's border as an int. The argument counts admit both the one-file and the
 * folder form; telling the two apart is left to the module's import. The --block option and its
 * range check also serve other commands that name a single block.
 */
#include "cli/ImportImages.h"
#include "cli/Arguments.h"
#include "cli/ExportImages.h"
#include "cli/PictureModule.h"
#include "core/FileTypes.h"
#include "pictures/mBlockExport.h"

const QCommandLineOption kBlock(QStringLiteral("block"),
                                QStringLiteral("The block, ") + kNumberForms + QLatin1Char('.'),
                                QStringLiteral("N"));

qint32 BlockOption(const QCommandLineParser& parser, int fileId)
{
    if (!parser.isSet(kBlock)) Refuse(QStringLiteral("the command wants the block as --block N"));
    // The parser must have been given kBlock, and fileId must be a valid index of FileTypes:
    // neither is checked here.
    const qint32 block = ParseBlockNumber(parser.value(kBlock), QStringLiteral("--block"));
    const qint32 maxBlock = FileTypes[size_t(fileId)].MaxBlock;
    // The largest number is itself allowed: with a MaxBlock of 0xFFFF, 65535 passes and 65536 is
    // refused.
    if (block > maxBlock)
        Refuse(QStringLiteral("--block %1 lies past the last %2 block, 0x%3")
                   .arg(parser.value(kBlock), FileTypes[size_t(fileId)].Name,
                        QString::number(maxBlock, 16).toUpper()));
    return block;
}

namespace
{

using mBlockExport::Format;

void AddOptions(QCommandLineParser& parser)
{
    parser.addOptions({kKind, kBlock, kDir});
}

void AddSoundOptions(QCommandLineParser& parser)
{
    // The module asks the parser for kKind, so kSoundKind has to answer to the same option name,
    // or a given kind would go unseen.
    parser.addOptions({kSoundKind, kBlock, kDir});
}

int Run(const QCommandLineParser& parser, const QStringList& args, Format format)
{
    return RunPictureModule(kPictureImportEntry, parser, args, int(format));
}

} // namespace

Command ImportImageCommand()
{
    return {QStringLiteral("import-image PATCH.muo --kind K (--block N FILE | --dir DIR)"),
            QStringLiteral("Makes Art, Texmaps, Gumps or Light blocks from pictures: FILE as block N, or "
                           "every picture of DIR named by its block number (C_1F4.png, 1F4.png, 0x1F4.png)."),
            AddOptions,
            1,
            2,
            [](const QCommandLineParser& parser, const QStringList& args) {
                return Run(parser, args, Format::Png);
            }};
}

Command ImportWavCommand()
{
    return {QStringLiteral("import-wav PATCH.muo (--block N FILE | --dir DIR)"),
            QStringLiteral("Makes Sound blocks from WAV files of 16-bit mono PCM at 22050 Hz: FILE as block "
                           "N, or every .wav file of DIR named by its block number."),
            AddSoundOptions,
            1,
            2,
            [](const QCommandLineParser& parser, const QStringList& args) {
                return Run(parser, args, Format::Wav);
            }};
}
