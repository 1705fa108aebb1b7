#pragma once
// What kind of file the user named: the patch files by their magic (or,
// failing that, their suffix), verdata files by their name or by a table
// whose first entries make sense.

#include <QString>

enum class FileKind { Muo, Uop, Verdata, Unknown };

FileKind Detect(const QString& fileName);
