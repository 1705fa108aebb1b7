/*
 * Turns an animation block into pictures in two passes. ReadHeads first checks the place and size
 * of each frame and the pixel total, then Decode draws the frames one by one with DrawRuns,
 * through one palette for the whole block. The first problem ends the work and drops frames
 * already drawn, so a caller gets all the frames or a reason. Frames without pixels stay in the
 * list, which keeps list positions equal to frame numbers.
 */
#include "pictures/mAnimFrames.h"
#include "pictures/DecoderPixels.h"
#include "support/LittleEndian.h"

#include <array>

using namespace DecoderPixels;

namespace mAnimFrames
{

namespace
{

constexpr qint64 kOffsetsStart = kFramesStart + 4;

using Palette = std::array<QRgb, kPaletteSize>;

Palette ReadPalette(const char* data)
{
    Palette palette;
    for (int i = 0; i < kPaletteSize; ++i)
        palette[i] = Opaque(le::GetU16(data + 2 * i));
    return palette;
}

// A signed 10-bit field of a run header.
int Signed10(quint32 bits)
{
    // Flipping bit 9 and taking 512 away extends the sign: 0x3FF gives 511 - 512 = -1, 0x200 gives
    // -512, and 5 gives 517 - 512 = 5.
    return int((bits & 0x3FF) ^ 0x200) - 0x200;
}

DecodedFrames NoFrames(const QString& reason)
{
    return {{}, reason};
}

QString FrameProblem(qint64 n, const QString& what)
{
    return QStringLiteral("frame %1 %2").arg(n).arg(what);
}

// Draws the runs that start at pos into image; the reason when it cannot.
QString DrawRuns(QByteArrayView block, qint64 pos, const Palette& palette, QPoint center, QImage& image)
{
    const char* data = block.data();
    // With a centre y of 2 and a height of 40 this is 42, so a row field of -42 means the top line
    // and -3 the bottom line, 39.
    const int bottom = center.y() + image.height();
    for (;;) {
        if (pos + 4 > block.size()) return QStringLiteral("has no end mark");
        const quint32 header = le::GetU32(data + pos);
        pos += 4;
        if (header == kEndOfFrame) return {};
        const int length = header & 0xFFF;
        const int x = center.x() + Signed10(header >> 22);
        const int y = bottom + Signed10(header >> 12);
        // This has to come before the line pointer is formed, as both offsets come from the block.
        // A run of length 0 may pass; it draws nothing and the next header follows at once.
        if (x < 0 || y < 0 || y >= image.height() || x + length > image.width())
            return QStringLiteral("has a run outside its %1 x %2 picture")
                .arg(image.width())
                .arg(image.height());
        if (pos + length > block.size()) return QStringLiteral("runs past the end of the block");
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
        for (int i = 0; i < length; ++i)
            line[i] = palette[le::GetU8(data + pos + i)];
        pos += length;
    }
}

struct FrameHead {
    qint64 runs; // where the frame's runs start
    QPoint center;
    int width;
    int height;
};

// The heads of every frame, checked against the block and the caps before
// any picture is allocated; the reason when one is out of bounds.
QString ReadHeads(QByteArrayView block, qint64 count, std::vector<FrameHead>& heads)
{
    const char* data = block.data();
    qint64 pixels = 0;
    for (qint64 n = 0; n < count; ++n) {
        // Decode has already made sure that the offset table lies inside the block. The sum is
        // 64-bit, so a large offset cannot wrap round and pass the next check.
        const qint64 pos = kFramesStart + le::GetU32(data + kOffsetsStart + 4 * n);
        if (pos + kFrameHeaderSize > block.size())
            return FrameProblem(n, QStringLiteral("lies past the end of the block"));
        const FrameHead head{pos + kFrameHeaderSize,
                             QPoint(le::GetI16(data + pos), le::GetI16(data + pos + 2)),
                             le::GetU16(data + pos + 4), le::GetU16(data + pos + 6)};
        // A frame without pixels is allowed, so the size check counts only for frames that have
        // some.
        const bool empty = head.width == 0 || head.height == 0;
        if (const QString problem = SizeProblem(head.width, head.height); !empty && !problem.isEmpty())
            return FrameProblem(n, problem);
        // One frame of 4096 x 4096 just reaches the limit; one more pixel in another frame is
        // refused.
        pixels += qint64(head.width) * head.height;
        if (pixels > kMaxPixels)
            return QStringLiteral("the frames claim more than %1 pixels together").arg(kMaxPixels);
        heads.push_back(head);
    }
    return {};
}

} // namespace

DecodedFrames Decode(QByteArrayView block)
{
    if (block.size() < kOffsetsStart)
        return NoFrames(TooShort(block, kOffsetsStart, QStringLiteral("the palette and frame count")));
    const qint64 count = le::GetU32(block.data() + kFramesStart);
    if (count == 0) return NoFrames(QStringLiteral("the block holds no frames"));
    // The cap comes before the table size is computed and the vectors are reserved, so the block's
    // own number cannot ask for more than 256 entries.
    if (count > kMaxFrames)
        return NoFrames(QStringLiteral("the block claims %1 frames; an animation has at most %2")
                            .arg(count)
                            .arg(kMaxFrames));
    if (block.size() < kOffsetsStart + 4 * count)
        return NoFrames(
            TooShort(block, kOffsetsStart + 4 * count, QStringLiteral("a table of %1 frames").arg(count)));
    std::vector<FrameHead> heads;
    heads.reserve(count);
    if (const QString problem = ReadHeads(block, count, heads); !problem.isEmpty()) return NoFrames(problem);

    const Palette palette = ReadPalette(block.data());
    DecodedFrames decoded;
    decoded.frames.reserve(count);
    for (const FrameHead& head : heads) {
        if (head.width == 0 || head.height == 0) {
            decoded.frames.push_back({QImage(), head.center});
            continue;
        }
        QImage image = NewPicture(head.width, head.height);
        if (image.isNull()) return NoFrames(NoMemory(head.width, head.height));
        // A new QImage holds arbitrary bytes, and the runs leave gaps that must come out
        // transparent.
        image.fill(0);
        // Each earlier frame has been pushed, empty ones too, so the list's size is the number of
        // this frame.
        if (const QString problem = DrawRuns(block, head.runs, palette, head.center, image);
            !problem.isEmpty())
            return NoFrames(FrameProblem(qint64(decoded.frames.size()), problem));
        decoded.frames.push_back({image, head.center});
    }
    return decoded;
}

} // namespace mAnimFrames
