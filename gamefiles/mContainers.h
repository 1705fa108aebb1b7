#pragma once
// Imports blocks of the game's .uop containers (cMYP) into the current
// patch, the container standing in the MUL's place (no index file):
//
//   Art     artLegacyMUL.uop      entry n is block n, extra 0
//   Gumps   gumpartLegacyMUL.uop  entry n begins with its width and height
//                                 (32 bits each), the index's extra
//                                 width << 16 | height; the rest is the block
//   Sound   soundLegacyMUL.uop    entry n is block n, extra n + 1
//   Map     mapNLegacyMUL.uop     entry n holds blocks 4096 n .. 4096 n + 4095
//                                 of 196 bytes; a block more at the end of an
//                                 entry is trimmed, as the clients do
//   Multis  MultiCollection.uop   entry n (zlib) is multi n in the container's
//                                 layout, turned into the 12-byte rows of
//                                 multi.mul (item, x, y, z, flags) as
//                                 mMultiCollection.h describes
//
// A multi.mul row keeps item, x, y and z; of the container's 16-bit flags it
// keeps only whether the clients draw the piece (flags 0 or 0x100: row flags
// 1, otherwise 0), and the list of cliloc numbers each piece carries has no
// place in it. housing.bin is no multi and is not imported.
//
// Only ids the container has become blocks: an id it lacks deletes nothing.
// Runs of plain entries whose bytes follow each other are copied into the
// data file in one piece (gumps through the container's read-ahead window,
// their width and height read on the way, their blocks pointing past them);
// everything else goes entry by entry through one reused buffer. A map
// entry that ends inside a block loses that partial block, and the user is
// told.

#include "support/Status.h"

#include <QString>

class Patch;
class QIODevice;

namespace mContainers
{

// Whether the game keeps the kind in a container.
bool HasContainer(int fileId);

// Blocks BlockFrom..BlockTo (inclusive, cut at the kind's MaxBlock) of kind
// FileID from the container. Refused without touching the patch when the file
// is no container, cannot be read, or its entries are named for another kind
// than FileID (the message names the kind they belong to). Failures inside
// are logged under "mContainers.LoadContainer" and keep the blocks stored
// before them. The kind is recounted either way.
Status LoadContainer(Patch& patch, const QString& fileName, quint8 FileID, qint32 BlockFrom, qint32 BlockTo);
Status LoadContainer(Patch& patch, QIODevice* device, quint8 FileID, qint32 BlockFrom, qint32 BlockTo);

// A sentence that says what the container is and how to import it, for the
// places that expect one of our UOP patch files.
QString NotAPatchFile(const QString& fileName);

} // namespace mContainers
