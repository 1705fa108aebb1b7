#pragma once
// Encoders of the block layouts the decoders in pictures/ read, written
// from the format descriptions on their own: the tests encode a picture or
// a table, decode it and compare; the fuzz seeds and the benchmarks take
// their blocks from here too. Pictures go in as 16-bit game colours.

#include "pictures/mHueRamps.h"
#include "pictures/mMultiRows.h"
#include "pictures/mSkillRows.h"
#include "pictures/mTiledataRows.h"
#include "support/LittleEndian.h"

#include <QPoint>
#include <array>
#include <vector>

namespace BlockEncoders
{

// A picture of game colours, row after row.
struct Colors16 {
    int width = 0;
    int height = 0;
    std::vector<quint16> pixels;

    quint16 At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// Colours that change from pixel to pixel, with every fourth stretch of
// stretchLength pixels 0, so that run encoders see gaps and repeats.
inline Colors16 Pattern(int width, int height, int stretchLength = 3)
{
    Colors16 picture{width, height, std::vector<quint16>(std::size_t(width) * height)};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::size_t stretch = i / stretchLength;
        picture.pixels[i] = stretch % 4 == 3 ? 0 : quint16((stretch * 0x0421 + i * 7) & 0x7FFF);
    }
    return picture;
}

inline void AppendName(QByteArray& out, const QString& name, int fieldSize)
{
    out += name.toLatin1().leftJustified(fieldSize, '\0', true);
}

// The 44 x 44 diamond of a land tile, row by row; pixels outside it are
// left out.
inline QByteArray LandTile(const Colors16& tile)
{
    QByteArray block;
    for (int y = 0; y < 44; ++y) {
        const int fromEdge = y < 22 ? y : 43 - y;
        for (int x = 21 - fromEdge; x < 23 + fromEdge; ++x)
            le::AppendU16(block, tile.At(x, y));
    }
    return block;
}

// Static art: each row a run for every stretch of colours other than 0.
// The row table counts 16-bit words, so the runs must stay under 128 kB.
inline QByteArray StaticArt(const Colors16& art)
{
    QByteArray runs;
    QByteArray table;
    for (int y = 0; y < art.height; ++y) {
        le::AppendU16(table, quint16(runs.size() / 2));
        int end = 0;
        for (int x = 0; x < art.width;) {
            if (art.At(x, y) == 0) {
                ++x;
                continue;
            }
            int length = 0;
            while (x + length < art.width && art.At(x + length, y) != 0)
                ++length;
            le::AppendU16(runs, quint16(x - end));
            le::AppendU16(runs, quint16(length));
            for (int i = 0; i < length; ++i)
                le::AppendU16(runs, art.At(x + i, y));
            x += length;
            end = x;
        }
        le::AppendU16(runs, 0);
        le::AppendU16(runs, 0);
    }
    QByteArray block;
    le::AppendI32(block, 0x12345678);
    le::AppendU16(block, quint16(art.width));
    le::AppendU16(block, quint16(art.height));
    return block + table + runs;
}

inline qint32 GumpExtra(int width, int height)
{
    return qint32((quint32(width) << 16) | quint32(height));
}

// A gump: each row a run for every stretch of one colour, 0 included.
inline QByteArray Gump(const Colors16& gump)
{
    QByteArray table;
    QByteArray runs;
    for (int y = 0; y < gump.height; ++y) {
        le::AppendI32(table, gump.height + qint32(runs.size() / 4));
        for (int x = 0; x < gump.width;) {
            int count = 1;
            while (x + count < gump.width && count < 0xFFFF && gump.At(x + count, y) == gump.At(x, y))
                ++count;
            le::AppendU16(runs, gump.At(x, y));
            le::AppendU16(runs, quint16(count));
            x += count;
        }
    }
    return table + runs;
}

inline QByteArray Texmap(const Colors16& texture)
{
    QByteArray block;
    for (quint16 color : texture.pixels)
        le::AppendU16(block, color);
    return block;
}

inline QByteArray Light(const std::vector<qint8>& intensities)
{
    return QByteArray(reinterpret_cast<const char*>(intensities.data()), qsizetype(intensities.size()));
}

// One frame of an animation: palette indices, -1 where no run covers it.
struct AnimFrame {
    QPoint center;
    int width = 0;
    int height = 0;
    std::vector<int> indices;

    int At(int x, int y) const { return indices[std::size_t(y) * width + x]; }
};

// A run header: length, then row and first column from the centre, the row
// counted from the bottom edge.
inline quint32 AnimRunHeader(int dx, int dy, int length)
{
    return (quint32(dx) & 0x3FF) << 22 | (quint32(dy) & 0x3FF) << 12 | quint32(length);
}

inline QByteArray AnimFrameBytes(const AnimFrame& frame)
{
    QByteArray bytes;
    le::AppendU16(bytes, quint16(frame.center.x()));
    le::AppendU16(bytes, quint16(frame.center.y()));
    le::AppendU16(bytes, quint16(frame.width));
    le::AppendU16(bytes, quint16(frame.height));
    const int bottom = frame.center.y() + frame.height;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width;) {
            if (frame.At(x, y) < 0) {
                ++x;
                continue;
            }
            int length = 0;
            while (x + length < frame.width && frame.At(x + length, y) >= 0)
                ++length;
            le::AppendI32(bytes, qint32(AnimRunHeader(x - frame.center.x(), y - bottom, length)));
            for (int i = 0; i < length; ++i)
                le::AppendU8(bytes, quint8(frame.At(x + i, y)));
            x += length;
        }
    }
    le::AppendI32(bytes, 0x7FFF7FFF);
    return bytes;
}

