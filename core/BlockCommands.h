#pragma once
// The commands the block lists apply to the blocks a user selected, on a
// range of block numbers at a time, for the windows and the command line.
//
// A .dat block file holds exactly one block's data bytes, nothing else. Its
// name is the FileID and the block number in upper-case hexadecimal joined
// by "_": block 500 of the gumps is C_1F4.dat. Exports go to export/ of the
// program's folder, imports come from import/.

#include "support/Status.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class Patch;

namespace mBlocks
{

QString DatFileName(int fileId, qint32 block);
QString ExportFolder(); // FileIO().exepath + "export"
QString ImportFolder(); // FileIO().exepath + "import"
// Both folders, each left alone when it exists or cannot be made.
void CreateDatFolders();

// Results count the blocks the command acted on; status says whether a step
// failed (logged) and why.
struct Outcome {
    int done = 0;
    Status status;
    // Blocks done that the clients may not draw as they are, each with why.
    QStringList warnings;
};

// Ranges (first, last) of block numbers, both included; a command walks
// them in turn and stops at the first failure. The patch announces the
// change once, at the end.
using BlockRanges = std::vector<std::pair<qint32, qint32>>;

// Takes the present blocks of the ranges out of the patch.
Outcome DeleteBlocks(Patch& patch, int fileId, const BlockRanges& ranges);
// Writes each present block with data to folder/<name>.dat, replacing a file
// of that name; blocks without data are passed over.
Outcome ExportDat(Patch& patch, int fileId, const BlockRanges& ranges, const QString& folder);
// For each present block whose folder/<name>.dat exists, the file's bytes
// become the block's data and the block keeps its extra (a .dat file holds
// none); a 0-byte file takes the block out, and one that cannot be read in
// full (over 2 GB, say) stops the command there. A gump or light whose
// extra gives no size its bytes can have is named in the warnings.
Outcome ImportDat(Patch& patch, int fileId, const BlockRanges& ranges, const QString& folder);

} // namespace mBlocks
