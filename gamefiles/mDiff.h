#pragma once
// What differs between two sides, block by block: two patch files, a
// verdata file and a kind's MUL, two client folders. Each side is read as
// the game's clients read it and brought into a patch of its own, one kind
// at a time; in two folders a kind whose files are the same bytes on both
// sides is decided by reading them once, without taking them apart.

#include "core/Patch.h"
#include "support/Status.h"

#include <QString>
#include <vector>

namespace mDiff
{

// One side: a folder of the game's files, or one file of an import source
// (mImport's codes: a patch file, verdata, or a kind's MUL with its index).
struct Side {
    QString path;
    bool folder = false;
    int source = -1;
    QString indexFile;
};

// The side a path names: a folder, a kind's MUL by its game name (with its
// index beside it), or a patch or verdata file; not ok with the reason for
// anything else.
Status SideOf(const QString& path, Side& side);

struct Options {
    int kind = -1;         // only this FileID; -1: every kind
    bool verdata = false;  // a folder's verdata.mul laid over its own files
};

enum class Change : quint8 { Added, Changed, Removed };

struct Difference {
    int fileId;
    qint32 block;
    Change change;
    bool data;  // the bytes differ (or one side has none)
    bool extra; // the extra values differ
    BlockEntry before;
    BlockEntry after;
};

// A kind of two folders whose files differ but cannot be read block by
// block on one side (a tiledata file of the newer layout, say).
struct UnreadableKind {
    int fileId;
    QString reason;
};

struct Outcome {
    std::vector<Difference> differences; // in FileID and block order
    std::vector<UnreadableKind> unreadable;

    bool Equal() const { return differences.empty() && unreadable.empty(); }
};

// The differences of a and b. With difference given, it receives the patch
// that turns a into b: b's block wherever b adds or changes one, a block
// without data where b lacks one that a has. Not ok when a side cannot be
// read at all.
Status Compare(const Side& a, const Side& b, const Options& options, Outcome& outcome,
               Patch* difference = nullptr);

// The files the clients read for kind fileId in a game folder (mGameFolder:
// its container, or its MUL and index); empty when the folder has none.
QStringList FilesOfKindIn(const QString& folder, int fileId);

} // namespace mDiff
