// The one dispatch from a block of a kind to what the viewer shows, and the
// export of blocks as PNG and WAV files through it.
#include "BlockEncoders.h"
#include "TestSupport.h"
#include "pictures/mArtPicture.h"
#include "pictures/mBlockExport.h"
#include "pictures/mBlockPreview.h"
#include "pictures/mGumpPicture.h"
#include "pictures/mLightPicture.h"
#include "pictures/mSoundWave.h"
#include "pictures/mTexmapPicture.h"

#include <QDir>
#include <QImage>
#include <QtTest>

using namespace BlockEncoders;
using mBlockPreview::Preview;

namespace
{

// The number h * 32 + i runs from 0 to 255 over the eight hues. Times 41 it stays at or below
// 10455, so the mask cuts nothing and all 256 colours differ.
std::vector<mHueRamps::Hue> EightHues()
{
    std::vector<mHueRamps::Hue> hues(8);
    for (int h = 0; h < 8; ++h) {
        for (int i = 0; i < 32; ++i)
            hues[h].colors[i] = quint16((h * 32 + i) * 41 & 0x7FFF);
        hues[h].tableStart = quint16(h);
        hues[h].tableEnd = quint16(h + 31);
        hues[h].name = QStringLiteral("Hue %1").arg(h);
    }
    return hues;
}

// Values grow with the tile number so that a row read from the wrong place shows. Tile 0 has 0x10
// in its third field, which the table shows as "10".
std::vector<mTiledataRows::LandTile> LandTiles()
{
    std::vector<mTiledataRows::LandTile> tiles(32);
    for (int i = 0; i < 32; ++i)
        tiles[i] = {0, quint32(0x100 * i), quint16(i + 0x10), QStringLiteral("land %1").arg(i)};
    return tiles;
}

std::vector<mTiledataRows::StaticTile> StaticTiles()
{
    std::vector<mTiledataRows::StaticTile> tiles(32);
    for (int i = 0; i < 32; ++i) {
        // Fields not set below stay zero, and the expected row of the table counts on that for its
        // trailing "0" cells.
        tiles[i] = {};
        tiles[i].flags = 0x40;
        tiles[i].weight = 255;
        tiles[i].height = quint8(i);
        tiles[i].name = QStringLiteral("item %1").arg(i);
    }
    return tiles;
}

// A frame of width x height, every pixel palette index 1.
AnimFrame FullFrame(QPoint center, int width, int height)
{
    // The width is widened before the product is taken. A frame of 0 x 0 gives an empty list,
    // which the test of frames without pixels uses.
    return {center, width, height, std::vector<int>(std::size_t(width) * height, 1)};
}

// A frame of no runs: all of it transparent.
AnimFrame BlankFrame(QPoint center, int width, int height)
{
    return {center, width, height, std::vector<int>(std::size_t(width) * height, -1)};
}

// Every entry but the first after 0 stays 0. Entry 1 decodes to qRgb(248, 0, 0), the red that the
// pixel checks look for.
std::array<quint16, 256> Palette()
{
    std::array<quint16, 256> palette{};
    palette[1] = 0x7C00; // red
    return palette;
}

Colors16 Picture16(int width, int height)
{
    return Pattern(width, height);
}

// The kinds' one block each, as the tests store and export them.
QByteArray GoodLandTile()
{
    return LandTile(Picture16(44, 44));
}

// The samples climb by 300 and wrap around in 16 bits: sample 175 is 32500, and sample 176 would
// be 32800 and becomes -32736. Both signs and large values are thus covered.
QByteArray SoundOf(int samples)
{
    std::vector<qint16> values(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        values[size_t(i)] = qint16(i * 300 - 20000);
    return Sound(QStringLiteral("door.wav"), values);
}

QString Cell(const Preview& preview, int row, int column)
{
    return preview.table.cell(row, column);
}

// An empty array is stored with the length -1, not 0. OfBlock answers such a block with "the block
// has no data".
void Store(Patch& patch, int fileId, qint32 block, qint32 extra, const QByteArray& data)
{
    patch.StoreBlock(fileId, block, extra, data.constData(), data.isEmpty() ? -1 : qint32(data.size()));
}

} // namespace

class PreviewTest : public QObject
{
    Q_OBJECT

