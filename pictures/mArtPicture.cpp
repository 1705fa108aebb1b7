#include "pictures/mArtPicture.h"
#include "pictures/DecoderPixels.h"
#include "support/LittleEndian.h"

using namespace DecoderPixels;

namespace mArtPicture
{

namespace
{

struct LandRow {
    int x;
    int width;
};

// Rows grow by two pixels down to the middle of the diamond and shrink again.
LandRow LandRowAt(int y)
{
    constexpr int half = kLandSide / 2;
    const int fromEdge = y < half ? y : kLandSide - 1 - y;
    return {half - 1 - fromEdge, 2 * (fromEdge + 1)};
}

QString RowProblem(int y, const QString& what)
{
    return QStringLiteral("row %1 %2").arg(y).arg(what);
}

// Draws row y of static art from its runs at pos; the reason when it cannot.
QString DrawStaticRow(QByteArrayView block, qint64 pos, int y, QImage& image)
{
    const char* data = block.data();
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    int x = 0;
    for (;;) {
        if (pos + 4 > block.size()) return RowProblem(y, QStringLiteral("runs past the end of the block"));
        const int xOffset = le::GetU16(data + pos);
        const int run = le::GetU16(data + pos + 2);
        pos += 4;
        if (xOffset == 0 && run == 0) return {};
        x += xOffset;
        if (x + run > image.width())
            return RowProblem(y, QStringLiteral("draws past the width of %1").arg(image.width()));
        if (pos + 2 * run > block.size())
            return RowProblem(y, QStringLiteral("runs past the end of the block"));
        for (int i = 0; i < run; ++i, pos += 2)
            line[x + i] = ZeroTransparent(le::GetU16(data + pos));
        x += run;
    }
}

} // namespace

DecodedPicture Decode(QByteArrayView block, qint32 blockNumber)
{
    return blockNumber < kFirstStaticBlock ? DecodeLand(block) : DecodeStatic(block);
}

DecodedPicture DecodeLand(QByteArrayView block)
{
    if (block.size() < 2 * kLandPixels)
        return Refused(TooShort(block, 2 * kLandPixels, QStringLiteral("a land tile")));
    QImage image = NewPicture(kLandSide, kLandSide);
    if (image.isNull()) return Refused(NoMemory(kLandSide, kLandSide));
    image.fill(0);
    const char* pixel = block.data();
    for (int y = 0; y < kLandSide; ++y) {
        const LandRow row = LandRowAt(y);
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y)) + row.x;
        for (int i = 0; i < row.width; ++i, pixel += 2)
            line[i] = Opaque(le::GetU16(pixel));
    }
    return {image, {}};
}

DecodedPicture DecodeStatic(QByteArrayView block)
{
    if (block.size() < kStaticHeaderSize)
        return Refused(TooShort(block, kStaticHeaderSize, QStringLiteral("the header of static art")));
    const int width = le::GetU16(block.data() + 4);
    const int height = le::GetU16(block.data() + 6);
    if (const QString problem = SizeProblem(width, height); !problem.isEmpty()) return Refused(problem);
    const qint64 runsStart = kStaticHeaderSize + 2 * qint64(height);
    if (block.size() < runsStart)
        return Refused(TooShort(block, runsStart, QStringLiteral("a row table of %1 rows").arg(height)));

    QImage image = NewPicture(width, height);
    if (image.isNull()) return Refused(NoMemory(width, height));
    image.fill(0);
    for (int y = 0; y < height; ++y) {
        const qint64 rowStart = runsStart + 2 * qint64(le::GetU16(block.data() + kStaticHeaderSize + 2 * y));
        if (const QString problem = DrawStaticRow(block, rowStart, y, image); !problem.isEmpty())
            return Refused(problem);
    }
    return {image, {}};
}

} // namespace mArtPicture
