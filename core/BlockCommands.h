#pragma once
// The commands the block lists apply to the blocks a user selected, on a
// range of block numbers at a time, for the windows and the command line.
//
// A .dat block file holds exactly one block's data bytes, nothing else. Its
// name is the FileID and the block number in upper-case hexadecimal joined
// by "_": block 500 of the gumps is C_1F4.dat. Exports go to export/ of the
// program's folder, imports come from import/.

#include <QString>

namespace mBlocks
{

QString DatFileName(int fileId, qint32 block);
QString ExportFolder(); // FileIO().exepath + "export"
QString ImportFolder(); // FileIO().exepath + "import"
// Both folders, each left alone when it exists or cannot be made.
void CreateDatFolders();

// Results count the blocks the command acted on.
struct Outcome {
    int done = 0;
    bool ok = true; // false when a step failed (logged)
};

// Takes the present blocks of first..last out of the patch.
Outcome DeleteBlocks(int fileId, qint32 first, qint32 last);
// Writes each present block with data to folder/<name>.dat, replacing a file
// of that name; blocks without data are passed over.
Outcome ExportDat(int fileId, qint32 first, qint32 last, const QString& folder);
// For each present block whose folder/<name>.dat exists, the file's bytes
// become the block's data (Extra -1); a 0-byte file takes the block out, and
// one that cannot be read in full (over 2 GB, say) stops the command there.
Outcome ImportDat(int fileId, qint32 first, qint32 last, const QString& folder);

} // namespace mBlocks
