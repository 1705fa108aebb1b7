#pragma once
// How many blocks of each kind the game's own files in a client folder hold:
// a client sizes its table of a kind by them, and a verdata entry at or past
// that size is one no client can take (a Map block past map0.mul's blocks
// aborts the client, a gump number past gumpidx.mul's records crashes
// another). Each kind is counted in the file the clients read for it
// (mGameFolder): a container by its highest entry, an index by its whole
// records, a fixed-size MUL by its whole blocks.
//
//   Map       map0.mul, 196-byte blocks (map0LegacyMUL.uop: 4096 an entry)
//   Statics   staidx0.mul records       Art      artidx.mul records
//   Anim      anim.idx records          Sound    soundidx.mul records
//   Texmaps   texidx.mul records        Gumps    gumpidx.mul records
//   Multis    multi.idx records         Skills   skills.idx records
//   Tiledata  tiledata.mul groups       Hues     hues.mul groups of 708 bytes
//   Light     lightidx.mul records
//
// Animdata and Radarcol are left out: no client reads them from verdata.mul.

#include <QString>
#include <QStringList>
#include <vector>

namespace mGameBlocks
{

struct KindBlocks {
    int fileId = 0;
    qint64 blocks = 0; // block numbers 0 .. blocks - 1 are the game's
    QString what;      // how the count reads: "65536 records of artidx.mul"
};

struct GameBlocks {
    std::vector<KindBlocks> kinds;
    QStringList notChecked; // the kinds whose file the folder lacks (one line), each one that cannot be read

    // The kind's count, or null where none is known.
    const KindBlocks* Of(int fileId) const;
    // Whether a client of this folder has a place for the block: false only
    // at or past a known count.
    bool Takes(int fileId, qint64 block) const;
    // The entries of a verdata file no client of this folder takes (block
    // numbers read unsigned, as the clients read them); 0 for a file that
    // cannot be read.
    qint64 EntriesNoClientTakes(const QString& verdataFile) const;
};

GameBlocks Read(const QString& folder);

} // namespace mGameBlocks
