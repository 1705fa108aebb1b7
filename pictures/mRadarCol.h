#pragma once
#include <QtGlobal>
#include <array>

// radarcol.mul: 16-bit game colours without header, entry i at byte 2 * i.
// Entries 0x0000..0x3FFF colour land tiles, 0x4000 + n static item n.
constexpr int kRadarColorCount = 65536;
extern std::array<quint32, kRadarColorCount> RadarColors; // display colours 0x00BBGGRR

namespace mRadarCol
{
// Fills RadarColors from radarcol.mul in the game's folder. Entries the file
// does not hold (or all of them, without the file) are black.
void LoadRadarCol();
} // namespace mRadarCol
