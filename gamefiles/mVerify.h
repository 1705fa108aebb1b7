#pragma once
// Checks a verdata file by the rules the game's clients read it with, and
// names what they would read otherwise than its maker meant:
//
// - two entries for one (FileID, block): the clients take the last, a
//   server's converter the first;
// - entries without data: one client deletes the block, another draws from
//   the file's start or crashes;
// - data past the end of the file or inside the entry table;
// - tiledata groups of other sizes than 836 bytes (blocks 0..511) and 1188
//   bytes (512..1023), hues blocks of other sizes than 1220 bytes;
// - gump extras (width << 16 | height, each unsigned) with a width or
//   height of 0;
// - kinds that no known client reads from verdata.mul at all;
// - with the game's folder: blocks of every kind the clients read at or past
//   what the game's own files hold (mGameBlocks; a client aborts on a Map
//   block past its map, another crashes on a gump number its gumpidx.mul
//   does not have).

#include <QString>
#include <QStringList>

class QIODevice;

namespace mVerify
{

struct Findings {
    bool readable = false;
    QString reason;         // why the file cannot be read
    qint64 entries = 0;     // the entries the file holds
    qint64 duplicates = 0;  // entries whose (FileID, block) an earlier entry has
    qint64 withoutData = 0; // entries with a length of 0 or less
    QStringList lines;      // one short line per finding: what, how many, the first few keys
    QStringList notChecked; // checks the game's folder could not serve, and why
};

// gameFolder empty: no checks against the game's own files.
Findings Verify(const QString& Filename, const QString& gameFolder = QString());
// The same for a device the caller keeps open.
Findings Verify(QIODevice* device, const QString& gameFolder = QString());

} // namespace mVerify
