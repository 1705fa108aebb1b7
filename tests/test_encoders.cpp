// The encoders that make blocks from pictures and sounds, checked through
// the decoders the previews use: what comes back is the picture at five
// bits a channel.
#include "BlockEncoders.h"
#include "core/FileTypes.h"
#include "pictures/mArtPicture.h"
#include "pictures/mBlockImport.h"
#include "pictures/mGumpPicture.h"
#include "pictures/mLightPicture.h"
#include "pictures/mSoundWave.h"
#include "pictures/mTexmapPicture.h"
#include "support/LittleEndian.h"

#include <QtTest>
#include <functional>

namespace
{

using Encoder = std::function<EncodedBlock(const QImage&)>;
using Decoder = std::function<DecodedPicture(QByteArrayView, qint32 extra)>;

// Pairs an encoder with the decoder that must undo it. The two flags say what the encoder may
// drop, and Expected reads them to work out the picture that should come back.
struct Layout {
    Encoder encode;
    Decoder decode;
    bool transparency; // colour 0 shows what lies behind
    bool landDiamond;  // only the 44 x 44 diamond is kept
};

// A name that matches none of the comparisons gets the light layout, so a misspelt name in a data
// row would quietly test lights.
Layout LayoutNamed(const QString& name)
{
    // Fits decoders that take only a block to the two-argument Decoder type by dropping the extra.
    // The gump and light decoders take the extra themselves and need no wrapping.
    const auto ignoringExtra = [](DecodedPicture (*decode)(QByteArrayView)) {
        return [decode](QByteArrayView block, qint32) { return decode(block); };
    };
    if (name == QLatin1String("land"))
        return {mArtPicture::EncodeLand, ignoringExtra(mArtPicture::DecodeLand), false, true};
    if (name == QLatin1String("static"))
        return {mArtPicture::EncodeStatic, ignoringExtra(mArtPicture::DecodeStatic), true, false};
    if (name == QLatin1String("texmap"))
        return {mTexmapPicture::Encode, ignoringExtra(mTexmapPicture::Decode), false, false};
    if (name == QLatin1String("gump")) return {mGumpPicture::Encode, mGumpPicture::Decode, true, false};
    return {mLightPicture::Encode, mLightPicture::Decode, true, false};
}

// The centre of the tile lies between pixels, at 21.5, so both distances are doubled to stay in
// whole numbers. In row 0 the y part is 43, which leaves 1 for x: columns 21 and 22. In row 21 it
// is 1, which leaves 43: all 44 columns.
bool InLandDiamond(int x, int y)
{
    return qAbs(2 * x - 43) + qAbs(2 * y - 43) <= 44;
}

// Colours with their low bits set, black, stretches of one colour, and
// pixels fully, half and barely transparent; for lights, greys.
QImage Authored(int width, int height, bool grey)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Stretches are three pixels wide and each row starts 7 further on, modulo 9. Row 0
            // begins with stretch 0 and row 1 with stretch 7, so rows differ and a row mix-up
            // shows. A 1 x 1 picture holds stretch 0 only, an opaque black pixel.
            const int stretch = (x / 3 + y * 7) % 9;
            const int level = (stretch * 29 + y) % 256;
            // The greys get their low three bits set, the very bits Quantised clears, so an
            // unrounded level cannot pass. In the colours, stretch * 61 can exceed 255; qRgb keeps
            // the low eight bits, so stretch 5 gives 305 | 5 = 309, stored as 53.
            QRgb pixel = grey ? qRgb(level | 7, level | 7, level | 7)
                              : qRgb((stretch * 61) | 5, (y * 37) % 256, (x * 13) % 256);
            // Opaque black must not be confused with colour 0, which shows what lies behind:
            // Expected keeps it opaque for every layout but lights. Of the alphas set next, 0 and
            // 100 fall below the 128 Expected tests for and 160 lies above it.
            if (stretch == 0) pixel = qRgba(0, 0, 0, 255);
            // QImage keeps the colour of a pixel whatever its alpha.
            for (const auto& [at, alpha] : {std::pair{4, 0}, {5, 100}, {6, 160}})
                if (stretch == at) pixel = (pixel & 0xFFFFFF) | QRgb(alpha) << 24;
            picture.setPixel(x, y, pixel);
        }
    return picture;
}

// Clears the low three bits of each channel, so 61 becomes 56 and 255 becomes 248. qRgb also sets
// alpha to 255, which is why a half transparent pixel that is kept comes out fully opaque.
QRgb Quantised(QRgb pixel)
{
    return qRgb(qRed(pixel) & 0xF8, qGreen(pixel) & 0xF8, qBlue(pixel) & 0xF8);
}

