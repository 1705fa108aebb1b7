#pragma once
// Blocks made from the files users author: pictures (PNG and every other
// format Qt reads) become Art, Texmaps, Gumps and Light blocks, WAV files
// Sound blocks, through the encoders beside the decoders. A file replaces
// the block its name stands for (C_1F4.png, 1F4.png, 0x1F4.png), or the
// block it is given for; a block keeps its extra unless the layout brings
// one (gumps and lights keep their size there).

#include "pictures/EncodedBlock.h"
#include "pictures/mBlockExport.h"
#include "support/Status.h"

#include <QString>
#include <vector>

class Patch;

namespace mBlockImport
{

using mBlockExport::Format;

// Pictures for Art, Texmaps, Gumps and Light; WAV files for Sound.
bool CanImport(int fileId, Format format);
// "Gumps blocks are made from pictures of Art, Texmaps, Gumps and Light"...:
// why the kind cannot be made from the format's files, or empty.
QString KindProblem(int fileId, Format format);

// A file's bytes as block of the kind; fileName names the sound.
EncodedBlock Encode(int fileId, qint32 block, const QByteArray& fileBytes, const QString& fileName,
                    Format format);

// Reads fileName and stores it as the block, then announces the kind. A
// file that cannot be read or encoded changes nothing and fails with the
// reason, logged under proc.
Status ImportFile(Patch& patch, int fileId, qint32 block, const QString& fileName, Format format,
                  const QString& proc);

struct Refused {
    QString fileName; // the name inside the folder
    QString reason;
};

struct Outcome {
    int done = 0;
    std::vector<Refused> refused;
    Status status; // a failure of the store stops the import
};

// Every file of folder of the format (pictures: the formats Qt reads;
// sounds: .wav) whose name is a block number of the kind, in the order of
// their names; the others of the format are refused with the reason.
Outcome ImportFolder(Patch& patch, int fileId, const QString& folder, Format format);

// "1F4.png: a land tile is a 44 x 44 picture ...".
QString RefusedLine(const Refused& refused);

} // namespace mBlockImport
