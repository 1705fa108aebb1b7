/*
 * Checks the pictures drawn from map and statics blocks, and the clearing of a rectangle of blocks
 * picked in such a picture. A picture has one pixel per block and runs down the columns: block
 * number = x * 512 + y. The tests store small hand-made blocks, mark one radar colour, draw, and
 * look at single pixels and at the number of pixels that left the background. Clearing is checked
 * against every block of both kinds. Failures show in the log and in how far the drawing got.
 */
#include "TestSupport.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "pictures/BlockPicture.h"
#include "pictures/mMap.h"
#include "pictures/mRadarCol.h"
#include "pictures/mStatics.h"
#include "support/LittleEndian.h"
#include "support/UserInterface.h"

#include <QtTest>

class BlockPicturesTest : public QObject
{
    Q_OBJECT

    static constexpr qint32 kBlocks = kPictureWidth * kPictureHeight; // the older maps
    // Red is 0x10, green 0x20 and blue 0x30. The three differ, so swapped channels would show in
    // the pixel.
    static constexpr quint32 kMarkedColor = 0x00302010;               // 0x00BBGGRR
    // These two stand in the colorIndex column for results that use no radar colour. They are
    // negative so that they cannot collide with an index, and blockPixel marks a colour only from
    // 0 up.
    static constexpr int kBlack = -1;
    static constexpr int kUntouched = -2;

    // Converts explicitly, so the blocks have the same bytes whatever the byte order of the
    // machine.
    static void AppendU16(QByteArray& out, quint16 value)
    {
        char bytes[2];
        qToLittleEndian(value, bytes);
        out.append(bytes, 2);
    }

    // A map block: header, then 64 cells of tile and altitude.
    static QByteArray MapBlock(quint16 firstTile)
    {
        QByteArray block;
        le::AppendI32(block, 0);
        // Only cell 0 carries the tile under test and the others hold tile 3. A picture that took
        // its colour from another cell would miss the marked colour. The block comes to 4 + 64 * 3
        // = 196 bytes.
        for (int cell = 0; cell < 64; ++cell) {
            AppendU16(block, cell == 0 ? firstTile : 0x0003);
            le::AppendU8(block, 0);
        }
        return block;
    }

    // A statics block of two 7-byte records: item, x, y, z, hue.
    static QByteArray StaticsBlock(quint16 firstItem)
    {
        QByteArray block;
        // The second record always holds item 3, so a drawing that used the last item instead of
        // the first would show the wrong colour.
        for (quint16 item : {firstItem, quint16(0x0003)}) {
            AppendU16(block, item);
            block.append(3, char(1));
            AppendU16(block, 0);
        }
        return block;
    }

    // Every kind other than Map is drawn as statics, so callers pass one of these two only.
    static QImage PictureOf(Patch& patch, int fileId)
    {
        return fileId == FileId::Map ? mMap::MapPicture(patch) : mStatics::StaticsPicture(patch);
    }

    // An empty array stores a block of size 0, which is present but has no data.
    static void Store(Patch& patch, int fileId, qint32 block, const QByteArray& data)
    {
        patch.StoreBlock(fileId, block, 0, data.constData(), data.size());
    }

    // Lets a test prove that nothing but the expected pixel was drawn.
    static int PixelsOtherThanBackground(const QImage& picture)
    {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                count += picture.pixel(x, y) != kPictureBackground;
        return count;
    }

