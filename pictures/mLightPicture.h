#pragma once
// Light blocks: how a light source brightens or darkens the ground around
// it, one signed byte per pixel (-31 to 31), row after row. The size is in
// the block's extra: width in the low 16 bits, height in the high ones. The
// picture shows the intensities as grey: -31 black, 0 (no change) middle
// grey, 31 white.

#include "pictures/DecodedBlock.h"

#include <QByteArrayView>

namespace mLightPicture
{

constexpr int kMaxIntensity = 31;

DecodedPicture Decode(QByteArrayView block, qint32 extra);

} // namespace mLightPicture
