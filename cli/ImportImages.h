#pragma once
// The command line's imports of authored files: import-image makes blocks
// from pictures, import-wav Sound blocks from WAV files.

#include "cli/Commands.h"

#include <QCommandLineOption>

// --block N: one block of the kind, refused past its largest number.
extern const QCommandLineOption kBlock;
qint32 BlockOption(const QCommandLineParser& parser, int fileId);

Command ImportImageCommand();
Command ImportWavCommand();
