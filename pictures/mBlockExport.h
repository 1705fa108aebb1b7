#pragma once
// Blocks written out as what they are: pictures as PNG files, sounds as WAV
// files, named like the .dat files (FileID and block number in upper-case
// hexadecimal: C_1F4.png), for the lists' popup, the preview's Save buttons
// and the command line. A block that cannot be drawn is skipped with its
// reason; the others are still written.

#include "core/BlockCommands.h"
#include "support/Status.h"

#include <QByteArray>
#include <QString>
#include <vector>

class Patch;
class QImage;

namespace mBlockExport
{

enum class Format { Png, Wav };

// PNG for the kinds that are drawn, WAV for the sounds.
bool CanExport(int fileId, Format format);
QString FileName(int fileId, qint32 block, Format format);

struct Encoded {
    QByteArray bytes;
    QString reason; // why there is no file; empty when there is one
};

// A picture as the bytes of a PNG file.
Encoded Png(const QImage& picture);
// One block's file, through the same decoders as the preview.
Encoded Encode(int fileId, qint32 block, qint32 extra, QByteArrayView bytes, Format format);

// Writes bytes as fileName, replacing it only once they are all written.
// A failure is logged under proc, and its reason told.
Status WriteFile(const QByteArray& bytes, const QString& fileName, const QString& proc);

struct Skipped {
    qint32 block;
    QString reason;
};

struct Outcome {
    int done = 0;                 // files written
    std::vector<Skipped> skipped; // blocks that could not be drawn
    Status status;                // a file that could not be written stops the export
};

// Every present block with data of the ranges into folder; blocks without
// data are passed over, as the .dat export does.
Outcome Export(Patch& patch, int fileId, const mBlocks::BlockRanges& ranges, const QString& folder,
               Format format);

// "Art block 4001: row 3 runs past the end of the block".
QString SkippedLine(int fileId, const Skipped& skipped);

} // namespace mBlockExport