// The picture as the layout keeps it: five bits a channel; transparent
// where the layout has transparency and the pixel is less than half
// opaque, else opaque; outside a land tile's diamond transparent. A light
// keeps one grey level, 0 transparent.
QImage Expected(const QImage& picture, const Layout& layout, bool light)
{
    // QImage comparison looks at the format too, so this has to be the format the decoders return.
    // The memory starts uninitialised; the loops below set each pixel.
    QImage expected(picture.size(), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            QRgb kept = Quantised(pixel);
            // The alpha is taken from the source pixel because Quantised has already made kept
            // opaque. Layouts without transparency ignore it: a texmap pixel of alpha 0 is
            // expected back in its own colour.
            if (layout.transparency && qAlpha(pixel) < 128) kept = 0;
            if (layout.landDiamond && !InLandDiamond(x, y)) kept = 0;
            // Runs after rounding, so a grey below 8 would count as level 0 as well. The mask
            // leaves alpha out, otherwise opaque black would not match.
            if (light && (kept & 0xFFFFFF) == 0) kept = 0;
            expected.setPixel(x, y, kept);
        }
    return expected;
}

// Builds the file by hand so that it can hold formats the game does not play. Nothing checks
// samples against bits, and no pad byte follows the data chunk, so callers must pass an even
// number of bytes.
QByteArray Wav(quint16 format, quint16 channels, quint32 rate, quint16 bits, const QByteArray& samples,
               bool withData = true)
{
    QByteArray fmt;
    le::AppendU16(fmt, format);
    le::AppendU16(fmt, channels);
    le::AppendI32(fmt, qint32(rate));
    // Bytes per second, then bytes per frame below: 22050 Hz mono at 16 bits gives 44100 and 2.
    le::AppendI32(fmt, qint32(rate * channels * bits / 8));
    le::AppendU16(fmt, quint16(channels * bits / 8));
    le::AppendU16(fmt, bits);
    QByteArray chunks = "fmt ";
    // The fields above add up to 16 bytes, the size of a plain PCM fmt chunk.
    le::AppendI32(chunks, qint32(fmt.size()));
    chunks += fmt;
    // A chunk players skip, of odd size and so padded.
    chunks += QByteArray("LIST\x03\0\0\0abc\0", 12);
    if (withData) {
        chunks += "data";
        le::AppendI32(chunks, qint32(samples.size()));
        chunks += samples;
    }
    QByteArray wav = "RIFF";
    // The RIFF size counts the WAVE tag and the chunks but not its own eight bytes. Six bytes of
    // samples give chunks of 24 + 12 + 14 = 50, a size of 54 and a file of 62 bytes.
    le::AppendI32(wav, qint32(4 + chunks.size()));
    return wav + "WAVE" + chunks;
}

// The head of a PNG file up to its first chunk after the header: enough to
// tell what the file claims; the CRCs are left zero.
QByteArray PngHead(int bitDepth, int colorType, const QByteArray& chunk)
{
    QByteArray header;
    // Width 30 and height 16 as four-byte big-endian numbers, as PNG stores them.
    for (int value : {30, 16})
        header += QByteArray(3, '\0') + char(value);
    header += char(bitDepth);
    header += char(colorType);
    header += QByteArray(3, '\0');
    // The lengths are given because these literals contain zero bytes, at which a plain conversion
    // would stop. The header's 0x0D is 4 + 4 + 1 + 1 + 3 = 13 bytes; the next chunk claims 6 and
    // gets six zeros.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("\0\0\0\x0DIHDR", 8) + header +
           QByteArray(4, '\0') + QByteArray("\0\0\0\x06", 4) + chunk + QByteArray(6, '\0') +
           QByteArray(4, '\0');
}

} // namespace

// QtTest runs each test once per row of the slot with the same name plus _data. QFETCH finds
// values by column name and type, so both must agree between the two slots.
class EncodersTest : public QObject
{
    Q_OBJECT

