#pragma once
// What the names of the game's files say about them: which import source a
// file is (verdata.mul, the patch files, each kind's MUL and index file) and
// which file beside it completes it.

#include <QString>

namespace mFileNames
{

// The import source code (mImport) a file's name stands for, in any case:
// a MUO or UOP patch by its suffix, a verdata file by its name, a kind's
// MUL or index file by the game's names for them (art.mul, artidx.mul,
// map0.mul, staidx0.mul, anim2.idx, ...). -1 for any other name.
int ImportSourceOf(const QString& fileName);

// The data file and the index file of a kind, from the name of either and
// the folder it lies in; a partner that is not there stays empty, as does
// the index of a kind without one.
struct KindFiles {
    QString data;
    QString index;
};
KindFiles FilesOfKind(int fileId, const QString& fileName);

// The data file and the index file of a kind in folder by the game's names,
// in any case; number stands in map0.mul, staidx1.mul or anim2.mul (0 for
// a kind without a number). A file that is not there stays empty.
KindFiles FilesInFolder(int fileId, const QString& folder, int number = 0);

// A file of the folder, its name in any case as Windows folders have it;
// empty when there is none.
QString FindInFolder(const QString& folder, const QString& name);

} // namespace mFileNames
