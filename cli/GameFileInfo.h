#pragma once
// info of one of the game's MUL or index files: what an import of it takes
// and leaves out.

#include <QString>

// False, printing nothing, for a name that is no kind's MUL or index file.
bool InfoOfGameFile(const QString& fileName);
