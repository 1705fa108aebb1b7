#pragma once
// Anim blocks: the frames of one action of one creature in one direction.
//
//   palette: 256 colours of 16 bits | frame count 4 | frame offsets: count x 4
//   frame at 512 + its offset: centre x 2 | centre y 2 | width 2 | height 2 |
//         runs: header 4 | palette indices, one byte per pixel | ... |
//         0x7FFF7FFF
//
// A run header holds the run's length in bits 0-11, its row in bits 12-21
// and its first column in bits 22-31, both signed and counted from the
// centre; rows count from the frame's bottom edge (centre y + height). The
// centre is where the frame stands on the ground. Pixels no run covers are
// transparent; palette colours are all drawn, black too.

#include "pictures/DecodedBlock.h"

#include <QByteArrayView>
#include <QPoint>

namespace mAnimFrames
{

constexpr int kPaletteSize = 256;
constexpr qint64 kFramesStart = 2 * kPaletteSize; // the frame count; offsets count from here
constexpr int kFrameHeaderSize = 8;
constexpr quint32 kEndOfFrame = 0x7FFF7FFF;

// The game's actions run for a few dozen frames; more is no animation. All
// frames of a block together may not claim more pixels than the largest
// single picture.
constexpr qint64 kMaxFrames = 256;
constexpr qint64 kMaxPixels = qint64(kMaxPictureSide) * kMaxPictureSide;

struct Frame {
    QImage image; // null for a frame of no pixels
    QPoint center;
};

struct DecodedFrames {
    std::vector<Frame> frames;
    QString reason; // why there are no frames; empty when they were read
};

DecodedFrames Decode(QByteArrayView block);

} // namespace mAnimFrames
