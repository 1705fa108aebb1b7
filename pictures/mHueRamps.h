#pragma once
// Hues blocks: a group of 8 hues, each a ramp of 32 colours the client
// recolours art with, from dark to light.
//
//   hue entry (88 bytes): 32 colours of 16 bits | table start 2 |
//                         table end 2 | name 20
//
// The patch keeps a group in the form verdata.mul uses (mHues: a 4-byte
// header and 8 slots of 152 bytes, each an entry and 64 zeros); a block
// taken from elsewhere may still be the hues.mul group of 708 bytes (the
// header and the 8 entries back to back). Both are read.

#include "pictures/DecodedBlock.h"

#include <QByteArrayView>
#include <array>

namespace mHueRamps
{

constexpr int kColorsPerHue = 32;
constexpr int kNameSize = 20;

// The picture: one ramp per row, one cell per colour.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

struct Hue {
    std::array<quint16, kColorsPerHue> colors;
    quint16 tableStart;
    quint16 tableEnd;
    QString name;
};

struct DecodedHues {
    std::vector<Hue> hues;
    QImage image;   // every colour opaque
    QString reason; // why there are no hues; empty when they were read
};

DecodedHues Decode(QByteArrayView block);

} // namespace mHueRamps
