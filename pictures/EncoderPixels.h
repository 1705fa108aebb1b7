#pragma once
// Helpers the block encoders share: pixels as 16-bit game colours (five
// bits a channel, the lower three dropped) and the size checks a picture
// passes before it becomes a block.

#include "pictures/DecodedBlock.h"
#include "pictures/EncodedBlock.h"

#include <QImage>

namespace EncoderPixels
{

// A pixel at least half opaque is drawn; any other is transparent.
inline bool IsDrawn(QRgb pixel)
{
    return qAlpha(pixel) >= 128;
}

// The pixel's colour, whatever its alpha.
inline quint16 Color16(QRgb pixel)
{
    return quint16(((qRed(pixel) >> 3) << 10) | ((qGreen(pixel) >> 3) << 5) | (qBlue(pixel) >> 3));
}

// Where colour 0 is transparent, black that is drawn is written with bit
// 15 set: it carries no colour, and every reader draws a colour other than
// 0.
constexpr quint16 kDrawnBlack = 0x8000;

inline quint16 Color16OrTransparent(QRgb pixel)
{
    if (!IsDrawn(pixel)) return 0;
    const quint16 color = Color16(pixel);
    return color == 0 ? kDrawnBlack : color;
}

// The picture as plain ARGB32, whatever its format.
inline QImage Argb(const QImage& picture)
{
    return picture.convertToFormat(QImage::Format_ARGB32);
}

inline const QRgb* Line(const QImage& argb, int y)
{
    return reinterpret_cast<const QRgb*>(argb.constScanLine(y));
}

// Why a picture cannot be a block of up to largest pixels a side, or empty.
inline QString PictureSizeProblem(const QImage& picture, int largest = kMaxPictureSide)
{
    if (picture.isNull()) return QStringLiteral("the picture has no pixels");
    if (picture.width() > largest || picture.height() > largest)
        return QStringLiteral("a %1 x %2 picture is larger than the %3 x %3 this kind holds")
            .arg(picture.width())
            .arg(picture.height())
            .arg(largest);
    return {};
}

// The extra of the kinds that keep their size there: width << 16 | height.
inline qint32 SizeExtra(int width, int height)
{
    return qint32((quint32(width) << 16) | quint32(height));
}

} // namespace EncoderPixels
