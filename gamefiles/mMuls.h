#pragma once
// Imports blocks of the game's MUL files into the current patch. The walk
// takes only the blocks the source has: an index's whole records, or the
// whole fixed-size blocks of the MUL. A record that says "no data" (a
// length of 0 or less, or a negative offset) becomes no block: the block is
// absent in the source, not deleted, so the patch keeps what it held there.
// A block whose data the MUL's end cuts short is imported with the bytes
// the file holds, one whose data lies past the end not at all, and a
// partial fixed-size block at the end is not imported; the import tells
// the user and the log about each. Hues groups are stored in the form
// verdata.mul uses (mHues).

#include "support/Status.h"

#include <QString>
#include <functional>

class Patch;
class QIODevice;

namespace mMuls
{

// tiledata.mul: 512 land groups of 836 bytes, then 512 static groups of
// 1188 bytes. In the patch land group g is block g, static group g is
// block 512 + g.
constexpr qint32 kTiledataGroupsPerPart = 512;
constexpr qint32 kLandGroupSize = 836;
constexpr qint32 kStaticGroupSize = 1188;
constexpr qint32 kStaticPartStart = kTiledataGroupsPerPart * kLandGroupSize; // 428032

// What an import found in the source and left out of the patch, for the
// summary its caller shows; each import adds to it.
struct LeftOut {
    qint64 withoutData = 0; // records that say their block has no data
};

// A file of that size holds the 512 land groups and whole static groups of
// the older layout, the one the patch's tiledata blocks have.
bool FitsOlderTiledataLayout(qint64 size);
// The same for the newer layout of 964-byte land and 1316-byte static groups.
bool FitsNewerTiledataLayout(qint64 size);

// Blocks BlockFrom..BlockTo (both inclusive, cut at the kind's MaxBlock) of
// the kind FileID, read with the kind's block size and index file. An index
// length of -2 ends the walk. Not ok without touching the patch when the MUL
// file does not exist, and not ok after a failure, which is logged under
// "mMuls.LoadMUL" and keeps the blocks stored before it. The kind is
// recounted either way.
Status LoadMUL(Patch& patch, const QString& MULFilename, const QString& IDXFilename, quint8 FileID,
               qint32 BlockFrom, qint32 BlockTo, LeftOut* leftOut = nullptr);
// The same from devices the caller keeps open; indexDevice is null for a
// kind without index file.
Status LoadMUL(Patch& patch, QIODevice* mulDevice, QIODevice* indexDevice, quint8 FileID, qint32 BlockFrom,
               qint32 BlockTo, LeftOut* leftOut = nullptr);

// The same for tiledata.mul (FileID 30, blocks 0..1023); failures are logged
// under "mMuls.LoadTiledata". A file of the newer layout (64-bit flags,
// recognised by its size) is refused with a message: the clients take
// tiledata from verdata.mul only in the older one.
Status LoadTiledata(Patch& patch, const QString& MULFilename, qint32 BlockFrom, qint32 BlockTo);
Status LoadTiledata(Patch& patch, QIODevice* mulDevice, qint32 BlockFrom, qint32 BlockTo);

// The tiledata blocks a file of that size holds for the clients: its land
// groups (512 in a whole file), then 512 + its whole static groups, counted
// in the layout whose group sizes the file fits (the newer one only where
// the older does not fit).
qint64 TiledataBlocksIn(qint64 fileSize);

// What a kind's MUL (with its index, where the kind has one) holds, counted
// by the import's rules.
struct Census {
    qint64 blocks = 0;       // index records before any of length -2, or whole fixed-size blocks
    qint64 withoutData = 0;  // records that say their block has no data
    qint64 cutShort = 0;     // records whose data the MUL's end cuts short or lies past
    qint64 partialBytes = 0; // the bytes of a partial fixed-size block at the end
};
Status TakeCensus(const QString& MULFilename, const QString& IDXFilename, quint8 FileID, Census& census);

// A block as an import of the whole kind would store it: its bytes (valid
// during the visit; null when the walk was asked not to read them) and
// where in the MUL they start (-1 for hues, which are converted).
struct VisitedBlock {
    qint32 block;
    qint32 extra;
    qint32 size;
    qint64 position;
    const char* bytes;
};
using BlockVisitor = std::function<void(const VisitedBlock&)>;
enum class Bytes { Read, Skipped };
// Every block an import of the whole kind would store, handed to visit in
// block order instead of being stored; tiledata.mul's groups as
// LoadTiledata cuts them, hues in verdata's form (always read). A visit
// reports no progress, shows no message and writes no log line (its
// failure is only returned), so it may run on a thread of its own.
Status VisitMUL(const QString& MULFilename, const QString& IDXFilename, quint8 FileID, Bytes bytes,
                const BlockVisitor& visit);

// What LoadMUL (LoadTiledata for tiledata.mul) of the range into an empty
// patch followed by SaveMUO would write, written straight from the MUL into
// the new MUO file patchFileName: each block's bytes are read once and
// written once, not through a patch's data file. blocks gets how many were
// written. Messages, progress and a failure's log line are the import's;
// where anything fails, the file stays as it was.
Status SaveMULAsMUO(const QString& MULFilename, const QString& IDXFilename, quint8 FileID, qint32 BlockFrom,
                    qint32 BlockTo, const QString& patchFileName, qint64& blocks, LeftOut* leftOut = nullptr);

} // namespace mMuls
