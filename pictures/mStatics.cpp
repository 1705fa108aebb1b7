#include "pictures/mStatics.h"
#include "core/Patch.h"
#include "pictures/BlockPicture.h"
#include "pictures/mConvert.h"
#include "support/Failure.h"

namespace mStatics
{

namespace
{

// A statics block: 7-byte records, each starting with the item number (16
// bits). The first record gives the block its colour.
constexpr int kFirstItemEnd = 2;
// Static item n has its radar colour after the land tiles' colours.
constexpr qint32 kStaticColorsStart = 0x4000;

std::optional<QRgb> StaticsBlockColor(Patch& patch, qint32 block, const BlockEntry& entry, QByteArray& spill)
{
    if (!entry.IsPresent()) return std::nullopt;
    if (!entry.HasData()) return qRgb(0, 0, 0); // held without items
    if (entry.Size < kFirstItemEnd)
        Fail(QStringLiteral("statics block %1 holds %2 bytes, too few for its first item")
                 .arg(block)
                 .arg(entry.Size));
    const char* head = patch.ViewBlockHead(FileId::Statics, block, kFirstItemEnd, spill);
    const qint32 colorIndex = kStaticColorsStart + mConvert::BytesToLong(head, 0, 2);
    if (colorIndex >= kRadarColorCount)
        Fail(QStringLiteral("the first item of statics block %1 has no radar colour (index %2)")
                 .arg(block)
                 .arg(colorIndex));
    return DisplayColorToPixel(patch.RadarColors[size_t(colorIndex)]);
}

} // namespace

QImage StaticsPicture(Patch& patch)
{
    QImage picture = BlankBlockPicture(PictureWidthOf(patch, FileId::Statics));
    QByteArray spill;
    FailurePath(QStringLiteral("mStatics.DrawStatics"), [&] {
        PaintBlocks(picture, patch, FileId::Statics, [&](qint32 block, const BlockEntry& entry) {
            return StaticsBlockColor(patch, block, entry, spill);
        });
    });
    return picture;
}

void Statics_ClearBlocks(Patch& patch, int X1, int Y1, int X2, int Y2)
{
    ClearBlockRectangle(patch, FileId::Statics, QStringLiteral("mStatics.Statics_ClearBlocks"), X1, Y1, X2,
                        Y2);
}

} // namespace mStatics
