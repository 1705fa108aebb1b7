/*
 * Feeds the block decoders with blocks built by the BlockEncoders functions and compares the
 * outcome with expectations worked out here without the decoders. A decoder reports through a
 * reason string that is empty on success, so a good block is checked for an empty reason first and
 * then for its pixels or fields. Refused blocks are checked for the exact wording of the reason
 * and for missing output. Picture decoders differ in their arguments, so the refusal tests reach
 * them by layout name through one common signature. The last tests damage or shorten valid blocks
 * to check bounds.
 */
#include "BlockEncoders.h"
#include "pictures/mAnimFrames.h"
#include "pictures/mArtPicture.h"
#include "pictures/mGumpPicture.h"
#include "pictures/mHueRamps.h"
#include "pictures/mLightPicture.h"
#include "pictures/mMultiRows.h"
#include "pictures/mSkillRows.h"
#include "pictures/mSoundWave.h"
#include "pictures/mTexmapPicture.h"
#include "pictures/mTiledataRows.h"

#include <QtTest>
#include <functional>

using namespace BlockEncoders;

namespace
{

// A game colour as the viewer shows it: each five-bit channel shifted up by
// three, opaque.
QRgb Pixel(quint16 color)
{
    // The masks drop bit 15, so only fifteen bits matter. A full channel of 31 becomes 31 << 3 =
    // 248, not 255: 0x7C00 gives 0xFFF80000. qRgb sets alpha to 255, which is why colour 0 comes
    // out as opaque black here and callers must choose transparency themselves.
    return qRgb(((color >> 10) & 31) << 3, ((color >> 5) & 31) << 3, (color & 31) << 3);
}

// All four channels are zero, alpha included. Whole images are compared below, so a decoder has to
// leave exactly this value in pixels it does not draw, not merely some colour with alpha 0.
constexpr QRgb kTransparent = 0;

QImage Picture(int width, int height, const std::function<QRgb(int x, int y)>& pixelAt)
{
    // QImage equality takes the format into account, so a decoder's image must be Format_ARGB32
    // too. The constructor leaves the pixels uninitialised; the loops below write each one once.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixelAt(x, y));
    return image;
}

// Runs-of-colour pictures: colour 0 shows what lies behind.
QImage ZeroTransparent(const Colors16& colors)
{
    // The lambda holds colors by reference, which is fine because Picture calls it before
    // returning and keeps no copy.
    return Picture(colors.width, colors.height, [&](int x, int y) {
        return colors.At(x, y) == 0 ? kTransparent : Pixel(colors.At(x, y));
    });
}

// Tells whether a pixel of the 44 x 44 land square belongs to the tile. Doubling the coordinates
// puts the centre, 21.5, on the whole number 43. In row 0 the y term is 43, which leaves 1 for x,
// so columns 21 and 22 are in; in row 21 it is 1, so all 44 columns are. The rows hold 2, 4 ...
// 44, 44 ... 4, 2 pixels, 1012 in all, which at two bytes each are the 2024 bytes of a land tile.
bool InLandDiamond(int x, int y)
{
    return qAbs(2 * x - 43) + qAbs(2 * y - 43) <= 44;
}

// The block cut to its first length bytes, in memory of exactly that size,
// so that the sanitizers catch a read one byte past it.
std::vector<char> Cut(const QByteArray& block, qsizetype length)
{
    // length must lie between 0 and block.size(); nothing here checks it. A length of 0 gives an
    // empty vector.
    return std::vector<char>(block.begin(), block.begin() + length);
}

// The view borrows the vector's memory, so the vector has to stay alive and unchanged while a
// decoder reads it. That is why callers keep the cut in a named variable.
QByteArrayView View(const std::vector<char>& bytes)
{
    return QByteArrayView(bytes.data(), qsizetype(bytes.size()));
}

// Builds 256 different colours, so that a wrong palette index shows up as a wrong pixel. The step
// 0x0123 is odd, so no two entries meet within the fifteen bits kept by the mask.
std::array<quint16, 256> AnimPalette()
{
    std::array<quint16, 256> palette;
    for (int i = 0; i < 256; ++i)
        palette[i] = quint16((i * 0x0123 + 0x0401) & 0x7FFF);
    // Replaces the computed 0x0401. No other entry is 0, so opaque black in a decoded frame points
    // to index 0.
    palette[0] = 0; // drawn black, not transparent
    return palette;
}

// A frame with a hole in the middle and its first row left out.
AnimFrame HollowFrame(QPoint center, int width, int height)
{
    // An index of -1 marks a pixel without a run, while 0 to 255 are palette entries. The cast
    // comes before the multiplication so that the product is computed as std::size_t.
    AnimFrame frame{center, width, height, std::vector<int>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // For 20 x 12 the hole covers columns 6 to 14 of rows 4 to 8, which splits those rows
            // into two runs. For 5 x 3 the second condition never holds, since |2y - 3| is at
            // least 1 and height / 2 is 1, so only row 0 is left out.
            const bool hole =
                y == 0 || (qAbs(2 * x - width) < width / 2 && qAbs(2 * y - height) < height / 2);
            frame.indices[std::size_t(y) * width + x] = hole ? -1 : (x * 31 + y * 7) % 256;
        }
    return frame;
}

// Tests the index for being negative, not the colour for being 0: index 0 is a drawn pixel even
// though its palette entry is black.
QImage FramePicture(const AnimFrame& frame, const std::array<quint16, 256>& palette)
{
    return Picture(frame.width, frame.height, [&](int x, int y) {
        return frame.At(x, y) < 0 ? kTransparent : Pixel(palette[frame.At(x, y)]);
    });
}

// Fills eight hues with values that differ from hue to hue, so that a swapped or shifted entry is
// noticed. The colours run on from one hue to the next: hue 1 starts at 32 * 37 = 1184, and the
// last colour is 255 * 37 = 9435.
std::vector<mHueRamps::Hue> EightHues()
{
    std::vector<mHueRamps::Hue> hues(8);
    for (int h = 0; h < 8; ++h) {
        for (int i = 0; i < 32; ++i)
            hues[h].colors[i] = quint16(((h * 32 + i) * 37) & 0x7FFF);
        hues[h].tableStart = quint16(h * 100);
        hues[h].tableEnd = quint16(h * 100 + 31);
        hues[h].name = QStringLiteral("Hue %1").arg(h);
    }
    // Twenty characters leave no room for a terminator, so a decoder has to stop at the end of the
    // field instead of searching on for a NUL.
    hues[7].name = QStringLiteral("Twenty characters!!!"); // fills the field, no NUL
    return hues;
}

// Takes a sound without samples from the encoder and appends the sample bytes by hand, which
// allows an odd number of them. The bytes run 1, 4, 7, 10 and so on and wrap at 256.
QByteArray SoundBlock(int sampleBytes)
{
    QByteArray block = Sound(QStringLiteral("hit.wav"), {});
    for (int i = 0; i < sampleBytes; ++i)
        block += char(i * 3 + 1);
    return block;
}

// What each picture layout reads, behind one signature.
using PictureDecoder = std::function<DecodedPicture(QByteArrayView)>;

// Picks a decoder by layout name. Only light and gump need the extra, which the lambdas capture by
// value so that the result can outlive this call; for the other layouts it is ignored. Any name
// not listed, not just "anim", ends up at the animation decoder, so a misspelt layout in a test
// row is not reported as such.
PictureDecoder DecoderFor(const QString& layout, qint32 extra)
{
    if (layout == QLatin1String("land")) return mArtPicture::DecodeLand;
    if (layout == QLatin1String("static")) return mArtPicture::DecodeStatic;
    if (layout == QLatin1String("texmap")) return mTexmapPicture::Decode;
    if (layout == QLatin1String("light"))
        return [extra](QByteArrayView block) { return mLightPicture::Decode(block, extra); };
    if (layout == QLatin1String("gump"))
        return [extra](QByteArrayView block) { return mGumpPicture::Decode(block, extra); };
    return [](QByteArrayView block) {
        const mAnimFrames::DecodedFrames decoded = mAnimFrames::Decode(block);
        // An animation yields several frames, but the common signature has room for one picture,
        // so the first frame stands for the block. With no frames the image is null, which is what
        // the refusal tests expect beside the reason.
        return DecodedPicture{decoded.frames.empty() ? QImage() : decoded.frames.front().image,
                              decoded.reason};
    };
}

// Overwrites two bytes in place, low byte first. The block must already reach past offset + 1, as
// it is not meant to grow here.
void PutU16(QByteArray& block, int offset, quint16 value)
{
    block[offset] = char(value & 0xFF);
    block[offset + 1] = char(value >> 8);
}

void PutU32(QByteArray& block, int offset, quint32 value)
{
    // The cast keeps the bit pattern, so values above 0x7FFFFFFF such as 0xFFFFFFF0 are stored as
    // they are. Calling data() on the block first detaches it from any QByteArray that shares its
    // bytes.
    le::PutI32(block.data() + offset, qint32(value));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without it. QFETCH looks a column up by its name and type, so both
// have to match the addColumn call. QCOMPARE and QVERIFY leave the slot on failure, which is why
// reasons and sizes are checked before pixels or elements are read.
class DecodersTest : public QObject
{
    Q_OBJECT

  private slots:
    // Colour 0 is black on land and transparent in static art; the diamond's
    // corners sit where the tile touches its neighbours.
    void knownPixels()
    {
        // Every pixel is full red, so anything transparent in the result comes from the diamond
        // alone. Row 0 keeps columns 21 and 22, and rows 21 and 22 reach both edges, while row 20
        // stops one column short of them.
        const Colors16 red{44, 44, std::vector<quint16>(44 * 44, 0x7C00)};
        const DecodedPicture land = mArtPicture::DecodeLand(LandTile(red));
        QCOMPARE(land.reason, QString());
        QCOMPARE(land.image.pixel(21, 0), 0xFFF80000u);
        QCOMPARE(land.image.pixel(22, 0), 0xFFF80000u);
        QCOMPARE(land.image.pixel(20, 0), kTransparent);
        QCOMPARE(land.image.pixel(0, 21), 0xFFF80000u);
        QCOMPARE(land.image.pixel(43, 22), 0xFFF80000u);
        QCOMPARE(land.image.pixel(0, 20), kTransparent);

        const Colors16 black{44, 44, std::vector<quint16>(44 * 44, 0)};
        QCOMPARE(mArtPicture::DecodeLand(LandTile(black)).image.pixel(21, 21), 0xFF000000u);
        // One blue, one empty and one green pixel. Blue in the low five bits and green in the
        // middle five show that the channels are not swapped; 0x03E0 becomes 0x00F800.
        const Colors16 art{3, 1, {0x001F, 0, 0x03E0}};
        const DecodedPicture statics = mArtPicture::DecodeStatic(StaticArt(art));
        QCOMPARE(statics.image.pixel(0, 0), 0xFF0000F8u);
        QCOMPARE(statics.image.pixel(1, 0), kTransparent);
        QCOMPARE(statics.image.pixel(2, 0), 0xFF00F800u);
    }

    void artRoundTrip_data()
    {
        // The rows sit on both sides of the border between land and static art, 0x3FFF and 0x4000.
        // The highest number, 0x13FFF, is 0x4000 + 0xFFFF and no longer fits sixteen bits.
        QTest::addColumn<qint32>("blockNumber");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("stretch");
        QTest::newRow("first land tile") << 0 << 44 << 44 << 3;
        QTest::newRow("last land tile") << 0x3FFF << 44 << 44 << 7;
        QTest::newRow("static, one pixel") << 0x4000 << 1 << 1 << 1;
        QTest::newRow("static, gaps of one pixel") << 0x4001 << 7 << 5 << 1;
        QTest::newRow("static, long runs") << 0x9000 << 300 << 3 << 50;
        QTest::newRow("static, whole rows empty") << 0x13FFF << 9 << 12 << 9;
    }

    void artRoundTrip()
    {
        QFETCH(qint32, blockNumber);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, stretch);
        const Colors16 colors = Pattern(width, height, stretch);
        // The encoder is chosen here, but Decode is given just the number and must come to the
        // same choice itself. A different border in Decode would make it read a land block as
        // static art or the other way round.
        const bool land = blockNumber < 0x4000;
        const DecodedPicture decoded =
            mArtPicture::Decode(land ? LandTile(colors) : StaticArt(colors), blockNumber);
        QCOMPARE(decoded.reason, QString());
        // Land and static art treat colour 0 differently: inside the diamond it is expected as
        // opaque black, in static art as transparent. The pattern is a full 44 x 44 square in both
        // land rows, and its corners outside the diamond are expected to be lost.
        const QImage expected =
            land ? Picture(44, 44,
                           [&](int x, int y) {
                               return InLandDiamond(x, y) ? Pixel(colors.At(x, y)) : kTransparent;
                           })
                 : ZeroTransparent(colors);
        QCOMPARE(decoded.image, expected);
    }

    void gumpRoundTrip_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("stretch");
        QTest::newRow("one pixel") << 1 << 1 << 1;
        QTest::newRow("a run per pixel") << 7 << 5 << 1;
        QTest::newRow("long runs") << 300 << 4 << 100;
        QTest::newRow("whole rows transparent") << 10 << 8 << 10;
        // 4096 is the greatest side accepted; pictureSizes_data has the row for 4097, which is
        // refused.
        QTest::newRow("the largest side") << 4096 << 2 << 1000;
    }

