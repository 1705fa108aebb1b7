#include "pictures/BlockPicture.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "support/Failure.h"

#include <utility>

QImage BlankBlockPicture()
{
    static const QImage blank = [] {
        QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
        picture.fill(kPictureBackground);
        return picture;
    }();
    return blank;
}

QRgb DisplayColorToPixel(quint32 displayColor)
{
    return qRgb(displayColor & 0xFF, (displayColor >> 8) & 0xFF, (displayColor >> 16) & 0xFF);
}

void PaintBlocks(QImage& picture, Patch& patch, int fileId, const BlockColor& colorOf)
{
    if (!patch.HasBlockTable(fileId)) Fail(QStringLiteral("FileID %1 has no block table").arg(fileId));
    const BlockTable& blocks = patch.Patches[fileId].Blocks;
    // A kind without a table yet has no block to draw.
    if (blocks.empty()) return;
    const qint32 last = qMin<qint64>(FileTypes[fileId].MaxBlock, qint64(kPictureWidth) * kPictureHeight - 1);
    // Block bytes are read in small pieces; nothing of them may wait in the
    // append buffer, where a read would have to write it first.
    patch.FlushStore();
    // The pixels once, not a line for every block.
    QRgb* const pixels = reinterpret_cast<QRgb*>(picture.bits());
    const qsizetype pixelsPerLine = picture.bytesPerLine() / qsizetype(sizeof(QRgb));
    for (qint32 block = 0; block <= last; ++block) {
        if (size_t(block) < blocks.size()) {
            if (const std::optional<QRgb> color = colorOf(block, blocks[block])) {
                const int x = block / kPictureHeight;
                const int y = block % kPictureHeight;
                pixels[y * pixelsPerLine + x] = *color;
            }
        }
        if (ProgressDue(qint64(block) + 1)) ReportProgress(block, last);
    }
}

void ClearBlockRectangle(Patch& patch, int fileId, const QString& proc, int X1, int Y1, int X2, int Y2)
{
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    const bool reachesPicture = X2 >= 0 && Y2 >= 0;
    if (reachesPicture) {
        X1 = qMax(X1, 0);
        Y1 = qMax(Y1, 0);
        X2 = qMin(X2, kPictureWidth - 1);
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