  private slots:
    // Each kind once: what the viewer gets is what the kind's decoder
    // drew or read.
    void everyKindThroughTheDispatch_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("firstRow");
        QTest::addColumn<bool>("sound");
        const Colors16 gump = Picture16(30, 20);
        // For kind 4 the block number chooses the decoder: 0x12 is read as a land tile and 0x4000,
        // in the next row, as static art.
        QTest::newRow("land tile") << 4 << 0x12 << 0 << GoodLandTile() << 1 << QSize(44, 44) << QStringList()
                                   << false;
        QTest::newRow("static art") << 4 << 0x4000 << 0 << StaticArt(Picture16(9, 7)) << 1 << QSize(9, 7)
                                    << QStringList() << false;
        // A gump's bytes do not tell its size. Decode takes it from the extra value, so bytes and
        // extra have to be made from the same width and height.
        QTest::newRow("gump") << 12 << 1 << GumpExtra(30, 20) << Gump(gump) << 1 << QSize(30, 20)
                              << QStringList() << false;
        QTest::newRow("texmap") << 10 << 3 << 0 << Texmap(Picture16(64, 64)) << 1 << QSize(64, 64)
                                << QStringList() << false;
        // The extra value packs the width into the high 16 bits and the height into the low ones:
        // 3 << 16 | 5 is 3 x 5, which matches the 15 values. The brackets are needed because <<
        // also adds the next column here.
        QTest::newRow("light") << 128 << 2 << (3 << 16 | 5) << Light(std::vector<qint8>(15, 31)) << 1
                               << QSize(3, 5) << QStringList() << false;
        // Both pictures have the size of the canvas that holds all frames. Around the standing
        // spot the first frame covers x -2..1 and y 0..4, the second x -1..0 and y 0..2, so the
        // second adds nothing and both come out as 4 x 5.
        QTest::newRow("anim") << 6 << 7 << 0
                              << Anim(Palette(), {FullFrame({2, -5}, 4, 5), FullFrame({1, -3}, 2, 3)}) << 2
                              << QSize(4, 5) << QStringList() << false;
        // Hues are counted from 1, eight to a group: the first of group 2 is 2 * 8 + 1 = 17, shown
        // as hexadecimal 11. The table range is shown in decimal, as 0 and 31.
        QTest::newRow("hues, group 2") << 32 << 2 << 0 << HuesVerdataBlock(EightHues()) << 1
                                       << QSize(256, 128) << QStringList{"11", "Hue 0", "0", "31"} << false;
        // A group has 32 tiles, so group 1 starts at tile 32, shown as 20.
        QTest::newRow("land tiledata, group 1") << 30 << 1 << 0 << LandGroup(LandTiles()) << 0 << QSize()
                                                << QStringList{"20", "land 0", "0", "10"} << false;
        // Static groups follow the 512 land groups: (513 - 512) * 32 = 32, again shown as 20. The
        // flags 0x40 appear in hexadecimal and the weight 255 in decimal.
        QTest::newRow("static tiledata, group 513")
            << 30 << 513 << 0 << StaticGroup(StaticTiles()) << 0 << QSize()
            << QStringList{"20", "item 0", "40", "255", "0", "0", "0", "0", "0", "0", "0"} << false;
        QTest::newRow("skill") << 16 << 0 << 0 << Skill({true, QStringLiteral("Alchemy")}) << 0 << QSize()
                               << QStringList{"Alchemy", "yes"} << false;
        // The tile number is shown in hexadecimal and the offsets in decimal with their sign.
        QTest::newRow("multi") << 14 << 5 << 0 << Multi({{0x1F4, -3, 2, 7, 1}, {0x10, 0, 0, 0, 0}}) << 0
                               << QSize() << QStringList{"1F4", "-3", "2", "7", "1"} << false;
        QTest::newRow("sound") << 8 << 0 << 0 << SoundOf(22050) << 0 << QSize() << QStringList() << true;
    }

