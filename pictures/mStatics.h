#pragma once
#include <QImage>

class Patch;

// The statics preview: one pixel per statics block of the patch (FileID 2),
// block b at column b / 512, row b % 512, in the radar colour of its first
// static item (bytes 0-1 of the block, colour entry 0x4000 + item). A block
// held without data is drawn black.
namespace mStatics
{

// The 768 x 512 picture of the patch's statics blocks on the picture
// background. A failure is logged as "mStatics.DrawStatics" and ends the
// drawing; the picture then holds what was drawn so far.
QImage StaticsPicture(Patch& patch);

// Deletes every statics block of the rectangle between the two corners
// (both included, in any order, clamped to the picture) and recounts the
// statics blocks, also when the rectangle lies outside the picture.
void Statics_ClearBlocks(Patch& patch, int X1, int Y1, int X2, int Y2);

} // namespace mStatics
