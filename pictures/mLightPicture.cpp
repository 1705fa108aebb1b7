/*
 * Converts light blocks to grey pictures and back. Decode takes the size from the extra, checks it
 * against the block and maps each byte to a pixel; Encode averages a pixel's channels into a level
 * and derives the extra from the picture. Bytes above 31 do not survive a round trip: they come
 * back as the level they were drawn with.
 */
#include "pictures/mLightPicture.h"
#include "pictures/DecoderPixels.h"
#include "pictures/EncoderPixels.h"

using namespace DecoderPixels;

namespace mLightPicture
{

namespace
{

int LevelOf(quint8 value)
{
    // The inversion is done on an int, so the mask is needed to keep the low five bits only: 40
    // becomes ~40 & 31 = 23.
    return value > kMaxLevel ? (~value & kMaxLevel) : value;
}

QRgb PixelOf(quint8 value)
{
    const int level = LevelOf(value);
    if (level == 0) return 0;
    // Five bits move to the top of the channel, so level 31 gives 248, and the shift by 3 in
    // ValueOf returns exactly the same level.
    const int grey = level << 3;
    return qRgb(grey, grey, grey);
}

quint8 ValueOf(QRgb pixel)
{
    if (!EncoderPixels::IsDrawn(pixel)) return 0;
    // The mean is at most 31, so the inverted range is never written. A pixel of 200, 100, 50
    // gives (25 + 12 + 6) / 3 = 14; a drawn one with all channels below 8 gives 0, which is
    // transparent.
    return quint8(((qRed(pixel) >> 3) + (qGreen(pixel) >> 3) + (qBlue(pixel) >> 3)) / 3);
}

} // namespace

DecodedPicture Decode(QByteArrayView block, qint32 extra)
{
    const int width = SizeOfExtra(extra).width;
    const int height = SizeOfExtra(extra).height;
    if (const QString problem = ExtraSizeProblem(extra, width, height); !problem.isEmpty())
        return Refused(problem);
    // The product is taken in 64 bits so that it cannot overflow. Bytes beyond width x height are
    // accepted and ignored.
    if (block.size() < qint64(width) * height)
        return Refused(TooShort(block, qint64(width) * height,
                                QStringLiteral("a %1 x %2 light").arg(width).arg(height)));
    QImage image = NewPicture(width, height);
    if (image.isNull()) return Refused(NoMemory(width, height));
    const char* value = block.data();
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, ++value)
            line[x] = PixelOf(quint8(*value));
    }
    return {image, {}};
}

EncodedBlock Encode(const QImage& picture)
{
    if (const QString problem = EncoderPixels::PictureSizeProblem(picture); !problem.isEmpty())
        return Unencodable(problem);
    const QImage argb = EncoderPixels::Argb(picture);
    QByteArray block;
    block.reserve(qsizetype(argb.width()) * argb.height());
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = EncoderPixels::Line(argb, y);
        for (int x = 0; x < argb.width(); ++x)
            block.append(char(ValueOf(line[x])));
    }
    return {block, EncoderPixels::SizeExtra(argb.width(), argb.height()), {}};
}

} // namespace mLightPicture