    void everyKindThroughTheDispatch()
    {
        QFETCH(int, fileId);
        QFETCH(int, block);
        QFETCH(int, extra);
        QFETCH(QByteArray, bytes);
        QFETCH(int, pictures);
        QFETCH(QSize, size);
        QFETCH(QStringList, firstRow);
        QFETCH(bool, sound);
        // Decode works on the bytes it is given and needs no patch. OfBlock, tested further down,
        // fetches them from one.
        const Preview preview = mBlockPreview::Decode(fileId, block, extra, bytes);
        QVERIFY2(preview.reason.isEmpty(), qPrintable(preview.reason));
        QVERIFY(mBlockPreview::HasPreview(fileId));
        QCOMPARE(int(preview.pictures.size()), pictures);
        // DrawsPictures answers from the kind alone, before anything is decoded, so its answer has
        // to agree with what Decode then returns.
        QCOMPARE(mBlockPreview::DrawsPictures(fileId), pictures > 0);
        for (const QImage& picture : preview.pictures)
            QCOMPARE(picture.size(), size);
        QStringList row;
        // The row count is tested first so that a table without rows gives a failed comparison
        // instead of a read outside the table.
        for (int column = 0; column < firstRow.size() && preview.table.rowCount > 0; ++column)
            row << Cell(preview, 0, column);
        QCOMPARE(row, firstRow);
        QCOMPARE(int(preview.table.columns.size()) >= firstRow.size(), true);
        QCOMPARE(bool(preview.sound), sound);
        QCOMPARE(preview.wav, sound ? mSoundWave::ToWav(bytes).bytes : QByteArray());
        // For these three kinds the pixels are compared with the kind's own decoder. The size
        // alone would not show that the right block number or extra value was passed on.
        if (fileId == 4) QCOMPARE(preview.pictures[0], mArtPicture::Decode(bytes, block).image);
        if (fileId == 12) QCOMPARE(preview.pictures[0], mGumpPicture::Decode(bytes, extra).image);
        if (fileId == 128) QCOMPARE(preview.pictures[0], mLightPicture::Decode(bytes, extra).image);
    }

    void tablesHaveEveryRow()
    {
        QCOMPARE(mBlockPreview::Decode(30, 1, 0, LandGroup(LandTiles())).table.rowCount, 32);
        const Preview hues = mBlockPreview::Decode(32, 0, 0, HuesGroup(EightHues()));
        QCOMPARE(hues.table.rowCount, 8);
        QCOMPARE(Cell(hues, 7, 0), QStringLiteral("8")); // hue 0 is no hue: entry 7 of group 0 is hue 8
        // The number of rows of a multi follows its data, while land groups and hue groups have a
        // fixed number.
        QCOMPARE(
            mBlockPreview::Decode(14, 0, 0, Multi(std::vector<mMultiRows::Component>(500))).table.rowCount,
            500);
        // 27562 / 22050 is 1.24998, so the expected 1.249 shows that the milliseconds are cut and
        // not rounded.
        const Preview sound = mBlockPreview::Decode(8, 0, 0, SoundOf(27562));
        QCOMPARE(mBlockPreview::SoundSummary(*sound.sound),
                 QStringLiteral("door.wav: 1.249 s, 27562 samples of 16-bit mono PCM at 22050 Hz"));
    }

    // The frames share one canvas with the standing spot in one place: a
    // frame that stands further right is drawn further left.
    void framesStandOnOneSpot()
    {
        // The x of the centre is how far the left edge lies to the left of the spot. The first
        // frame covers x 0..2 and y 0..1, the second the single pixel x -4, y 0.
        const QByteArray block = Anim(Palette(), {FullFrame({0, -2}, 3, 2), FullFrame({4, -1}, 1, 1)});
        const Preview preview = mBlockPreview::Decode(6, 0, 0, block);
        QVERIFY2(preview.reason.isEmpty(), qPrintable(preview.reason));
        QCOMPARE(int(preview.pictures.size()), 2);
        // Around the spot: x -4..2 and y 0..1.
        QCOMPARE(preview.pictures[0].size(), QSize(7, 2));
        const QRgb red = qRgb(248, 0, 0);
        // The canvas begins at x -4, so the spot lies in column 4 and the first frame fills
        // columns 4 to 6.
        QCOMPARE(preview.pictures[0].pixel(4, 0), red);
        QCOMPARE(preview.pictures[0].pixel(6, 1), red);
        // QRgb(0) has alpha 0, so this is a transparent pixel. Black from qRgb would have alpha
        // 255 and compare as different.
        QCOMPARE(preview.pictures[0].pixel(3, 0), QRgb(0));
        QCOMPARE(preview.pictures[1].pixel(0, 0), red);
        QCOMPARE(preview.pictures[1].pixel(0, 1), QRgb(0));
        QCOMPARE(preview.pictures[1].pixel(1, 1), QRgb(0));
        // Sheets place the frames side by side, each with the full canvas: 2 * 7 pixels wide, with
        // the second frame from column 7 on.
        const QImage sheet = mBlockPreview::PictureToSave(preview);
        QCOMPARE(sheet.size(), QSize(14, 2));
        QCOMPARE(sheet.copy(7, 0, 7, 2), preview.pictures[1]);
    }

