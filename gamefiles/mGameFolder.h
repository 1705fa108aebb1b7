#pragma once
// Which file the game's clients read for a kind in a client folder: the
// kind's .uop container where the folder has one (clients since 7.0.24 read
// it instead of the MUL whenever it exists), else the MUL with its index
// file, else the MUL of fixed-size blocks. Import, apply, diff and verify
// all ask here, so that they agree on what "the game's file" is.
//
//   kind     container             entry names (lower case, hashed)
//   Art      artLegacyMUL.uop      build/artlegacymul/%08u.tga
//   Gumps    gumpartLegacyMUL.uop  build/gumpartlegacymul/%08u.tga
//   Sound    soundLegacyMUL.uop    build/soundlegacymul/%08u.dat
//   Map n    mapnLegacyMUL.uop     build/mapnlegacymul/%08u.dat (4096 blocks each)
//   Multis   MultiCollection.uop   build/multicollection/%06u.bin (and housing.bin)

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

class cMYP;

namespace mGameFolder
{

// Map blocks in one entry of a map container: block b is at
// (b % 4096) * 196 in entry b / 4096.
constexpr qint32 kMapBlocksPerEntry = 4096;

enum class Form { Missing, Container, IndexedMul, FixedMul };

struct KindFile {
    Form form = Form::Missing;
    QString data;  // the container or the MUL; empty when Missing
    QString index; // the MUL's index file, for IndexedMul only
};

// The file the clients read for fileId in folder; number is the map's (map0,
// staidx1 ...) or the animation file's (anim2) number, 0 for other kinds.
// An IndexedMul needs both of its files; a MUL without its index is Missing.
KindFile FileOfKind(int fileId, const QString& folder, int number = 0);

// The kind's container file name ("artLegacyMUL.uop"), empty for a kind
// that has none (everything but Art, Gumps, Sound, Map and Multis).
QString ContainerName(int fileId, int number = 0);

// The name of entry id of the kind's container, lower case, as the readers
// hash it; empty for a kind without container.
QByteArray EntryName(int fileId, qint32 id, int number = 0);
// The same names made one after the other in one buffer, without a new
// string each: a walk over a whole kind hashes 0x14000 of them.
class EntryNames
{
  public:
    EntryNames(int fileId, int number = 0);
    // Empty for a kind without container; valid until the next call.
    QByteArrayView Of(qint32 id);
    quint64 HashOf(qint32 id);

  private:
    QByteArray m_name;
    qsizetype m_digitsAt = 0;
    int m_digits = 0;
};

// MultiCollection.uop's entry that is no multi.
QByteArray HousingEntryName();

// For each name hash of a container's entries, the id 0 .. count - 1 of
// the kind's whose name it is, or -1 for none (of two entries with one
// name only the first gets the id): what a writer or a check of a container
// finds its entries' blocks with. A hundred thousand names take a few
// milliseconds.
std::vector<qint32> IdsOfEntries(int fileId, const std::vector<quint64>& nameHashes, qint32 count,
                                 int number = 0);

// The kind whose entry names the container's entries carry (the map's
// number in number), or -1 when they are none of the kinds': decided by
// the name of the first entry.
int KindOfContainer(const cMYP& container, int* number = nullptr);

// The kind of the container fileName as KindOfContainer tells it; -1 for
// a file that is no container or cannot be read.
int KindOfContainerFile(const QString& fileName, int* number = nullptr);

// Whether the file begins with the container's magic ("MYP\0"); our own
// UOP patch files share the extension and begin with "UOP".
bool IsContainer(const QString& fileName);

} // namespace mGameFolder
