#pragma once
// The command line's exports of blocks as what they are: export-image
// writes pictures as PNG files, export-wav sounds as WAV files.

#include "cli/Commands.h"

Command ExportImageCommand();
Command ExportWavCommand();

// Runs the picture module's entry (kPictureExportEntry or
// kPictureImportEntry) for format (a mBlockExport::Format).
int RunPictureModule(const char* entry, const QCommandLineParser& parser, const QStringList& arguments,
                     int format);
