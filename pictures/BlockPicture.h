#pragma once
// What the map and statics previews share: a 768 x 512 picture with one
// pixel per block, blocks numbered column by column, 512 to a column.

#include "core/BlockStore.h"

class Patch;

#include <QImage>
#include <functional>
#include <optional>

constexpr int kPictureWidth = 768;
constexpr int kPictureHeight = 512;

// Where no block is drawn; not black, so that black blocks stand out.
constexpr QRgb kPictureBackground = 0xFFF0F0F0;

// The picture without blocks. Every blank picture shares one image (1.5
// MB) until something draws on its copy.
QImage BlankBlockPicture();

// A display colour 0x00BBGGRR (the radar colour table's layout) as a pixel.
QRgb DisplayColorToPixel(quint32 displayColor);

// The pixel colour of one block, or none to leave its pixel as it is.
using BlockColor = std::function<std::optional<QRgb>(qint32 block, const BlockEntry& entry)>;

// Walks the blocks 0..MaxBlock of fileId in order and sets the pixel of each
// block that colorOf gives a colour; every 20000 blocks it reports progress
// and lets the interface breathe. A failure travels on as Failure; the
// picture keeps what was drawn until then. A kind without a table yet
// leaves the picture as it is, at once.
void PaintBlocks(QImage& picture, Patch& patch, int fileId, const BlockColor& colorOf);

// The rectangle between two picture corners, both included, in any order;
// proc is the failure path's name, completed by the ordered and clamped
// corners. Empties the slots inside the picture, then recounts fileId.
void ClearBlockRectangle(Patch& patch, int fileId, const QString& proc, int X1, int Y1, int X2, int Y2);
