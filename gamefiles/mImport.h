#pragma once
// One import into a patch from any of its sources, for the import dialog
// and the command line alike: the MUO, verdata and UOP patch files, or the
// MUL file of one kind (with its index file where the kind has one), or
// the game's .uop container of a kind in the MUL's place.

#include "core/BlockStore.h"
#include "gamefiles/mMuls.h"
#include "support/Status.h"

#include <QString>

class Patch;

namespace mImport
{

// Source codes: a kind's FileID for its MUL file, or one of these. They are
// the item codes of the import dialog's source list.
constexpr int kUOPSource = 300;
constexpr int kVerdataSource = 301;
constexpr int kMUOSource = 302;

inline bool IsPatchFileSource(int source)
{
    return source >= kUOPSource;
}
// A kind whose MUL has an index file.
bool NeedsIndexFile(int source);
// The same for the file named as the kind's MUL: one of the game's
// containers stands in the place of both.
bool NeedsIndexFile(int source, const QString& file);

// The source a file stands for: the kind of a game's container by its
// entries' names (our UOP source for one of no kind, which refuses it with
// the reason), any other file by its name (mFileNames::ImportSourceOf).
int SourceOfFile(const QString& fileName);

// file is the patch file or the MUL, indexFile the MUL's index (ignored by
// the other sources). The patch-file sources honour the FileID limits, the
// MUL sources only the block limits. leftOut, where given, counts what the
// source held and the patch did not take.
Status Import(Patch& patch, int source, const QString& file, const QString& indexFile,
              const mPatch::ImportLimits& limits, mMuls::LeftOut* leftOut = nullptr);

// Whether an import from source into a new patch file can go straight into
// it (mMuls::SaveMULAsMUO): a kind's MUL, not a patch file or a container.
bool WritesStraightIntoMUO(int source, const QString& file);

// The summary's words for what an import left out ("12 records without
// data left out"), empty when it left out nothing.
QString LeftOutText(const mMuls::LeftOut& leftOut);

} // namespace mImport
