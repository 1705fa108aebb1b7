/*
 * Converts between a gump block and a picture. A block is a table with one start per picture row,
 * followed by runs of a 16-bit colour and a 16-bit pixel count; starts are counted in 4-byte units
 * from the block's beginning, and a row ends where the next begins. Width and height are not in
 * the block but in its extra, so the two have to be kept together.
 */
#include "pictures/mGumpPicture.h"
#include "pictures/DecoderPixels.h"
#include "pictures/EncoderPixels.h"
#include "support/LittleEndian.h"

#include <algorithm>

using namespace DecoderPixels;

namespace mGumpPicture
{

namespace
{

QString RowProblem(int y, const QString& what)
{
    return QStringLiteral("row %1 %2").arg(y).arg(what);
}

// Draws row y from the runs first..end (in 4-byte units); the reason when
// it cannot.
QString DrawRow(QByteArrayView block, qint64 first, qint64 end, int y, QImage& image)
{
    if (end < first) return RowProblem(y, QStringLiteral("ends before it begins"));
    // Together with the check above, this keeps every run read below inside the block.
    if (end > block.size() / kRunSize) return RowProblem(y, QStringLiteral("runs past the end of the block"));
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    int x = 0;
    for (const char* run = block.data() + kRunSize * first; run < block.data() + kRunSize * end;
         run += kRunSize) {
        const int count = le::GetU16(run + 2);
        if (x + count > image.width())
            return RowProblem(y, QStringLiteral("draws past the width of %1").arg(image.width()));
        std::fill_n(line + x, count, ZeroTransparent(le::GetU16(run)));
        x += count;
    }
    // Pixels the runs leave over become transparent; a row without runs is wholly so.
    std::fill(line + x, line + image.width(), QRgb(0));
    return {};
}

void AppendRow(const QRgb* line, int width, QByteArray& runs)
{
    // Compares the 16-bit colours, so shades that become equal there share a run: A A B gives (A,
    // 2), (B, 1). A count holds at most 65535, so a longer stretch is split.
    for (int x = 0; x < width;) {
        const quint16 color = EncoderPixels::Color16OrTransparent(line[x]);
        int count = 1;
        while (x + count < width && count < 0xFFFF &&
               EncoderPixels::Color16OrTransparent(line[x + count]) == color)
            ++count;
        le::AppendU16(runs, color);
        le::AppendU16(runs, quint16(count));
        x += count;
    }
}

} // namespace

DecodedPicture Decode(QByteArrayView block, qint32 extra)
{
    const int width = SizeOfExtra(extra).width;
    const int height = SizeOfExtra(extra).height;
    if (const QString problem = ExtraSizeProblem(extra, width, height); !problem.isEmpty())
        return Refused(problem);
    const qint64 tableSize = kRunSize * qint64(height);
    if (block.size() < tableSize)
        return Refused(TooShort(block, tableSize, QStringLiteral("a row table of %1 rows").arg(height)));

    QImage image = NewPicture(width, height);
    if (image.isNull()) return Refused(NoMemory(width, height));
    const auto rowStart = [&](int y) -> qint64 {
        // The last row has no successor and ends with the block.
        return y < height ? le::GetU32(block.data() + kRunSize * y) : block.size() / kRunSize;
    };
    for (int y = 0; y < height; ++y)
        if (const QString problem = DrawRow(block, rowStart(y), rowStart(y + 1), y, image);
            !problem.isEmpty())
            return Refused(problem);
    return {image, {}};
}

EncodedBlock Encode(const QImage& picture)
{
    if (const QString problem = EncoderPixels::PictureSizeProblem(picture); !problem.isEmpty())
        return Unencodable(problem);
    const QImage argb = EncoderPixels::Argb(picture);
    const int height = argb.height();
    QByteArray runs;
    QByteArray table;
    for (int y = 0; y < height; ++y) {
        // Taken before the row's own runs are added: in a picture of two rows whose first needs
        // two runs, the starts are 2 and 4.
        le::AppendI32(table, qint32(height + runs.size() / kRunSize));
        AppendRow(EncoderPixels::Line(argb, y), argb.width(), runs);
    }
    return {table + runs, EncoderPixels::SizeExtra(argb.width(), height), {}};
}

} // namespace mGumpPicture
