/*
 * Draws the patch's map blocks as a preview and deletes them by rectangle. MapPicture makes the
 * blank picture and hands PaintBlocks a callback that answers with a block's colour, or with
 * nothing to leave its pixel alone. The colours come from the patch's RadarColors, which must be
 * filled beforehand.
 */
#include "pictures/mMap.h"
#include "core/Patch.h"
#include "pictures/BlockPicture.h"
#include "pictures/mConvert.h"
#include "support/Failure.h"

namespace mMap
{

namespace
{

// A map block: a 4-byte header, then 64 cells of tile number (16 bits) and
// altitude (8 bits). The first cell's tile gives the block its colour.
constexpr int kFirstTileOffset = 4;
// Bytes 4 and 5 are all the colour needs, so only the first 6 bytes of a block are requested.
constexpr int kFirstTileEnd = kFirstTileOffset + 2;

std::optional<QRgb> MapBlockColor(Patch& patch, qint32 block, const BlockEntry& entry, QByteArray& spill)
{
    if (!entry.HasData()) return std::nullopt;
    if (entry.Size < kFirstTileEnd)
        Fail(QStringLiteral("map block %1 holds %2 bytes, too few for its first cell")
                 .arg(block)
                 .arg(entry.Size));
    const char* head = patch.ViewBlockHead(FileId::Map, block, kFirstTileEnd, spill);
    const qint32 tile = mConvert::BytesToLong(head, kFirstTileOffset, 2);
    return DisplayColorToPixel(patch.RadarColors[size_t(tile)]);
}

} // namespace

QImage MapPicture(Patch& patch)
{
    QImage picture = BlankBlockPicture(PictureWidthOf(patch, FileId::Map));
    // One buffer serves all the blocks; it lives outside the callback so that it outlasts each
    // call.
    QByteArray spill;
    FailurePath(QStringLiteral("mMap.DrawMap"), [&] {
        PaintBlocks(picture, patch, FileId::Map, [&](qint32 block, const BlockEntry& entry) {
            return MapBlockColor(patch, block, entry, spill);
        });
    });
    return picture;
}

void Map_ClearBlocks(Patch& patch, int X1, int Y1, int X2, int Y2)
{
    ClearBlockRectangle(patch, FileId::Map, QStringLiteral("mMap.Map_ClearBlocks"), X1, Y1, X2, Y2);
}

} // namespace mMap