    // 256 frames of 4096 x 1 side by side would be wider than PNG writers
    // take: they wrap into a second row, and the PNG holds every frame.
    void longAnimationsWrapIntoRows()
    {
        // Runs start at most 511 pixels right of the centre: each frame has
        // its own colour at its left end, a common one from 500 on.
        std::vector<AnimFrame> frames;
        for (int frame = 0; frame < 256; ++frame) {
            std::vector<int> indices(4096, 1);
            std::fill(indices.begin(), indices.begin() + 10, frame);
            std::fill(indices.begin() + 10, indices.begin() + 500, -1);
            frames.push_back({{0, -1}, 4096, 1, indices});
        }
        const Preview preview = mBlockPreview::Decode(6, 0, 0, Anim(Palette(), frames));
        QVERIFY2(preview.reason.isEmpty(), qPrintable(preview.reason));
        const QImage sheet = mBlockPreview::PictureToSave(preview);
        // The longest side is 1000000, and 1000000 / 4096 gives 244 whole frames in a row. The
        // other 12 of the 256 go into the second row.
        const int columns = mBlockPreview::kLongestSheetSide / 4096;
        QCOMPARE(sheet.size(), QSize(columns * 4096, 2));
        // These are the first frames, those on both sides of the wrap and the last. Frame 243 ends
        // row 0, frame 244 starts row 1 at x 0, and frame 255 stands there in column 11.
        for (int frame : {0, 1, columns - 1, columns, 255})
            QCOMPARE(sheet.copy(frame % columns * 4096, frame / columns, 4096, 1),
                     preview.pictures[size_t(frame)]);
        QCOMPARE(sheet.pixel(sheet.width() - 1, 1), QRgb(0)); // past the last frame
        const mBlockExport::Encoded png = mBlockExport::Png(sheet);
        QVERIFY2(png.reason.isEmpty(), qPrintable(png.reason));
        // Images of different formats do not compare as equal, and the PNG reader chooses its own
        // format, so the picture is converted first.
        QCOMPARE(QImage::fromData(png.bytes).convertToFormat(QImage::Format_ARGB32), sheet);
    }

