/*
 * Reads a block of eight hues into records and paints their ramps as one picture. The block's size
 * alone decides how far apart the entries lie; each entry is then read at the same fixed offsets,
 * and the picture is drawn from the finished records, not from the block. A block of another size,
 * or a picture that cannot be allocated, gives a reason and no hues at all.
 */
#include "pictures/mHueRamps.h"
#include "gamefiles/mHues.h"
#include "pictures/DecoderPixels.h"
#include "support/LittleEndian.h"

using namespace DecoderPixels;

namespace mHueRamps
{

namespace
{

// The 32 colours fill bytes 0..63, so the table words lie at 64 and 66 and the name at 68; 68 + 20
// is the entry size the assertion ties to mHues.
constexpr int kTableStartOffset = 2 * kColorsPerHue;
constexpr int kNameOffset = kTableStartOffset + 4;
static_assert(kNameOffset + kNameSize == mHues::kEntrySize);

Hue ReadHue(const char* entry)
{
    Hue hue;
    for (int i = 0; i < kColorsPerHue; ++i)
        hue.colors[i] = le::GetU16(entry + 2 * i);
    hue.tableStart = le::GetU16(entry + kTableStartOffset);
    hue.tableEnd = le::GetU16(entry + kTableStartOffset + 2);
    hue.name = FieldName(entry + kNameOffset, kNameSize);
    return hue;
}

QImage RampsPicture(const std::vector<Hue>& hues)
{
    QImage image = NewPicture(kColorsPerHue * kCellWidth, int(hues.size()) * kCellHeight);
    if (image.isNull()) return image;
    for (int y = 0; y < image.height(); ++y) {
        // Integer division stretches the cells: rows 16..31 show hue 1, and column 17 shows colour
        // 17 / 8 = 2.
        const Hue& hue = hues[y / kCellHeight];
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = Opaque(hue.colors[x / kCellWidth]);
    }
    return image;
}

} // namespace

DecodedHues Decode(QByteArrayView block)
{
    int entryStride = 0;
    if (block.size() == mHues::kBlockSize)
        entryStride = mHues::kSlotSize;
    else if (block.size() == mHues::kGroupSize)
        entryStride = mHues::kEntrySize;
    else
        return {{},
                {},
                QStringLiteral("a hues group has %1 bytes (%2 in hues.mul); the block has %3")
                    .arg(mHues::kBlockSize)
                    .arg(mHues::kGroupSize)
                    .arg(block.size())};
    DecodedHues decoded;
    // The stride skips the zeros behind each entry, if there are any: entry 3 starts at 4 + 3 *
    // 152 = 460 in the patch's form and at 4 + 3 * 88 = 268 in that of hues.mul.
    for (int i = 0; i < mHues::kHuesPerGroup; ++i)
        decoded.hues.push_back(ReadHue(block.data() + mHues::kHeaderSize + entryStride * i));
    decoded.image = RampsPicture(decoded.hues);
    if (decoded.image.isNull())
        return {{}, {}, NoMemory(kColorsPerHue * kCellWidth, mHues::kHuesPerGroup * kCellHeight)};
    return decoded;
}

} // namespace mHueRamps