// An anim block; frame offsets count from the frame count behind the palette.
inline QByteArray Anim(const std::array<quint16, 256>& palette, const std::vector<AnimFrame>& frames)
{
    QByteArray block;
    for (quint16 color : palette)
        le::AppendU16(block, color);
    le::AppendI32(block, qint32(frames.size()));
    QByteArray frameBytes;
    const qint32 firstFrame = 4 + 4 * qint32(frames.size());
    for (const AnimFrame& frame : frames) {
        le::AppendI32(block, firstFrame + qint32(frameBytes.size()));
        frameBytes += AnimFrameBytes(frame);
    }
    return block + frameBytes;
}

inline QByteArray HueEntry(const mHueRamps::Hue& hue)
{
    QByteArray entry;
    for (quint16 color : hue.colors)
        le::AppendU16(entry, color);
    le::AppendU16(entry, hue.tableStart);
    le::AppendU16(entry, hue.tableEnd);
    AppendName(entry, hue.name, 20);
    return entry;
}

// The group as verdata.mul keeps it: a zero header, each entry followed by
// 64 zeros.
inline QByteArray HuesVerdataBlock(const std::vector<mHueRamps::Hue>& hues)
{
    QByteArray block(4, '\0');
    for (const mHueRamps::Hue& hue : hues)
        block += HueEntry(hue) + QByteArray(64, '\0');
    return block;
}

// The group as hues.mul keeps it: a header, the entries back to back.
inline QByteArray HuesGroup(const std::vector<mHueRamps::Hue>& hues)
{
    QByteArray block;
    le::AppendI32(block, 0x01020304);
    for (const mHueRamps::Hue& hue : hues)
        block += HueEntry(hue);
    return block;
}

inline QByteArray LandGroup(const std::vector<mTiledataRows::LandTile>& tiles)
{
    QByteArray block;
    le::AppendI32(block, 0x0BADF00D);
    for (const mTiledataRows::LandTile& tile : tiles) {
        le::AppendI32(block, qint32(tile.flags));
        le::AppendU16(block, tile.texture);
        AppendName(block, tile.name, 20);
    }
    return block;
}

inline QByteArray StaticGroup(const std::vector<mTiledataRows::StaticTile>& tiles)
{
    QByteArray block;
    le::AppendI32(block, 0x0BADF00D);
    for (const mTiledataRows::StaticTile& tile : tiles) {
        le::AppendI32(block, qint32(tile.flags));
        for (quint8 byte : {tile.weight, tile.quality})
            le::AppendU8(block, byte);
        le::AppendU16(block, tile.misc);
        for (quint8 byte : {tile.unknown2, tile.quantity})
            le::AppendU8(block, byte);
        le::AppendU16(block, tile.anim);
        for (quint8 byte : {tile.unknown3, tile.hue, tile.unknown4, tile.value, tile.height})
            le::AppendU8(block, byte);
        AppendName(block, tile.name, 20);
    }
    return block;
}

inline QByteArray Skill(const mSkillRows::Skill& skill)
{
    QByteArray block;
    le::AppendU8(block, skill.hasButton ? 1 : 0);
    return block + skill.name.toLatin1() + '\0';
}

inline QByteArray Multi(const std::vector<mMultiRows::Component>& components)
{
    QByteArray block;
    for (const mMultiRows::Component& component : components) {
        le::AppendU16(block, component.item);
        for (qint16 offset : {component.x, component.y, component.z})
            le::AppendU16(block, quint16(offset));
        le::AppendI32(block, qint32(component.flags));
    }
    return block;
}

// A sound: the name, 20 bytes the game leaves unexplained, the samples.
inline QByteArray Sound(const QString& name, const std::vector<qint16>& samples)
{
    QByteArray block;
    AppendName(block, name, 20);
    block += QByteArray(20, '\x5A');
    for (qint16 sample : samples)
        le::AppendU16(block, quint16(sample));
    return block;
}

// A gump-like picture: stretches of one colour, every fourth transparent.
inline Colors16 FlatStretches(int width, int height, int stretchLength)
{
    Colors16 picture{width, height, std::vector<quint16>(std::size_t(width) * height)};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::size_t stretch = i / stretchLength;
        picture.pixels[i] = stretch % 4 == 3 ? 0 : quint16((stretch * 0x0421 + 1) & 0x7FFF);
    }
    return picture;
}

} // namespace BlockEncoders
