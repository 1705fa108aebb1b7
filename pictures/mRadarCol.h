#pragma once
#include "support/Status.h"

class Patch;

namespace mRadarCol
{
// Fills the patch's RadarColors from radarcol.mul in the game's folder.
// Entries the file does not hold (or all of them, without the file) are
// black. Without a game folder or without the file the result says so, for
// the user, and nothing is logged; a file that cannot be read is logged as
// "mRadarCol.LoadRadarCol".
Status LoadRadarCol(Patch& patch);
} // namespace mRadarCol
