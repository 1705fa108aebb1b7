#pragma once
// Writes a kind's blocks into a MUL of fixed-size blocks (map, tiledata,
// hues, radarcol, animdata), each at its own place in the file.
//
// In place, the bytes a block overwrites are first kept in the restore
// point's journal, which is on disk before the first of them is
// overwritten; putting the file back writes them again. Into another folder,
// the file is copied there and the blocks written into the copy. A block
// without data cannot be taken out of such a file, and one past its end
// would leave a hole the clients read as blocks: both are refused, as is a
// block of another size than the file's.

#include "gamefiles/mApplyFiles.h"

#include <memory>

namespace mApplyFixed
{

std::unique_ptr<mApplyFiles::FileWriter> Writer(Patch& patch, int fileId, const QString& mulName,
                                                const mApplyFiles::Place& place);

} // namespace mApplyFixed
