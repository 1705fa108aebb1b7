#pragma once
// Gump blocks: the pictures of windows, buttons and paperdolls. The size is
// in the block's extra, width << 16 | height.
//
//   row table: height x 4 | runs: colour 2 | count 2 | ...
//
// A row's table entry counts 4-byte units from the start of the block; its
// runs reach to the next row's first run (the last row's to the end of the
// block). Colour 0 is transparent, and so is what a row's runs leave of the
// width, as the clients draw it; a run past the width is refused.

#include "pictures/DecodedBlock.h"
#include "pictures/EncodedBlock.h"

#include <QByteArrayView>

namespace mGumpPicture
{

constexpr int kRunSize = 4;

DecodedPicture Decode(QByteArrayView block, qint32 extra);

// Each row a run for every stretch of one colour (transparent pixels as
// colour 0); the extra from the picture's size.
EncodedBlock Encode(const QImage& picture);

} // namespace mGumpPicture
