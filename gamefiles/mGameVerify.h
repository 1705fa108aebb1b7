#pragma once
// Checks a client folder's own files as the clients read them, and names
// every damaged file with what is wrong and where:
//
// - an index against its MUL: records whose block lies past the MUL's end,
//   records whose blocks overlap without being one shared block, an index
//   that ends inside a record;
// - a container: a table chain our reader refuses (a loop, a table or an
//   entry past the end), a header total other than the entries the tables
//   hold, entries whose names are none of the kind's blocks, two entries of
//   one name, compression the clients cannot read for that kind (art, map
//   and sound entries uncompressed, gumps uncompressed or in the newer
//   official form, multis compressed);
// - a MUL of fixed-size blocks that ends inside a block, a tiledata.mul of
//   neither layout.
//
// Each kind is checked in the file the clients read for it (mGameFolder),
// maps, statics and animations of every number the folder has.

#include <QString>
#include <QStringList>
#include <vector>

namespace mGameVerify
{

struct Findings {
    bool readable = false;
    QString reason;      // why the folder cannot be checked
    QStringList checked; // the files checked, by name
    QStringList lines;   // one line per finding: the file, what, how many, the first few places
};

// Every file the clients read in folder.
Findings VerifyFolder(const QString& folder);
// Which block each entry of a container holds, in table order, as whoever
// wrote the container matched the names: an entry whose name hash is the
// one given takes that block (-1: none of the kind's names) without the
// kind's names being hashed again; the others are matched as any
// container's are.
struct KnownEntries {
    QString file; // the container's name
    std::vector<quint64> hashes;
    std::vector<qint32> ids;
};

// Only the files of these kinds (the first map's, statics' and animation
// file's): those an apply wrote, with what it knows of the containers.
Findings VerifyKinds(const QString& folder, const QList<int>& fileIds,
                     const std::vector<KnownEntries>& known = {});

} // namespace mGameVerify