    // What the PNG writer says of a picture it refuses is the reason, not
    // text on standard error.
    void pngWriterTextGoesIntoTheReason()
    {
        bool textReachedTheHandler = false;
        // A message handler is a plain function pointer, so the lambda cannot capture anything. It
        // reaches the flag through this static pointer.
        static bool* reached;
        reached = &textReachedTheHandler;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { *reached = true; });
        // One pixel more than the longest sheet side, the smallest width that the writer has to
        // refuse.
        QImage wide(mBlockPreview::kLongestSheetSide + 1, 1, QImage::Format_ARGB32);
        wide.fill(0);
        const mBlockExport::Encoded png = mBlockExport::Png(wide);
        // The old handler is put back before the checks. A failed check leaves the function at
        // once, and the handler would then write through a pointer to a local that is gone.
        qInstallMessageHandler(previous);
        QVERIFY(png.bytes.isEmpty());
        // Only the word "width" is expected inside the brackets, as the text there is the PNG
        // writer's own.
        QVERIFY2(png.reason.startsWith("the 1000001 x 1 picture cannot be written as PNG (") &&
                     png.reason.contains("width"),
                 qPrintable(png.reason));
        QVERIFY(!textReachedTheHandler);
    }

    void blocksThatCannotBeShown_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // An extra value of -1 has all bits set, so both 16-bit halves read as 65535.
        QTest::newRow("gump of 65535 x 65535")
            << 12 << -1 << QByteArray(16, '\0') << "is larger than the 4096 x 4096 this viewer draws";
        QTest::newRow("land tile cut")
            << 4 << 0 << GoodLandTile().left(100) << "a land tile needs 2024 bytes";
        // Each frame is small, but the two lie 8000 pixels apart.
        QTest::newRow("anim frames far apart")
            << 6 << 0 << Anim(Palette(), {BlankFrame({4000, -1}, 1, 1), BlankFrame({-4000, -1}, 1, 1)})
            << "the frames on one spot: a 8001 x 1 picture is larger";
        // The list of pixels is empty and so is the canvas. This must end in a reason, not in a
        // picture of no size.
        QTest::newRow("anim frames of no pixels")
            << 6 << 0 << Anim(Palette(), {FullFrame({0, 0}, 0, 0)}) << "the frames have no pixels";
        QTest::newRow("kind without preview")
            << 31 << 0 << QByteArray(8, 'a') << "Animdata blocks have no preview";
    }

    void blocksThatCannotBeShown()
    {
        QFETCH(int, fileId);
        QFETCH(int, extra);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // The block number is 0 throughout, so the row of kind 4 is decoded as a land tile.
        const Preview preview = mBlockPreview::Decode(fileId, 0, extra, bytes);
        QVERIFY2(preview.reason.contains(reason), qPrintable(preview.reason));
        // A refused block gives its reason and nothing else: a caller finds neither half of its
        // pictures nor an empty table with rows.
        QVERIFY(preview.pictures.empty());
        QCOMPARE(preview.table.rowCount, 0);
    }

    void blocksOfThePatch()
    {
        TestPatch patch;
        Store(patch.store, 4, 1, 0, GoodLandTile());
        Store(patch.store, 4, 2, 0, QByteArray());
        QCOMPARE(mBlockPreview::OfBlock(patch.store, 4, 1).pictures.at(0),
                 mArtPicture::DecodeLand(GoodLandTile()).image);
        // A block that is stored without data and one that was never stored get different reasons.
        QCOMPARE(mBlockPreview::OfBlock(patch.store, 4, 2).reason, QStringLiteral("the block has no data"));
        QCOMPARE(mBlockPreview::OfBlock(patch.store, 4, 3).reason,
                 QStringLiteral("the block is not in the patch"));
        // The largest block number must be answered like any other unknown one, without being used
        // as a position in a list.
        QCOMPARE(mBlockPreview::OfBlock(patch.store, 4, 0x7FFFFFFF).reason,
                 QStringLiteral("the block is not in the patch"));
    }

    // Good blocks are written, a block that cannot be drawn is skipped with
    // its reason, blocks outside the ranges and without data are not
    // touched.
    void exportWritesWhatCanBeDrawn()
    {
        TestPatch patch;
        Store(patch.store, 4, 0, 0, GoodLandTile());
        Store(patch.store, 4, 0x4000, 0, StaticArt(Picture16(9, 7)));
        Store(patch.store, 4, 0x4001, 0, QByteArray("cut"));
        Store(patch.store, 4, 0x4002, 0, QByteArray());
        // This block could be drawn but lies one past the range that is exported. A file for it
        // would show that the range is not kept.
        Store(patch.store, 4, 0x4003, 0, GoodLandTile());
        const QString folder = patch.Path(QStringLiteral("pictures"));
        // The folder does not exist yet, so the export has to create it.
        const mBlockExport::Outcome outcome =
            mBlockExport::Export(patch.store, 4, {{0, 0x4002}}, folder, mBlockExport::Format::Png);
        QVERIFY(outcome.status.ok);
        QCOMPARE(outcome.done, 2);
        // The names are the file id and the block number in hexadecimal without leading zeros.
        // QDir sorts by name, which fixes the order of the list.
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"4_0.png", "4_4000.png"}));
        QCOMPARE(QImage(folder + QStringLiteral("/4_0.png")).convertToFormat(QImage::Format_ARGB32),
                 mArtPicture::DecodeLand(GoodLandTile()).image);
        QCOMPARE(int(outcome.skipped.size()), 1);
        QCOMPARE(mBlockExport::SkippedLine(4, outcome.skipped[0]),
                 QStringLiteral("Art block 0x4001: the header of static art needs 8 bytes; the block has 3"));

        Store(patch.store, 8, 0x1F, 0, SoundOf(10));
        const mBlockExport::Outcome sounds =
            mBlockExport::Export(patch.store, 8, {{0, 255}}, folder, mBlockExport::Format::Wav);
        // Out of 256 numbers in the range only 0x1F is stored. Numbers without a block are not
        // counted as done.
        QCOMPARE(sounds.done, 1);
        QCOMPARE(patch.ReadFile(QStringLiteral("pictures/8_1F.wav")), mSoundWave::ToWav(SoundOf(10)).bytes);
        // Sounds have no picture, so PNG is refused for the whole export through its status, not
        // block by block through the skipped list.
        QVERIFY(
            !mBlockExport::Export(patch.store, 8, {{0, 255}}, folder, mBlockExport::Format::Png).status.ok);
    }
};

QTEST_GUILESS_MAIN(PreviewTest)
#include "test_preview.moc"
