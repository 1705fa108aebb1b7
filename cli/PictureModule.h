#pragma once
// export-image and export-wav draw and encode blocks with Qt Gui, and
// import-image and import-wav read pictures and sounds with it, whose
// libraries every other run would pay for at start. They live in a module
// that mendkit-cli loads only when one of them runs, from fixed places
// relative to the program itself: never from a path the environment, the
// arguments or the working folder could change.

#include <QCommandLineParser>
#include <QStringList>

// The module's one entry point: the command's run (format: a
// mBlockExport::Format) with its parsed arguments; throws CliError as the
// other commands do.
using PictureExportEntry = int (*)(const QCommandLineParser& parser, const QStringList& arguments,
                                   int format);
inline constexpr char kPictureExportEntry[] = "MendkitCliPictureExport";
// import-image and import-wav, with the same arguments.
inline constexpr char kPictureImportEntry[] = "MendkitCliPictureImport";
