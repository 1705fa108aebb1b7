#pragma once
// Texmap blocks: the square textures the client stretches over sloped land.
// A block is width x width colours of 16 bits, row after row, nothing else:
// its size tells the side, 8192 bytes for 64 x 64 and 32768 for 128 x 128.
// Every colour is drawn, black too.

#include "pictures/DecodedBlock.h"
#include "pictures/EncodedBlock.h"

#include <QByteArrayView>

namespace mTexmapPicture
{

constexpr qint64 kSmallSize = 2 * 64 * 64;
constexpr qint64 kLargeSize = 2 * 128 * 128;

DecodedPicture Decode(QByteArrayView block);

// A 64 x 64 or 128 x 128 picture; every pixel is written, transparent ones
// as their colour.
EncodedBlock Encode(const QImage& picture);

} // namespace mTexmapPicture
