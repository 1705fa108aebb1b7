#pragma once
// Light blocks: the shape of the light a source casts, one byte per pixel,
// row after row. The size is in the block's extra as for gumps: width in
// the high 16 bits, height in the low ones.
//
// The clients draw a byte of 0 transparent and 1..31 as that grey level,
// five bits a channel. Bytes above 31 (the negative values -1..-31 of a
// signed byte among them) they read with their bits inverted, as the most
// used client does: the low five bits of the inverted byte are the level,
// so -1 is transparent and -31 the level 30.

#include "pictures/DecodedBlock.h"
#include "pictures/EncodedBlock.h"

#include <QByteArrayView>

namespace mLightPicture
{

constexpr int kMaxLevel = 31;

DecodedPicture Decode(QByteArrayView block, qint32 extra);

// Transparent pixels become 0, drawn ones the level of their grey (the
// mean of the channels' top five bits); the extra from the picture's size.
EncodedBlock Encode(const QImage& picture);

} // namespace mLightPicture
