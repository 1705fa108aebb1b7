/*
 * Converts art blocks to pictures and back, the block number choosing between two layouts. Land
 * tiles are bare colours without any positions, so decoder and encoder both take their rows from
 * LandRowAt and must walk them in the same order. Static art is reached through a table of row
 * starts: DecodeStatic looks each row up and DrawStaticRow follows its runs, while EncodeStatic
 * notes where a row starts before AppendStaticRow adds it. A failure gives a reason and no partial
 * result.
 */
#include "pictures/mArtPicture.h"
#include "pictures/DecoderPixels.h"
#include "pictures/EncoderPixels.h"
#include "support/LittleEndian.h"

using namespace DecoderPixels;

namespace mArtPicture
{

namespace
{

// The stretch of one row inside the diamond: its first column and its number of pixels.
struct LandRow {
    int x;
    int width;
};

// Rows grow by two pixels down to the middle of the diamond and shrink again.
LandRow LandRowAt(int y)
{
    constexpr int half = kLandSide / 2;
    // Row 0 and row 43 are both 0 from the edge: x 21, width 2. Rows 21 and 22 are both 21 from
    // it: x 0, width 44. The widths add up to 1012, the colours a tile stores.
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
        // Only two zeros together end the row. An offset of 0 with a length continues right after
        // the last run, and a length of 0 with an offset merely moves x.
        if (xOffset == 0 && run == 0) return {};
        x += xOffset;
        // x stays within the width from run to run, so this one check keeps the whole run inside
        // the line.
        if (x + run > image.width())
            return RowProblem(y, QStringLiteral("draws past the width of %1").arg(image.width()));
        if (pos + 2 * run > block.size())
            return RowProblem(y, QStringLiteral("runs past the end of the block"));
        for (int i = 0; i < run; ++i, pos += 2)
            line[x + i] = ZeroTransparent(le::GetU16(data + pos));
        x += run;
    }
}

// The runs of one static row, ended by the 0, 0 pair.
void AppendStaticRow(const QRgb* line, int width, QByteArray& runs)
{
    // The column after the last run written, from which the next offset counts. In a row 6 wide
    // with pixels 1, 2 and 5 drawn, the pairs are 1, 2 then 2, 1 then 0, 0.
    int end = 0;
    for (int x = 0; x < width;) {
        if (!EncoderPixels::IsDrawn(line[x])) {
            ++x;
            continue;
        }
        int length = 1;
        while (x + length < width && EncoderPixels::IsDrawn(line[x + length]))
            ++length;
        le::AppendU16(runs, quint16(x - end));
        le::AppendU16(runs, quint16(length));
        // Only drawn pixels get here, and black among them becomes 0x8000; written as 0 it would
        // be read back as transparent.
        for (int i = 0; i < length; ++i)
            le::AppendU16(runs, EncoderPixels::Color16OrTransparent(line[x + i]));
        x += length;
        end = x;
    }
    // A row with nothing drawn consists of this pair alone. It cannot be left out, since the
    // decoder stops a row at nothing else but an error.
    le::AppendU16(runs, 0);
    le::AppendU16(runs, 0);
}

} // namespace

DecodedPicture Decode(QByteArrayView block, qint32 blockNumber)
{
    return blockNumber < kFirstStaticBlock ? DecodeLand(block) : DecodeStatic(block);
}

DecodedPicture DecodeLand(QByteArrayView block)
{
    // A longer block is accepted and the bytes after the last colour are not read.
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
        // Entries count words, hence the doubling: with 3 rows the runs start at 8 + 6 = 14, and
        // an entry of 10 points to byte 34. Nothing requires rows to follow in order or to have
        // runs of their own; DrawStaticRow checks the bounds.
        const qint64 rowStart = runsStart + 2 * qint64(le::GetU16(block.data() + kStaticHeaderSize + 2 * y));
        if (const QString problem = DrawStaticRow(block, rowStart, y, image); !problem.isEmpty())
            return Refused(problem);
    }
    return {image, {}};
}

EncodedBlock Encode(const QImage& picture, qint32 blockNumber)
{
    return blockNumber < kFirstStaticBlock ? EncodeLand(picture) : EncodeStatic(picture);
}

EncodedBlock EncodeLand(const QImage& picture)
{
    // A null picture measures 0 x 0 and is refused here as well.
    if (picture.width() != kLandSide || picture.height() != kLandSide)
        return Unencodable(QStringLiteral("a land tile is a 44 x 44 picture; this one is %1 x %2")
                               .arg(picture.width())
                               .arg(picture.height()));
    const QImage argb = EncoderPixels::Argb(picture);
    QByteArray block;
    block.reserve(2 * kLandPixels);
    for (int y = 0; y < kLandSide; ++y) {
        const LandRow row = LandRowAt(y);
        const QRgb* line = EncoderPixels::Line(argb, y) + row.x;
        // Plain Color16 fits here because land has no transparent colour: black is stored as 0 and
        // DecodeLand draws it opaque.
        for (int i = 0; i < row.width; ++i)
            le::AppendU16(block, EncoderPixels::Color16(line[i]));
    }
    return {block, std::nullopt, {}};
}

EncodedBlock EncodeStatic(const QImage& picture)
{
    if (const QString problem = EncoderPixels::PictureSizeProblem(picture); !problem.isEmpty())
        return Unencodable(problem);
    if (picture.width() >= kStaticWidthLimit || picture.height() > kStaticMaxHeight)
        return Unencodable(QStringLiteral("the clients draw static art narrower than %1 and up to %2 "
                                          "pixels high; this picture is %3 x %4")
                               .arg(kStaticWidthLimit)
                               .arg(kStaticMaxHeight)
                               .arg(picture.width())
                               .arg(picture.height()));
    const QImage argb = EncoderPixels::Argb(picture);
    QByteArray table;
    QByteArray runs;
    for (int y = 0; y < argb.height(); ++y) {
        // The table counts 16-bit words.
        if (runs.size() / 2 > 0xFFFF)
            return Unencodable(
                QStringLiteral("the runs of row %1 begin past what the row table can reach").arg(y));
        le::AppendU16(table, quint16(runs.size() / 2));
        AppendStaticRow(EncoderPixels::Line(argb, y), argb.width(), runs);
    }
    QByteArray block;
    // DecodeStatic skips these first four bytes and reads the size from bytes 4 to 7.
    le::AppendI32(block, 0);
    le::AppendU16(block, quint16(argb.width()));
    le::AppendU16(block, quint16(argb.height()));
    return {block + table + runs, std::nullopt, {}};
}

} // namespace mArtPicture
