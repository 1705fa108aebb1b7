/*
 * Defines export-image and export-wav, whose actual work is done by a library loaded at run time.
 * Each command registers its options and, when run, calls RunPictureModule with the same entry
 * name but its own format. That call looks for the library, resolves the entry and returns the
 * entry's result as the exit code. Creating the commands does not touch the library, so it is
 * looked for only once one of them runs.
 */
#include "cli/ExportImages.h"
#include "cli/Arguments.h"
#include "cli/PictureModule.h"
#include "pictures/mBlockExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace
{

using mBlockExport::Format;

// Beside the program in the build tree; in the library folder of an
// installation, reached from the program's own folder.
QStringList ModulePlaces()
{
    // Starts from the program's folder rather than the working folder, so the places do not depend
    // on where the command is called. Their order is the order of the search.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    return {programFolder.filePath(QStringLiteral(MENDKIT_PICTURE_MODULE)),
            QDir::cleanPath(programFolder.filePath(QStringLiteral(MENDKIT_PICTURE_MODULE_INSTALLED)))};
}

// A module that is missing or cannot be loaded ends the command with the
// reason.
PictureExportEntry LoadEntry(const char* name)
{
    const QStringList places = ModulePlaces();
    for (const QString& place : places) {
        // Only a missing file moves the search on. The first one found decides: if it cannot be
        // loaded or lacks the entry, the command ends there and the second place is not tried.
        if (!QFileInfo(place).isFile()) continue;
        // Every symbol now: one the program lacks fails the load, not a call.
        QLibrary module(place);
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        // Resolving loads the library if needed. The QLibrary object going out of scope does not
        // unload it, so the returned pointer stays usable.
        if (const auto entry = reinterpret_cast<PictureExportEntry>(module.resolve(name))) return entry;
        Refuse(QStringLiteral("the picture module %1 cannot be loaded (%2)")
                   .arg(QDir::toNativeSeparators(place), module.errorString()));
    }
    Refuse(QStringLiteral("the picture module is missing; it belongs at %1 or %2")
               .arg(QDir::toNativeSeparators(places[0]), QDir::toNativeSeparators(places[1])));
}

void AddOptions(QCommandLineParser& parser)
{
    parser.addOptions({kKind, kBlocks, kDir});
}

void AddSoundOptions(QCommandLineParser& parser)
{
    parser.addOptions({kSoundKind, kBlocks, kDir});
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
                return RunPictureModule(kPictureExportEntry, parser, args, int(Format::Png));
            }};
}

Command ExportWavCommand()
{
    return {QStringLiteral("export-wav PATCH.muo [--blocks A:B] [--dir DIR]"),
            QStringLiteral("Writes Sound blocks as WAV files, named like the .dat files (default: export/ of "
                           "the working folder)."),
            AddSoundOptions,
            1,
            1,
            [](const QCommandLineParser& parser, const QStringList& args) {
                return RunPictureModule(kPictureExportEntry, parser, args, int(Format::Wav));
            }};
}

// The entry needs no null check, as LoadEntry either returns a resolved one or ends the command.
// The format travels as a plain int, which spares the header the export types.
int RunPictureModule(const char* entry, const QCommandLineParser& parser, const QStringList& arguments,
                     int format)
{
    return LoadEntry(entry)(parser, arguments, format);
}
