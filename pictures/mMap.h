#pragma once
#include <QImage>

class Patch;

// The map preview: one pixel per map block of the patch (FileID 0), block b
// at column b / 512, row b % 512, in the radar colour of its first cell's
// tile (bytes 4-5 of the block). Blocks without data are not drawn.
namespace mMap
{

// The picture of the patch's map blocks on the picture background: 768 x
// 512, or 896 x 512 for a patch with blocks of today's wider map.
// A failure is logged as "mMap.DrawMap" and ends the drawing; the picture
// then holds what was drawn so far.
QImage MapPicture(Patch& patch);

// Deletes every map block of the rectangle between the two corners (both
// included, in any order, clamped to the picture) and recounts the map
// blocks, also when the rectangle lies outside the picture.
void Map_ClearBlocks(Patch& patch, int X1, int Y1, int X2, int Y2);

} // namespace mMap
