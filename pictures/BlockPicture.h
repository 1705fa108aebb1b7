#pragma once
// What the map and statics previews share: a picture with one pixel per
// block, blocks numbered column by column, 512 to a column. Maps are 4096
// tiles high; the older ones 6144 wide (768 columns, 393,216 blocks), today's
// 7168 (896 columns, 458,752 blocks).

#include "core/BlockStore.h"
#include "core/Patch.h"
#include "core/Progress.h"

#include <QImage>
#include <optional>

constexpr int kPictureWidth = 768;
constexpr int kWidePictureWidth = 896;
constexpr int kPictureHeight = 512;
constexpr int kTilesPerBlockSide = 8;

// The width of the kind's picture (map or statics): the wide one when the
// patch holds a block past the older maps' last, so that an older patch
// looks as it always did.
int PictureWidthOf(const Patch& patch, int fileId);

// Where no block is drawn; not black, so that black blocks stand out.
constexpr QRgb kPictureBackground = 0xFFF0F0F0;

// The table PaintBlocks walks, with nothing of the kind's bytes left in
// the append buffer (they are read in small pieces, and a read there would
// have to write it first); null for a kind without a table yet. Throws
// Failure for a FileID that has none.
const BlockTable* PaintedBlocks(Patch& patch, int fileId);

// The picture without blocks, of the given width. Every blank picture of a
// width shares one image (1.5 MB) until something draws on its copy.
QImage BlankBlockPicture(int width = kPictureWidth);

// A display colour 0x00BBGGRR (the radar colour table's layout) as a pixel.
QRgb DisplayColorToPixel(quint32 displayColor);

// Walks the blocks 0..MaxBlock of fileId that the picture has room for in order and sets the pixel of each
// block that colorOf(block, entry) gives a colour (an std::optional<QRgb>,
// none to leave the pixel as it is); every 20000 blocks it reports progress
// and lets the interface breathe. A failure travels on as Failure; the
// picture keeps what was drawn until then. A kind without a table yet
// leaves the picture as it is, at once. The colour is asked inline: the map
// has 458752 blocks.
template <class ColorOf> void PaintBlocks(QImage& picture, Patch& patch, int fileId, ColorOf colorOf)
{
    const BlockTable* blocks = PaintedBlocks(patch, fileId);
    if (!blocks) return;
    const qint32 last =
        qMin<qint64>(FileTypes[size_t(fileId)].MaxBlock, qint64(picture.width()) * kPictureHeight - 1);
    // The pixels once, not a line for every block.
    QRgb* const pixels = reinterpret_cast<QRgb*>(picture.bits());
    const qsizetype pixelsPerLine = picture.bytesPerLine() / qsizetype(sizeof(QRgb));
    for (qint32 block = 0; block <= last; ++block) {
        if (size_t(block) < blocks->size()) {
            if (const std::optional<QRgb> color = colorOf(block, (*blocks)[size_t(block)])) {
                const int x = block / kPictureHeight;
                const int y = block % kPictureHeight;
                pixels[y * pixelsPerLine + x] = *color;
            }
        }
        if (ProgressDue(qint64(block) + 1)) ReportProgress(block, last);
    }
}

// The rectangle between two picture corners, both included, in any order;
// proc is the failure path's name, completed by the ordered and clamped
// corners. Empties the slots inside the picture, then recounts fileId.
void ClearBlockRectangle(Patch& patch, int fileId, const QString& proc, int X1, int Y1, int X2, int Y2);
