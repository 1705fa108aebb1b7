#pragma once
// Art blocks. Blocks 0..0x3FFF are land tiles, the rest static art.
//
//   land tile   | 1012 colours of 16 bits: the 44 x 44 diamond, rows of
//               | 2, 4, ... 44, 44, ... 4, 2 pixels, centred
//   static art  | header 4 | width 2 | height 2 | row table: height x 2 |
//               | runs of each row: x offset 2 | run length 2 | colours,
//               | the row ended by a 0, 0 pair
//
// A static row's table entry counts 16-bit words from the end of the row
// table; each run's x offset counts from the end of the run before it.

#include "pictures/DecodedBlock.h"
#include "pictures/EncodedBlock.h"

#include <QByteArrayView>

namespace mArtPicture
{

constexpr qint32 kFirstStaticBlock = 0x4000;
constexpr int kLandSide = 44;
constexpr int kLandPixels = 1012;
constexpr int kStaticHeaderSize = 8;

// Land tile or static art, by block number.
DecodedPicture Decode(QByteArrayView block, qint32 blockNumber);

// Outside the diamond the tile is transparent; inside every colour is drawn,
// black too.
DecodedPicture DecodeLand(QByteArrayView block);

// Colour 0 is transparent, as are the gaps between runs.
DecodedPicture DecodeStatic(QByteArrayView block);

// The clients refuse static art this wide or wider, and taller than this.
constexpr int kStaticWidthLimit = 1024;
constexpr int kStaticMaxHeight = 2560;

// The encoders: land tile or static art by block number. A land tile is a
// 44 x 44 picture whose pixels outside the diamond are left out (inside,
// every pixel is drawn, transparent ones as black); static art keeps each
// row's stretches of drawn pixels as runs, the fewest that cover them.
EncodedBlock Encode(const QImage& picture, qint32 blockNumber);
EncodedBlock EncodeLand(const QImage& picture);
EncodedBlock EncodeStatic(const QImage& picture);

} // namespace mArtPicture
