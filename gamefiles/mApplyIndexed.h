#pragma once
// Writes a kind's blocks into its MUL and index file, as the clients read
// them (12-byte index records of offset, length and extra; see cMUL).
//
// In place, the MUL's old bytes are never touched: the patch's blocks are
// appended behind its end and the MUL put on disk, and only then is the
// small index replaced, in one rename, by one whose records point at them.
// Until that rename the clients read the old blocks; after it, the new. A
// block without data in the patch gets the record of no block (offset -1).
// Putting the kind back is cutting the MUL to its old length and renaming
// the old index back. Into another folder, both files are written complete
// there: the MUL copied (in large pieces where the system allows) with the blocks
// appended, and the new index.

#include "gamefiles/mApplyFiles.h"

#include <memory>

namespace mApplyIndexed
{

std::unique_ptr<mApplyFiles::FileWriter> Writer(Patch& patch, int fileId, const QString& mulName,
                                                const QString& indexName, const mApplyFiles::Place& place);

} // namespace mApplyIndexed