  private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qint32>("extra"); // -1: the encoder brings none
        QTest::newRow("land tile") << "land" << 44 << 44 << -1;
        QTest::newRow("static art") << "static" << 37 << 21 << -1;
        QTest::newRow("static art, one pixel") << "static" << 1 << 1 << -1;
        QTest::newRow("static art, widest the clients draw") << "static" << 1023 << 3 << -1;
        QTest::newRow("texmap 64") << "texmap" << 64 << 64 << -1;
        QTest::newRow("texmap 128") << "texmap" << 128 << 128 << -1;
        // The extra packs the width into the high 16 bits and the height into the low ones.
        QTest::newRow("gump") << "gump" << 50 << 7 << qint32((50 << 16) | 7);
        QTest::newRow("gump, runs longer than 65535") << "gump" << 4096 << 20 << qint32((4096 << 16) | 20);
        QTest::newRow("light") << "light" << 33 << 12 << qint32((33 << 16) | 12);
    }

    void roundTrip()
    {
        QFETCH(QString, layout);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qint32, extra);
        const Layout kind = LayoutNamed(layout);
        const bool light = layout == QLatin1String("light");
        QImage picture = Authored(width, height, light);
        // One opaque colour replaces the stripes over all 4096 x 20 = 81920 pixels.
        if (layout == QLatin1String("gump") && width == 4096) picture.fill(qRgb(40, 80, 120));
        const EncodedBlock block = kind.encode(picture);
        // A failed QCOMPARE leaves the test, so a refusal is reported with its reason before the
        // decoder sees the block.
        QCOMPARE(block.reason, QString());
        // A missing extra counts as -1 here, matching the rows, but is passed to the decoder as 0.
        QCOMPARE(block.extra.value_or(-1), extra);
        const DecodedPicture decoded = kind.decode(block.bytes, block.extra.value_or(0));
        QCOMPARE(decoded.reason, QString());
        QCOMPARE(decoded.image, Expected(picture, kind, light));
    }

    // Runs as few as the picture allows: a gump row of one colour is one
    // run, static art writes no run for a gap.
    void fewestRuns()
    {
        QImage flat(300, 2, QImage::Format_ARGB32);
        flat.fill(qRgb(8, 16, 24));
        // Each of the two rows takes 4 bytes in the row table and 4 for its single run, 16 in all;
        // one needless split would add 4.
        QCOMPARE(mGumpPicture::Encode(flat).bytes.size(), 2 * 4 + 2 * 4);
        QImage gap(5, 1, QImage::Format_ARGB32);
        // Zero clears alpha too, so the three pixels between the coloured ends are a gap.
        gap.fill(0);
        gap.setPixel(0, 0, qRgb(255, 0, 0));
        gap.setPixel(4, 0, qRgb(0, 255, 0));
        // head 8, table 2, two runs of 4 + 2, the row's end 4
        QCOMPARE(mArtPicture::EncodeStatic(gap).bytes.size(), 8 + 2 + 2 * 6 + 4);
    }

    void refusals_data()
    {
        // The pictures are never filled, as their size alone must cause the refusal. Several lie
        // one step past a limit: 45 high, 1024 wide, 4097 wide.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("reason");
        QTest::newRow("land tile of another size")
            << "land" << QImage(44, 45, QImage::Format_ARGB32)
            << QStringLiteral("a land tile is a 44 x 44 picture; this one is 44 x 45");
        QTest::newRow("static art too wide")
            << "static" << QImage(1024, 1, QImage::Format_ARGB32)
            << QStringLiteral("the clients draw static art narrower than 1024 and up to 2560 pixels high; "
                              "this picture is 1024 x 1");
        QTest::newRow("texmap not square")
            << "texmap" << QImage(64, 128, QImage::Format_ARGB32)
            << QStringLiteral("a texmap is a 64 x 64 or 128 x 128 picture; this one is 64 x 128");
        QTest::newRow("gump larger than the viewer draws")
            << "gump" << QImage(4097, 1, QImage::Format_ARGB32)
            << QStringLiteral("a 4097 x 1 picture is larger than the 4096 x 4096 this kind holds");
        QTest::newRow("light without pixels")
            << "light" << QImage() << QStringLiteral("the picture has no pixels");
    }

    void refusals()
    {
        QFETCH(QString, layout);
        QFETCH(QImage, picture);
        QFETCH(QString, reason);
        const EncodedBlock block = LayoutNamed(layout).encode(picture);
        QCOMPARE(block.reason, reason);
        QVERIFY(block.bytes.isEmpty());
    }

    // A 16-bit RGB PNG with a transparent colour, which Qt 6.4 reads into
    // scrambled pixels, is refused before it is read.
    void scrambledPngsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        // The rows expecting this reason each change one trait of the refused file: the chunk, the
        // bit depth or the colour type. They pass the check and then fail in Qt's reader, since
        // the head has no pixel data.
        const QString noPicture = QStringLiteral("the file is no picture Qt reads");
        QTest::newRow("16-bit RGB, transparent colour")
            << PngHead(16, 2, "tRNS")
            << QStringLiteral(
                   "a 16-bit PNG with a transparent colour is not read correctly here; save it with 8 "
                   "bits a channel or with an alpha channel");
        QTest::newRow("16-bit RGB without one") << PngHead(16, 2, "gAMA") << noPicture;
        QTest::newRow("8-bit RGB, transparent colour") << PngHead(8, 2, "tRNS") << noPicture;
        QTest::newRow("16-bit RGBA") << PngHead(16, 6, "tRNS") << noPicture;
    }

    void scrambledPngsAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        QCOMPARE(mBlockImport::Encode(FileId::Gumps, 0, file, "a.png", mBlockImport::Format::Png).reason,
                 reason);
    }

    // A sound written as WAV comes back as the same block, its name from
    // the file's.
    void soundFromWav()
    {
        // The little-endian bytes of 1, 0x7FFF and -0x8000, the samples given to Sound below, so
        // both ends of the 16-bit range are covered.
        const QByteArray samples("\x01\x00\xFF\x7F\x00\x80", 6);
        const QByteArray block = BlockEncoders::Sound(QStringLiteral("bell.wav"), {1, 0x7FFF, -0x8000});
        const EncodedBlock fromExport = mSoundWave::FromWav(mSoundWave::ToWav(block).bytes, "bell.wav");
        QCOMPARE(fromExport.reason, QString());
        // The name fills the first 20 bytes and the samples start at byte 40.
        QCOMPARE(fromExport.bytes.left(20), block.left(20));
        QCOMPARE(fromExport.bytes.mid(40), samples);
        const EncodedBlock withOtherChunks =
            mSoundWave::FromWav(Wav(1, 1, 22050, 16, samples), "a name longer than twenty bytes.wav");
        QCOMPARE(withOtherChunks.reason, QString());
        // The name is cut to exactly 20 characters with no closing zero; 20 zero bytes complete
        // the 40-byte head.
        QCOMPARE(withOtherChunks.bytes, QByteArray("a name longer than t") + QByteArray(20, '\0') + samples);
        QVERIFY(!withOtherChunks.extra);
    }

    void wavRefusals_data()
    {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<QString>("reason");
        // Eight bytes make whole frames in each format below, so the format is what gets refused,
        // not a broken sample.
        const QByteArray samples(8, '\x11');
        const QString cannot = QStringLiteral("the WAV file cannot be a sound: it is ");
        const QString plays = QStringLiteral("; the game plays 16-bit mono PCM at 22050 Hz");
        QTest::newRow("stereo") << Wav(1, 2, 22050, 16, samples)
                                << cannot + QStringLiteral("PCM 16-bit 2 channels at 22050 Hz") + plays;
        QTest::newRow("44100 Hz") << Wav(1, 1, 44100, 16, samples)
                                  << cannot + QStringLiteral("PCM 16-bit mono at 44100 Hz") + plays;
        QTest::newRow("8 bits") << Wav(1, 1, 22050, 8, samples)
                                << cannot + QStringLiteral("PCM 8-bit mono at 22050 Hz") + plays;
        QTest::newRow("floating point")
            << Wav(3, 1, 22050, 32, samples)
            << cannot + QStringLiteral("floating-point 32-bit mono at 22050 Hz") + plays;
        QTest::newRow("no data chunk")
            << Wav(1, 1, 22050, 16, samples, false) << QStringLiteral("the WAV file has no data chunk");
        QTest::newRow("no RIFF head") << QByteArray("RIFX\0\0\0\0WAVE", 12)
                                      << QStringLiteral("the file is no WAV file (no RIFF/WAVE head)");
        // Thirty bytes hold the 12 of the RIFF head, the 8 of the chunk's head and only 10 of the
        // 16 that fmt claims.
        QTest::newRow("fmt cut short")
            << Wav(1, 1, 22050, 16, samples).left(30)
            << QStringLiteral("the WAV file cannot be a sound: its fmt chunk is cut short");
    }

    void wavRefusals()
    {
        QFETCH(QByteArray, wav);
        QFETCH(QString, reason);
        const EncodedBlock block = mSoundWave::FromWav(wav, QStringLiteral("x.wav"));
        QCOMPARE(block.reason, reason);
        QVERIFY(block.bytes.isEmpty());
    }
};

// Starts without a GUI application, which QImage does not need. The moc include has to follow
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(EncodersTest)
#include "test_encoders.moc"
