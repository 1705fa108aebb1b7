#pragma once
// What kind of file the user named: the patch files and the game's .uop
// containers by their magic (or, failing that, the patch files by their
// suffix), verdata files by their name or by a table whose first entries
// make sense.

#include <QString>

enum class FileKind { Muo, Uop, Container, Verdata, Unknown };

FileKind Detect(const QString& fileName);
// What verify and compact take for a verdata file: one that Detect finds to
// be one, or one without a patch file's magic whose first entries' data lie
// inside it, whatever FileIDs they name, though its table be cut.
bool IsVerdataToVerify(const QString& fileName);
