/*
 * Maps pixels to blocks and back for the map and statics previews, a block being x * 512 + y.
 * PaintedBlocks flushes pending bytes before a painting walk reads the table, and
 * ClearBlockRectangle goes the other way, from a rectangle of pixels to slots it deletes before
 * one recount of the kind.
 */
#include "pictures/BlockPicture.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "support/Failure.h"

#include <utility>

QImage BlankBlockPicture(int width)
{
    const auto blank = [](int columns) {
        QImage picture(columns, kPictureHeight, QImage::Format_RGB32);
        picture.fill(kPictureBackground);
        return picture;
    };
    static const QImage older = blank(kPictureWidth);
    static const QImage wide = blank(kWidePictureWidth);
    return width == kWidePictureWidth ? wide : older;
}

int PictureWidthOf(const Patch& patch, int fileId)
{
    // The narrow picture ends at block 768 * 512 - 1 = 393215, so a single present block from
    // 393216 on needs the wide one.
    bool wide = false;
    patch.ForEachPresent(fileId, qint32(kPictureWidth) * kPictureHeight, INT32_MAX,
                         [&](qint32, const BlockEntry&) { wide = true; });
    return wide ? kWidePictureWidth : kPictureWidth;
}

QRgb DisplayColorToPixel(quint32 displayColor)
{
    return qRgb(displayColor & 0xFF, (displayColor >> 8) & 0xFF, (displayColor >> 16) & 0xFF);
}

const BlockTable* PaintedBlocks(Patch& patch, int fileId)
{
    if (!patch.HasBlockTable(fileId)) Fail(QStringLiteral("FileID %1 has no block table").arg(fileId));
    const BlockTable& blocks = patch.Patches[size_t(fileId)].Blocks;
    if (blocks.empty()) return nullptr;
    patch.FlushStore();
    return &blocks;
}

void ClearBlockRectangle(Patch& patch, int fileId, const QString& proc, int X1, int Y1, int X2, int Y2)
{
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    const bool reachesPicture = X2 >= 0 && Y2 >= 0;
    if (reachesPicture) {
        X1 = qMax(X1, 0);
        Y1 = qMax(Y1, 0);
        X2 = qMin(X2, kWidePictureWidth - 1);
        // Without this clamp y = 512 in column 3 would give 3 * 512 + 512 = 2048, the top block of
        // column 4.
        Y2 = qMin(Y2, kPictureHeight - 1);
    }
    const QString name = QStringLiteral("%1(%2,%3,%4,%5)").arg(proc).arg(X1).arg(Y1).arg(X2).arg(Y2);
    FailurePath(name, [&] {
        if (reachesPicture)
            for (int x = X1; x <= X2; ++x)
                for (int y = Y1; y <= Y2; ++y)
                    patch.DeleteBlock(fileId, x * kPictureHeight + y);
        patch.Recount(fileId, fileId);
    });
}
