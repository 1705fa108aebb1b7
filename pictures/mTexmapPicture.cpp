/*
 * Converts texmap blocks to square pictures and back. No extra is involved: Decode infers the side
 * from the block's exact size, and Encode accepts only the two sides whose blocks have those
 * sizes. Both go row by row from the top, two bytes a pixel.
 */
#include "pictures/mTexmapPicture.h"
#include "pictures/DecoderPixels.h"
#include "pictures/EncoderPixels.h"
#include "support/LittleEndian.h"

using namespace DecoderPixels;

namespace mTexmapPicture
{

DecodedPicture Decode(QByteArrayView block)
{
    // Both sizes must match exactly, since anything else leaves the side unknown; this also keeps
    // the pixel pointer inside the block.
    if (block.size() != kSmallSize && block.size() != kLargeSize)
        return Refused(QStringLiteral("a texmap has %1 or %2 bytes; the block has %3")
                           .arg(kSmallSize)
                           .arg(kLargeSize)
                           .arg(block.size()));
    const int side = block.size() == kSmallSize ? 64 : 128;
    QImage image = NewPicture(side, side);
    if (image.isNull()) return Refused(NoMemory(side, side));
    const char* pixel = block.data();
    for (int y = 0; y < side; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The pointer runs on across rows because the block has no row padding: in a 64 x 64
        // texmap, pixel 5 of row 2 is at byte 2 * (2 * 64 + 5) = 266.
        for (int x = 0; x < side; ++x, pixel += 2)
            line[x] = Opaque(le::GetU16(pixel));
    }
    return {image, {}};
}

EncodedBlock Encode(const QImage& picture)
{
    const int side = picture.width();
    if ((side != 64 && side != 128) || picture.height() != side)
        return Unencodable(QStringLiteral("a texmap is a 64 x 64 or 128 x 128 picture; this one is %1 x %2")
                               .arg(picture.width())
                               .arg(picture.height()));
    const QImage argb = EncoderPixels::Argb(picture);
    QByteArray block;
    block.reserve(2 * side * side);
    for (int y = 0; y < side; ++y) {
        const QRgb* line = EncoderPixels::Line(argb, y);
        for (int x = 0; x < side; ++x)
            le::AppendU16(block, EncoderPixels::Color16(line[x]));
    }
    // The extra stays unset, as the block's length already carries the side.
    return {block, std::nullopt, {}};
}

} // namespace mTexmapPicture