  private slots:
    // The rows cover both ends of a column, the step to the next column, the last block and blocks
    // without data. Block 1000 is 1 * 512 + 488 and so lies at (1, 488).
    void blockPixel_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<qint32>("block");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<int>("colorIndex");
        QTest::addColumn<int>("width"); // 896 for today's wider maps
        QTest::newRow("map block 0") << int(FileId::Map) << 0 << MapBlock(7) << QPoint(0, 0) << 7 << 768;
        QTest::newRow("map end of column 0")
            << int(FileId::Map) << 511 << MapBlock(8) << QPoint(0, 511) << 8 << 768;
        QTest::newRow("map start of column 1")
            << int(FileId::Map) << 512 << MapBlock(9) << QPoint(1, 0) << 9 << 768;
        // A tile number is the index into the radar colours as it stands, so the highest one,
        // 0xFFFF, must still find a colour.
        QTest::newRow("map last block")
            << int(FileId::Map) << kBlocks - 1 << MapBlock(0xFFFF) << QPoint(767, 511) << 0xFFFF << 768;
        QTest::newRow("map block without data")
            << int(FileId::Map) << 1000 << QByteArray() << QPoint(1, 488) << kUntouched << 768;
        // Statics colours follow those of the map tiles, 0x4000 further on: item 5 uses index
        // 0x4005, and item 0xBFFF uses 0xFFFF, the last one.
        QTest::newRow("statics item 5")
            << int(FileId::Statics) << 512 << StaticsBlock(5) << QPoint(1, 0) << 0x4005 << 768;
        QTest::newRow("statics last item") << int(FileId::Statics) << kBlocks - 1 << StaticsBlock(0xBFFF)
                                           << QPoint(767, 511) << 0xFFFF << 768;
        // Block 393216 is 768 * 512, the first one that no longer fits a picture 768 wide, so the
        // picture grows to 896 columns.
        QTest::newRow("map: today's first block past the older maps")
            << int(FileId::Map) << kBlocks << MapBlock(9) << QPoint(768, 0) << 9 << 896;
        QTest::newRow("statics: today's last block")
            << int(FileId::Statics) << 458751 << StaticsBlock(5) << QPoint(895, 511) << 0x4005 << 896;
        // A block without data differs between the kinds: statics draw it black, while the map
        // leaves the background.
        QTest::newRow("statics block without data")
            << int(FileId::Statics) << 1000 << QByteArray() << QPoint(1, 488) << kBlack << 768;
    }

    void blockPixel()
    {
        QFETCH(int, fileId);
        QFETCH(qint32, block);
        QFETCH(QByteArray, data);
        QFETCH(QPoint, pixel);
        QFETCH(int, colorIndex);
        QFETCH(int, width);
        TestPatch patch;
        // All other colours are white, so a wrong index gives a white pixel instead of the marked
        // colour.
        patch.store.RadarColors.fill(0x00FFFFFF);
        if (colorIndex >= 0) patch.store.RadarColors[colorIndex] = kMarkedColor;
        Store(patch.store, fileId, block, data);
        // The other kind gets a block of the same number. If the drawing read the wrong table, the
        // pixel would not have the expected colour.
        Store(patch.store, fileId == FileId::Map ? FileId::Statics : FileId::Map, block,
              QByteArray(16, '\0'));

        const QImage picture = PictureOf(patch.store, fileId);
        QCOMPARE(picture.size(), QSize(width, 512));
        const QRgb expected = colorIndex == kUntouched ? kPictureBackground
                              : colorIndex == kBlack   ? qRgb(0, 0, 0)
                                                       : qRgb(0x10, 0x20, 0x30);
        QCOMPARE(picture.pixel(pixel), expected);
        // Exactly one pixel may differ from the background, or none for a map block without data.
        QCOMPARE(PixelsOtherThanBackground(picture), colorIndex == kUntouched ? 0 : 1);
        QVERIFY(patch.LogLines().isEmpty());
    }

    // A kind without a table is drawn at once; one with a block walks all.
    void drawingReportsProgressOverEveryBlock()
    {
        TestPatch patch;
        QCOMPARE(PixelsOtherThanBackground(mMap::MapPicture(patch.store)), 0);
        QCOMPARE(patch.ui.breaths, 0);
        Store(patch.store, FileId::Map, 0, MapBlock(0));
        mMap::MapPicture(patch.store);
        // Whole division: the blocks left over after the last full step bring no further report.
        QCOMPARE(patch.ui.breaths, int(kBlocks / kProgressStep));
        // the last report comes at block 379999 of 0..393215
        QCOMPARE(UI().WaitProgress, 96);
    }

    void failureEndsTheDrawing_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<QByteArray>("goodBlock");
        QTest::addColumn<QByteArray>("badBlock");
        QTest::addColumn<QString>("proc");
        // Five bytes are the header of four and half of the first tile number, so the read of the
        // tile runs past the end.
        QTest::newRow("map block shorter than its first cell")
            << int(FileId::Map) << MapBlock(1) << MapBlock(1).left(5) << QStringLiteral("mMap.DrawMap: ");
        QTest::newRow("statics block shorter than its first item")
            << int(FileId::Statics) << StaticsBlock(1) << QByteArray(1, '\0')
            << QStringLiteral("mStatics.DrawStatics: ");
        // Item 0xC000 plus 0x4000 is 0x10000, one past the last index 0xFFFF.
        QTest::newRow("statics item past the colour table")
            << int(FileId::Statics) << StaticsBlock(1) << StaticsBlock(0xC000)
            << QStringLiteral("mStatics.DrawStatics: ");
    }

    // The bad block lies between two good ones. The drawing keeps the pixel of block 0, stops at
    // block 1 and never comes to block 2, although that one could be drawn. The picture is
    // returned as far as it got, with one line in the log.
    void failureEndsTheDrawing()
    {
        QFETCH(int, fileId);
        QFETCH(QByteArray, goodBlock);
        QFETCH(QByteArray, badBlock);
        QFETCH(QString, proc);
        TestPatch patch;
        Store(patch.store, fileId, 0, goodBlock);
        Store(patch.store, fileId, 1, badBlock);
        Store(patch.store, fileId, 2, goodBlock);

        const QImage picture = PictureOf(patch.store, fileId);
        // The test sets no radar colours, so it asks only that the pixel is no longer background.
        QVERIFY(picture.pixel(0, 0) != kPictureBackground);
        QCOMPARE(picture.pixel(0, 1), kPictureBackground);
        QCOMPARE(picture.pixel(0, 2), kPictureBackground);
        QCOMPARE(patch.LogLines().size(), 1);
        QVERIFY(patch.LogLines().first().contains(proc));
    }

    void clearRectangle_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<QRect>("corners"); // X1, Y1 as left/top, X2, Y2 as right/bottom
        QTest::addColumn<QRect>("cleared");
        // A null rectangle contains no point, and the test counts it as zero blocks.
        const QRect nothing;
        // QRect keeps two corners as they are given, even when the second lies left of or above
        // the first, so it can carry corners in the wrong order.
        QTest::newRow("corners in any order")
            << int(FileId::Map) << QRect(QPoint(5, 10), QPoint(2, 3)) << QRect(QPoint(2, 3), QPoint(5, 10));
        QTest::newRow("one block") << int(FileId::Statics) << QRect(QPoint(3, 4), QPoint(3, 4))
                                   << QRect(QPoint(3, 4), QPoint(3, 4));
        QTest::newRow("nothing marked")
            << int(FileId::Map) << QRect(QPoint(-1, -1), QPoint(-1, -1)) << nothing;
        // Ordered, the corners run from -5 to 800 and from -3 to 600; cut to the picture, that is
        // all of 0 to 767 and 0 to 511.
        QTest::newRow("over the whole picture")
            << int(FileId::Map) << QRect(QPoint(-5, 600), QPoint(800, -3)) << QRect(0, 0, 768, 512);
        QTest::newRow("clamped at the far corner")
            << int(FileId::Statics) << QRect(QPoint(700, 500), QPoint(900, 600))
            << QRect(QPoint(700, 500), QPoint(767, 511));
        // When even the larger coordinate is negative nothing may be cleared; cutting both to 0
        // would wrongly take column 0.
        QTest::newRow("larger x negative")
            << int(FileId::Map) << QRect(QPoint(-10, 5), QPoint(-2, 8)) << nothing;
        QTest::newRow("larger y negative")
            << int(FileId::Statics) << QRect(QPoint(1, -9), QPoint(4, -1)) << nothing;
        QTest::newRow("right of the picture")
            << int(FileId::Map) << QRect(QPoint(800, 0), QPoint(900, 10)) << nothing;
    }

    // Every block of both kinds is present; only the rectangle of one kind
    // leaves, and the count follows even when nothing was cleared.
    void clearRectangle()
    {
        QFETCH(int, fileId);
        QFETCH(QRect, corners);
        QFETCH(QRect, cleared);
        TestPatch patch;
        for (int kind : {int(FileId::Map), int(FileId::Statics)})
            for (qint32 block = 0; block < kBlocks; ++block)
                patch.store.StoreBlock(kind, block, 0, nullptr, 0);
        // A false count, which comes out right below only if the clearing counts the kind anew.
        patch.store.Patches[fileId].Count = 0;

        const int x1 = corners.left(), y1 = corners.top(), x2 = corners.right(), y2 = corners.bottom();
        if (fileId == FileId::Map)
            mMap::Map_ClearBlocks(patch.store, x1, y1, x2, y2);
        else
            mStatics::Statics_ClearBlocks(patch.store, x1, y1, x2, y2);

        for (int kind : {int(FileId::Map), int(FileId::Statics)}) {
            for (qint32 block = 0; block < kBlocks; ++block) {
                // Turns the block number back into a pixel: the column is the quotient by 512 and
                // the row the remainder. The edges of the rectangle count as inside.
                const bool inside = kind == fileId && cleared.contains(block / 512, block % 512);
                if ((patch.store.Patches[kind].Blocks[block].Offset == -1) != inside)
                    QFAIL(qPrintable(QStringLiteral("FileID %1 block %2").arg(kind).arg(block)));
            }
        }
        // Width and height include both edges: from (2, 3) to (5, 10) is 4 * 8 = 32 blocks.
        const int clearedCount = cleared.isNull() ? 0 : cleared.width() * cleared.height();
        QCOMPARE(patch.store.Patches[fileId].Count, kBlocks - clearedCount);
        QVERIFY(patch.LogLines().isEmpty());
    }

    void clearFailureNamesTheOrderedCorners()
    {
        TestPatch patch;
        const int noKind = 33;
        // Kind 33 has no table, so the clearing fails. The corners go in as 5, 10, 2, 3 and must
        // be logged smaller ones first, under the name the caller passed.
        ClearBlockRectangle(patch.store, noKind, QStringLiteral("mStatics.Statics_ClearBlocks"), 5, 10, 2, 3);
        QCOMPARE(patch.LogLines().size(), 1);
        QVERIFY(
            patch.LogLines().first().contains(QStringLiteral("mStatics.Statics_ClearBlocks(2,3,5,10): ")));
    }
};

QTEST_GUILESS_MAIN(BlockPicturesTest)
#include "test_blockpictures.moc"