    void gumpRoundTrip()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, stretch);
        const Colors16 colors = Pattern(width, height, stretch);
        // The size goes in through the extra, because the refusal messages for gumps take it from
        // there and not from the block.
        const DecodedPicture decoded = mGumpPicture::Decode(Gump(colors), GumpExtra(width, height));
        QCOMPARE(decoded.reason, QString());
        QCOMPARE(decoded.image, ZeroTransparent(colors));
    }

    // Texmaps draw every colour, black too.
    void texmapRoundTrip_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("64 x 64") << 64;
        QTest::newRow("128 x 128") << 128;
    }

    void texmapRoundTrip()
    {
        QFETCH(int, side);
        const Colors16 colors = Pattern(side, side);
        // No size is passed along: the decoder has to tell it from the byte count. 64 x 64 pixels
        // of two bytes make 8192 bytes, 128 x 128 make 32768.
        const DecodedPicture decoded = mTexmapPicture::Decode(Texmap(colors));
        QCOMPARE(decoded.reason, QString());
        QCOMPARE(decoded.image, Picture(side, side, [&](int x, int y) { return Pixel(colors.At(x, y)); }));
    }

    // Width in the high half of the extra, height in the low half, row
    // after row, as the clients read them: 0 transparent, 1..31 that grey
    // level, bytes above 31 (negative values) with their bits inverted.
    void lightValues_data()
    {
        QTest::addColumn<quint8>("value");
        QTest::addColumn<QRgb>("pixel");
        QTest::newRow("0 is transparent") << quint8(0) << kTransparent;
        QTest::newRow("1 the darkest grey") << quint8(1) << qRgb(8, 8, 8);
        QTest::newRow("31 the brightest") << quint8(31) << qRgb(248, 248, 248);
        QTest::newRow("-1 inverted to 0") << quint8(0xFF) << kTransparent;
        // 0xE1 is 11100001 in binary; inverted it is 00011110, which is 30, and 30 << 3 is 240.
        QTest::newRow("-31 inverted to 30") << quint8(0xE1) << qRgb(240, 240, 240);
        // 0x20 inverted is 0xDF, and its low five bits are 31. This row covers a value above 31
        // that is still positive as a signed byte, so testing for negative values would not be
        // enough.
        QTest::newRow("32 inverted to 31") << quint8(0x20) << qRgb(248, 248, 248);
    }

    void lightValues()
    {
        QFETCH(quint8, value);
        QFETCH(QRgb, pixel);
        // Three wide, one high: the last byte is the value under test.
        const QByteArray block = QByteArray("\x10\x10", 2) + char(value);
        // Width 3 in the high half and height 1 in the low half. Read the other way round the
        // picture would be 1 x 3, which the size check below catches. The first pixel is 0x10,
        // grey level 16, drawn as 16 << 3 = 128.
        const DecodedPicture decoded = mLightPicture::Decode(block, (3 << 16) | 1);
        QCOMPARE(decoded.reason, QString());
        QCOMPARE(decoded.image.size(), QSize(3, 1));
        QCOMPARE(decoded.image.pixel(0, 0), qRgb(128, 128, 128));
        QCOMPARE(decoded.image.pixel(2, 0), pixel);
    }

    // What a row's runs leave of the width is transparent, as the clients
    // draw it.
    void gumpRowShortOfTheWidth()
    {
        // The runs cover two pixels, while the extra declares three columns. The block is
        // therefore well formed but one pixel short, and this must not be refused.
        const DecodedPicture decoded = mGumpPicture::Decode(Gump(Colors16{2, 1, {0x7C00, 0x001F}}), GumpExtra(3, 1));
        QCOMPARE(decoded.reason, QString());
        QCOMPARE(decoded.image.pixel(0, 0), Pixel(0x7C00));
        QCOMPARE(decoded.image.pixel(1, 0), Pixel(0x001F));
        QCOMPARE(decoded.image.pixel(2, 0), kTransparent);
    }

    void animRoundTrip()
    {
        const std::array<quint16, 256> palette = AnimPalette();
        // Four frames with different tasks: a hole inside the picture and a negative centre, odd
        // sides, a frame of no size at all, and a frame made of palette index 0. Centres are
        // compared for the empty frame as well.
        const std::vector<AnimFrame> frames = {HollowFrame({10, -5}, 20, 12), HollowFrame({-3, 40}, 5, 3),
                                               AnimFrame{{3, 4}, 0, 0, {}}, AnimFrame{{0, 0}, 2, 1, {0, 0}}};
        const mAnimFrames::DecodedFrames decoded = mAnimFrames::Decode(Anim(palette, frames));
        QCOMPARE(decoded.reason, QString());
        QCOMPARE(decoded.frames.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            QCOMPARE(decoded.frames[i].center, frames[i].center);
            // A frame without pixels must keep its place in the list with a null image, so that
            // the frames after it do not move up.
            if (frames[i].width == 0)
                QVERIFY(decoded.frames[i].image.isNull());
            else
                QCOMPARE(decoded.frames[i].image, FramePicture(frames[i], palette));
        }
        QCOMPARE(decoded.frames[3].image.pixel(0, 0), 0xFF000000u);
    }

    void huesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("block");
        // Both forms carry the same eight hues but differ in length, 1220 bytes against 708. The
        // decoder is not told which one it gets, and both must give the same result.
        QTest::newRow("verdata form") << HuesVerdataBlock(EightHues());
        QTest::newRow("hues.mul group") << HuesGroup(EightHues());
    }

    void huesRoundTrip()
    {
        QFETCH(QByteArray, block);
        const std::vector<mHueRamps::Hue> hues = EightHues();
        const mHueRamps::DecodedHues decoded = mHueRamps::Decode(block);
        QCOMPARE(decoded.reason, QString());
        QCOMPARE(decoded.hues.size(), hues.size());
        for (std::size_t h = 0; h < hues.size(); ++h) {
            QCOMPARE(decoded.hues[h].name, hues[h].name);
            QCOMPARE(decoded.hues[h].tableStart, hues[h].tableStart);
            QCOMPARE(decoded.hues[h].tableEnd, hues[h].tableEnd);
            QVERIFY(decoded.hues[h].colors == hues[h].colors);
        }
        // One ramp a row, one cell a colour.
        const QImage expected =
            Picture(32 * mHueRamps::kCellWidth, 8 * mHueRamps::kCellHeight, [&](int x, int y) {
                // Integer division maps all pixels of one cell to the same colour: the row of
                // cells picks the hue, the column of cells the colour within it.
                return Pixel(hues[y / mHueRamps::kCellHeight].colors[x / mHueRamps::kCellWidth]);
            });
        QCOMPARE(decoded.image, expected);
    }

    void tiledataRoundTrip()
    {
        std::vector<mTiledataRows::LandTile> land(32);
        std::vector<mTiledataRows::StaticTile> statics(32);
        // The values are picked to expose mix-ups. Flags have the top bit set, so they must stay
        // unsigned, and 0xBEEF does the same for a sixteen-bit field. The byte fields of a tile
        // differ from one another, so two swapped fields fail. The leading 0 is the tile or item
        // number, which the checks below expect to be worked out from the block number.
        for (int i = 0; i < 32; ++i) {
            land[i] = {0, 0x80000001u + quint32(i), quint16(0x1234 + i), QStringLiteral("grass %1").arg(i)};
            statics[i] = {0,
                          0xC0000000u | quint32(i),
                          quint8(i),
                          quint8(i + 1),
                          quint16(0xBEEF),
                          quint8(i + 2),
                          quint8(i + 3),
                          quint16(0x0400 + i),
                          quint8(i + 4),
                          quint8(i + 5),
                          quint8(i + 6),
                          quint8(i + 7),
                          quint8(255 - i),
                          QStringLiteral("wall %1").arg(i)};
        }
        land[31].name = QStringLiteral("Twenty characters!!!");

        const auto landRows = mTiledataRows::DecodeLandGroup(LandGroup(land), 3);
        QCOMPARE(landRows.reason, QString());
        QCOMPARE(landRows.rows.size(), std::size_t(32));
        for (int i = 0; i < 32; ++i) {
            // A group holds 32 tiles, so group 3 starts at tile 96 and ends at 127.
            QCOMPARE(landRows.rows[i].tile, 3 * 32 + i);
            QCOMPARE(landRows.rows[i].flags, land[i].flags);
            QCOMPARE(landRows.rows[i].texture, land[i].texture);
            QCOMPARE(landRows.rows[i].name, land[i].name);
        }

        // 512 groups of 32 are 16384 land tiles, so group 511 is the last land group and 512 the
        // first static one.
        QVERIFY(!mTiledataRows::IsStaticGroup(511));
        QVERIFY(mTiledataRows::IsStaticGroup(512));
        const auto staticRows = mTiledataRows::DecodeStaticGroup(StaticGroup(statics), 514);
        QCOMPARE(staticRows.reason, QString());
        QCOMPARE(staticRows.rows.size(), std::size_t(32));
        for (int i = 0; i < 32; ++i) {
            const mTiledataRows::StaticTile& row = staticRows.rows[i];
            const mTiledataRows::StaticTile& tile = statics[i];
            // Items are counted from the first static group: 514 - 512 = 2, so this group holds
            // items 64 to 95.
            QCOMPARE(row.item, 2 * 32 + i);
            QCOMPARE(row.flags, tile.flags);
            QCOMPARE(row.weight, tile.weight);
            QCOMPARE(row.quality, tile.quality);
            QCOMPARE(row.misc, tile.misc);
            QCOMPARE(row.unknown2, tile.unknown2);
            QCOMPARE(row.quantity, tile.quantity);
            QCOMPARE(row.anim, tile.anim);
            QCOMPARE(row.unknown3, tile.unknown3);
            QCOMPARE(row.hue, tile.hue);
            QCOMPARE(row.unknown4, tile.unknown4);
            QCOMPARE(row.value, tile.value);
            QCOMPARE(row.height, tile.height);
            QCOMPARE(row.name, tile.name);
        }
    }

    void tiledataRefusals_data()
    {
        QTest::addColumn<bool>("staticGroup");
        QTest::addColumn<qint32>("blockNumber");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("reason");
        // A land record is 4 bytes of flags, 2 of texture and 20 of name: 32 * 26 = 832, and 4
        // more make 836. A static record has 37 bytes: 32 * 37 = 1184, and 4 more make 1188. Each
        // row here breaks one rule, either the size or the number, so the expected reason does not
        // depend on which is checked first.
        QTest::newRow("land group of static size")
            << false << 0 << 1188 << QStringLiteral("a land group has 836 bytes; the block has 1188");
        QTest::newRow("static group of land size")
            << true << 1023 << 836 << QStringLiteral("a static group has 1188 bytes; the block has 836");
        QTest::newRow("static number for land")
            << false << 512 << 836 << QStringLiteral("block 512 is no land group (those are 0 to 511)");
        QTest::newRow("land number for static")
            << true << 511 << 1188 << QStringLiteral("block 511 is no static group (those are 512 to 1023)");
        QTest::newRow("past the static part")
            << true << 1024 << 1188
            << QStringLiteral("block 1024 is no static group (those are 512 to 1023)");
    }

    void tiledataRefusals()
    {
        QFETCH(bool, staticGroup);
        QFETCH(qint32, blockNumber);
        QFETCH(int, size);
        QFETCH(QString, reason);
        const QByteArray block(size, '\x11');
        if (staticGroup) {
            const auto decoded = mTiledataRows::DecodeStaticGroup(block, blockNumber);
            QCOMPARE(decoded.reason, reason);
            QVERIFY(decoded.rows.empty());
        } else {
            const auto decoded = mTiledataRows::DecodeLandGroup(block, blockNumber);
            QCOMPARE(decoded.reason, reason);
            QVERIFY(decoded.rows.empty());
        }
    }

    void skills_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("hasButton");
        QTest::addColumn<QString>("name");
        QTest::newRow("with a button")
            << Skill({true, QStringLiteral("Anatomy")}) << true << QStringLiteral("Anatomy");
        QTest::newRow("without") << Skill({false, QStringLiteral("Parrying")}) << false
                                 << QStringLiteral("Parrying");
        // The length is given because the text holds a NUL of its own, at which a plain C string
        // would end. A hex escape takes in every hex digit that follows it, so a name starting
        // with A to F could not be written straight after the flag like this.
        QTest::newRow("any flag but 0") << QByteArray("\x07Hiding\0", 8) << true << QStringLiteral("Hiding");
        // The length of 8 counts the flag and seven letters and leaves out the terminator the
        // compiler adds, so the name ends with the block.
        QTest::newRow("no NUL at the end")
            << QByteArray("\x00Tactics", 8) << false << QStringLiteral("Tactics");
        QTest::newRow("no name") << QByteArray("\x01", 1) << true << QString();
        QTest::newRow("Latin-1 letters")
            << QByteArray("\x01Sch\xE4tzen\0", 10) << true << QStringLiteral("Sch\u00E4tzen");
    }

    void skills()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, hasButton);
        QFETCH(QString, name);
        const auto decoded = mSkillRows::Decode(block);
        QCOMPARE(decoded.reason, QString());
        QCOMPARE(decoded.rows.size(), std::size_t(1));
        QCOMPARE(decoded.rows[0].hasButton, hasButton);
        QCOMPARE(decoded.rows[0].name, name);
    }

    void multis()
    {
        // The values include the ends of the signed sixteen-bit range for x and y, the highest
        // item number and flags with the top bit set, so a wrong width or sign shows up.
        const std::vector<mMultiRows::Component> components = {
            {0x0064, -3, 2, 0, 1}, {0x3FFF, 7, -8, -20, 0}, {0xFFFF, -32768, 32767, 127, 0x80000001u}};
        const auto decoded = mMultiRows::Decode(Multi(components));
        QCOMPARE(decoded.reason, QString());
        QCOMPARE(decoded.rows.size(), components.size());
        for (std::size_t i = 0; i < components.size(); ++i) {
            QCOMPARE(decoded.rows[i].item, components[i].item);
            QCOMPARE(decoded.rows[i].x, components[i].x);
            QCOMPARE(decoded.rows[i].y, components[i].y);
            QCOMPARE(decoded.rows[i].z, components[i].z);
            QCOMPARE(decoded.rows[i].flags, components[i].flags);
        }
        // A multi without components is allowed, unlike an empty skill block, which is refused.
        QVERIFY(mMultiRows::Decode(QByteArray()).rows.empty());
    }

    // Blocks of the table layouts that are no block of theirs.
    void tableRefusals_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("reason");
        QTest::newRow("skill, empty")
            << "skill" << QByteArray() << QStringLiteral("an empty block holds no skill");
        // Two records of 12 bytes are 24, so one byte is left over.
        QTest::newRow("multi, a record cut")
            << "multi" << QByteArray(25, '\0')
            << QStringLiteral("multi components have 12 bytes each; the block has 25, which leaves 1");
        QTest::newRow("hues, empty") << "hues" << QByteArray()
                                     << QStringLiteral(
                                            "a hues group has 1220 bytes (708 in hues.mul); the block has 0");
        // 1219 bytes would be enough for the shorter form of 708, but a length between the two is
        // refused, not read as the shorter one.
        QTest::newRow("hues, a byte short")
            << "hues" << QByteArray(1219, '\0')
            << QStringLiteral("a hues group has 1220 bytes (708 in hues.mul); the block has 1219");
        QTest::newRow("sound, header cut")
            << "sound" << QByteArray(39, 'a')
            << QStringLiteral("the header of a sound needs 40 bytes; the block has 39");
    }

    void tableRefusals()
    {
        QFETCH(QString, layout);
        QFETCH(QByteArray, block);
        QFETCH(QString, reason);
        if (layout == QLatin1String("skill")) {
            QCOMPARE(mSkillRows::Decode(block).reason, reason);
        } else if (layout == QLatin1String("multi")) {
            QCOMPARE(mMultiRows::Decode(block).reason, reason);
        } else if (layout == QLatin1String("hues")) {
            const mHueRamps::DecodedHues decoded = mHueRamps::Decode(block);
            QCOMPARE(decoded.reason, reason);
            QVERIFY(decoded.hues.empty() && decoded.image.isNull());
        } else {
            // Any other layout name lands here and is read as a sound. Both entry points have to
            // refuse the block with the same words, and ToWav must not hand out a partial file.
            QCOMPARE(mSoundWave::Decode(block).reason, reason);
            const mSoundWave::Wave wave = mSoundWave::ToWav(block);
            QCOMPARE(wave.reason, reason);
            QVERIFY(wave.bytes.isEmpty());
        }
    }

    void sound_data()
    {
        QTest::addColumn<int>("sampleBytes");
        QTest::addColumn<qint64>("samples");
        QTest::addColumn<qint64>("milliseconds");
        QTest::newRow("no samples") << 0 << qint64(0) << qint64(0);
        QTest::newRow("one second") << 44100 << qint64(22050) << qint64(1000);
        QTest::newRow("an odd byte is no sample") << 44101 << qint64(22050) << qint64(1000);
        // 11026 bytes are 5513 samples, and 5513 * 1000 / 22050 is 250.02, which comes out as 250
        // whole milliseconds.
        QTest::newRow("a quarter second") << 11026 << qint64(5513) << qint64(250);
    }

    void sound()
    {
        QFETCH(int, sampleBytes);
        QFETCH(qint64, samples);
        QFETCH(qint64, milliseconds);
        const mSoundWave::Sound decoded = mSoundWave::Decode(SoundBlock(sampleBytes));
        QCOMPARE(decoded.reason, QString());
        QCOMPARE(decoded.name, QStringLiteral("hit.wav"));
        QCOMPARE(decoded.samples, samples);
        QCOMPARE(decoded.milliseconds, milliseconds);
    }

    // The RIFF/WAVE file of a sound of three samples and an odd byte, field
    // by field.
    void wavHeader_data()
    {
        // Offsets and field lengths join without a gap from byte 0 to byte 50, so the rows
        // together check the whole file. Numbers are stored low byte first: 22050 is 0x5622 and
        // appears as 22 56. A rate of 22050 at 2 bytes a frame gives the 44100 bytes a second.
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("RIFF") << 0 << QByteArray("RIFF");
        QTest::newRow("RIFF size: 36 + data") << 4 << QByteArray("\x2A\0\0\0", 4);
        QTest::newRow("WAVE") << 8 << QByteArray("WAVE");
        QTest::newRow("fmt chunk") << 12 << QByteArray("fmt ");
        QTest::newRow("fmt size") << 16 << QByteArray("\x10\0\0\0", 4);
        QTest::newRow("PCM") << 20 << QByteArray("\x01\0", 2);
        QTest::newRow("mono") << 22 << QByteArray("\x01\0", 2);
        QTest::newRow("22050 Hz") << 24 << QByteArray("\x22\x56\0\0", 4);
        QTest::newRow("44100 bytes a second") << 28 << QByteArray("\x44\xAC\0\0", 4);
        QTest::newRow("2 bytes a frame") << 32 << QByteArray("\x02\0", 2);
        QTest::newRow("16 bits") << 34 << QByteArray("\x10\0", 2);
        QTest::newRow("data chunk") << 36 << QByteArray("data");
        QTest::newRow("data size: whole samples") << 40 << QByteArray("\x06\0\0\0", 4);
        QTest::newRow("the samples") << 44 << QByteArray("\x01\x04\x07\x0A\x0D\x10", 6);
    }

    void wavHeader()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, field);
        // Seven sample bytes make three samples of two bytes, and the seventh byte, 0x13, must be
        // dropped. The data size is therefore 6, the RIFF size 36 + 6 = 42 or 0x2A, and the file
        // 44 + 6 = 50 bytes.
        const mSoundWave::Wave wave = mSoundWave::ToWav(SoundBlock(7));
        QCOMPARE(wave.reason, QString());
        QCOMPARE(wave.bytes.size(), 50);
        QCOMPARE(wave.bytes.mid(offset, field.size()), field);
    }

    // Sizes of the extra or the header that give no picture, or one too
    // large to allocate for.
    void pictureSizes_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<qint32>("extra");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("reason");
        const QString tooLarge = QStringLiteral("picture is larger than the 4096 x 4096 this viewer draws");
        QTest::newRow("gump, extra 0") << "gump" << 0 << QByteArray(64, '\0')
                                       << QStringLiteral("the extra 0x0: a 0 x 0 picture has no pixels");
        // Both halves of the extra count as unsigned, so -1 means 65535 in each direction and not
        // a negative size.
        QTest::newRow("gump, extra -1")
            << "gump" << -1 << QByteArray(64, '\0')
            << QStringLiteral("the extra 0xFFFFFFFF: a 65535 x 65535 ") + tooLarge;
        QTest::newRow("gump, no width") << "gump" << 5 << QByteArray(64, '\0')
                                        << QStringLiteral("the extra 0x5: a 0 x 5 picture has no pixels");
        // The block itself is a complete gump of that width, so the side of 4097 is the one thing
        // to refuse. In the extra it is 0x1001 in the high half.
        QTest::newRow("gump, one column too wide")
            << "gump" << GumpExtra(4097, 1) << Gump(Pattern(4097, 1))
            << QStringLiteral("the extra 0x10010001: a 4097 x 1 ") + tooLarge;
        // Each row takes 4 bytes in the table, 3000 * 4 = 12000, and the block is one byte short
        // of that.
        QTest::newRow("gump, row table longer than the block")
            << "gump" << GumpExtra(2, 3000) << QByteArray(11999, '\0')
            << QStringLiteral("a row table of 3000 rows needs 12000 bytes; the block has 11999");
        QTest::newRow("light, extra 0") << "light" << 0 << QByteArray(4, '\0')
                                        << QStringLiteral("the extra 0x0: a 0 x 0 picture has no pixels");
        QTest::newRow("light, extra -1")
            << "light" << -1 << QByteArray(4, '\0')
            << QStringLiteral("the extra 0xFFFFFFFF: a 65535 x 65535 ") + tooLarge;
        QTest::newRow("light, fewer bytes than pixels")
            << "light" << ((3 << 16) | 3) << QByteArray(8, '\0')
            << QStringLiteral("a 3 x 3 light needs 9 bytes; the block has 8");
        QTest::newRow("static art, no width") << "static" << 0 << StaticArt(Colors16{0, 5, {}})
                                              << QStringLiteral("a 0 x 5 picture has no pixels");
        QTest::newRow("static art, too high")
            << "static" << 0 << StaticArt(Colors16{1, 5000, std::vector<quint16>(5000, 1)})
            << QStringLiteral("a 1 x 5000 ") + tooLarge;
        // The table starts at byte 8 and has 2 bytes a row, so four rows end at 16. Cutting to 15
        // splits the last entry.
        QTest::newRow("static art, table cut")
            << "static" << 0 << StaticArt(Pattern(2, 4)).left(15)
            << QStringLiteral("a row table of 4 rows needs 16 bytes; the block has 15");
        QTest::newRow("texmap, neither size")
            << "texmap" << 0 << QByteArray(8190, '\0')
            << QStringLiteral("a texmap has 8192 or 32768 bytes; the block has 8190");
        QTest::newRow("land, cut") << "land" << 0 << QByteArray(2023, '\0')
                                   << QStringLiteral("a land tile needs 2024 bytes; the block has 2023");
    }

    void pictureSizes()
    {
        QFETCH(QString, layout);
        QFETCH(qint32, extra);
        QFETCH(QByteArray, block);
        QFETCH(QString, reason);
        // The block converts to a view for the call and stays alive in the fetched variable.
        const DecodedPicture decoded = DecoderFor(layout, extra)(block);
        QCOMPARE(decoded.reason, reason);
        QVERIFY(decoded.image.isNull());
    }

    // Blocks whose runs or tables point where they must not.
    void hostileBlocks_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<qint32>("extra");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("reason");

        QByteArray wideRun = StaticArt(Colors16{2, 1, {1, 1}});
        PutU16(wideRun, 10, 1); // x offset 1 before a run of 2
        QTest::newRow("static art, run past the width")
            << "static" << 0 << wideRun << QStringLiteral("row 0 draws past the width of 2");
        QByteArray farRow = StaticArt(Colors16{2, 2, {1, 1, 1, 1}});
        // With two rows the table takes bytes 8 to 11, so this changes the entry of row 1 and
        // leaves row 0 readable.
        PutU16(farRow, 10, 0x7FFF);
        QTest::newRow("static art, row past the end")
            << "static" << 0 << farRow << QStringLiteral("row 1 runs past the end of the block");

        const Colors16 square = Pattern(4, 4, 1);
        QByteArray backwards = Gump(square);
        // Table entries count in units of four bytes, so 4 means byte 16, right behind the table
        // of four rows. A row ends where the next begins, which is why moving row 2 is reported
        // for row 1.
        PutU32(backwards, 8, 4); // row 2 starts where row 0 does
        QTest::newRow("gump, rows out of order")
            << "gump" << GumpExtra(4, 4) << backwards << QStringLiteral("row 1 ends before it begins");
        QByteArray farGump = Gump(square);
        // Entry 1 is also the end of row 0, so row 0 is the one named. In bytes the offset is
        // 0x40000000 * 4 = 2^32, which would wrap to 0 in 32-bit arithmetic and look like a place
        // inside the block.
        PutU32(farGump, 4, 0x40000000);
        QTest::newRow("gump, row past the end")
            << "gump" << GumpExtra(4, 4) << farGump << QStringLiteral("row 0 runs past the end of the block");
        QByteArray longCount = Gump(Colors16{2, 1, {1, 2}});
        // Byte 6 is the count of the first run, behind the table of 4 bytes and the colour of 2.
        // Raised to 2, it gives three pixels with the second run, one more than the width.
        PutU16(longCount, 6, 2);
        QTest::newRow("gump, run past the width")
            << "gump" << GumpExtra(2, 1) << longCount << QStringLiteral("row 0 draws past the width of 2");

        const std::array<quint16, 256> palette = AnimPalette();
        const AnimFrame frame = HollowFrame({2, 1}, 6, 4);
        QByteArray outside = Anim(palette, {frame});
        // The palette takes 512 bytes, the frame count 4 and the single table entry 4, so the
        // frame starts at 520 and its first run follows a head of 8 bytes. Run positions are
        // relative to the centre: with its x at 2, an offset of -3 means column -1.
        PutU32(outside, 520 + 8, AnimRunHeader(-3, -1, 2)); // the first run, one column left of the picture
        QTest::newRow("anim, run left of the picture")
            << "anim" << 0 << outside << QStringLiteral("frame 0 has a run outside its 6 x 4 picture");
        // An x offset of -2 is column 0, so the run now fits sideways and must be refused for its
        // row. Writing to the block again does not touch the row added above, which holds its own
        // value.
        PutU32(outside, 520 + 8, AnimRunHeader(-2, 0, 2));
        QTest::newRow("anim, run below the picture")
            << "anim" << 0 << outside << QStringLiteral("frame 0 has a run outside its 6 x 4 picture");
        QByteArray tooMany = Anim(palette, {frame});
        PutU32(tooMany, 512, 257);
        QTest::newRow("anim, too many frames")
            << "anim" << 0 << tooMany
            << QStringLiteral("the block claims 257 frames; an animation has at most 256");
        QByteArray farFrame = Anim(palette, {frame});
        // Frame offsets count from byte 512. Added to that in 32 bits, 0xFFFFFFF0 would wrap to
        // 496, a place inside the palette, so the check has to hold for the full sum.
        PutU32(farFrame, 516, 0xFFFFFFF0);
        QTest::newRow("anim, frame past the end")
            << "anim" << 0 << farFrame << QStringLiteral("frame 0 lies past the end of the block");
        QTest::newRow("anim, no frames")
            << "anim" << 0 << Anim(palette, {}) << QStringLiteral("the block holds no frames");
        // Frames that all point at one 4096 x 2048 head: refused before any
        // picture is allocated.
        QByteArray shared = Anim(palette, {frame, frame, frame});
        // 16 is the distance from byte 512 to the first head: 4 bytes of count and three entries
        // of 4. Width and height lie 4 and 6 bytes into that head. 4096 * 2048 is 8388608 pixels,
        // so two frames reach the limit of 16777216 exactly and the third passes it, although each
        // frame alone would be small enough.
        for (int n = 0; n < 3; ++n)
            PutU32(shared, 516 + 4 * n, 16);
        PutU16(shared, 512 + 16 + 4, 4096);
        PutU16(shared, 512 + 16 + 6, 2048);
        QTest::newRow("anim, frames larger than one picture together")
            << "anim" << 0 << shared << QStringLiteral("the frames claim more than 16777216 pixels together");
    }

    void hostileBlocks()
    {
        QFETCH(QString, layout);
        QFETCH(qint32, extra);
        QFETCH(QByteArray, block);
        QFETCH(QString, reason);
        // Even the uncut block is copied, so that reading one byte past its end leaves the
        // allocation, which a sanitizer build reports.
        const std::vector<char> exact = Cut(block, block.size());
        const DecodedPicture decoded = DecoderFor(layout, extra)(View(exact));
        QCOMPARE(decoded.reason, reason);
        QVERIFY(decoded.image.isNull());
    }

    // Every cut of a small block of each run layout: never a read past the
    // cut, never a crash, always a reason and no picture; only a gump cut
    // inside its last row is drawn, that row short of the width, as the
    // clients draw it.
    void everyCutGivesAReason_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<qint32>("extra");
        QTest::addColumn<QByteArray>("block");
        // The shortest cut that should still give a picture. Where it equals the block's size, no
        // cut should, because the loop stops one byte before the full length.
        QTest::addColumn<qsizetype>("drawnFrom");
        const QByteArray tile = LandTile(Pattern(44, 44));
        const QByteArray art = StaticArt(Pattern(9, 6, 2));
        const QByteArray gump = Gump(Pattern(9, 6, 2));
        const QByteArray anim = Anim(AnimPalette(), {HollowFrame({4, -2}, 8, 6), HollowFrame({0, 0}, 3, 5)});
        QTest::newRow("land tile") << "land" << 0 << tile << tile.size();
        QTest::newRow("static art") << "static" << 0 << art << art.size();
        // The table of six rows has its last entry at byte 20, and times four it is the byte where
        // the last row begins. A cut exactly there still counts as drawn, with that row left
        // empty.
        QTest::newRow("gump") << "gump" << GumpExtra(9, 6) << gump << qsizetype(4 * le::GetU32(gump.data() + 20));
        QTest::newRow("anim") << "anim" << 0 << anim << anim.size();
    }

    void everyCutGivesAReason()
    {
        QFETCH(QString, layout);
        QFETCH(qint32, extra);
        QFETCH(QByteArray, block);
        QFETCH(qsizetype, drawnFrom);
        const PictureDecoder decode = DecoderFor(layout, extra);
        // The whole block has to decode first; otherwise a refusal of its cuts would prove
        // nothing.
        QCOMPARE(decode(block).reason, QString());
        for (qsizetype length = 0; length < block.size(); ++length) {
            const std::vector<char> cut = Cut(block, length);
            const DecodedPicture decoded = decode(View(cut));
            const bool drawn = decoded.reason.isEmpty() && !decoded.image.isNull();
            // Checks both directions: a picture from too short a cut fails, and so does a missing
            // picture from drawnFrom on. QFAIL leaves the slot, so the message names the shortest
            // cut that went wrong.
            if (drawn != (length >= drawnFrom))
                QFAIL(qPrintable(QStringLiteral("a cut to %1 bytes was %2drawn").arg(length).arg(drawn ? "" : "not ")));
        }
    }
};

// The guiless main creates a QCoreApplication, which is enough since QImage works without a window
// system. The moc include below is needed because a class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(DecodersTest)
#include "test_decoders.moc"
