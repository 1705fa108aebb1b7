#pragma once
// Gump blocks: the pictures of windows, buttons and paperdolls. The size is
// in the block's extra, width << 16 | height.
//
//   row table: height x 4 | runs: colour 2 | count 2 | ...
//
// A row's table entry counts 4-byte units from the start of the block; its
// runs reach to the next row's first run (the last row's to the end of the
// block) and cover the width exactly. Colour 0 is transparent.

#include "pictures/DecodedBlock.h"

#include <QByteArrayView>

namespace mGumpPicture
{

constexpr int kRunSize = 4;

DecodedPicture Decode(QByteArrayView block, qint32 extra);

} // namespace mGumpPicture
