/*
 * Checks colour and byte conversions against rows of known values, and the loading of radar
 * colours against small game folders made on the spot. The conversion tests are pure calls with no
 * state. The radar tests share the global UO(), so each sets or clears its folder before it calls
 * LoadRadarCol, and then reads the returned status, the colours in the patch and the log. The data
 * functions feed the test of the same name, one row for a run.
 */
#include "TestSupport.h"
#include "core/Patch.h"
#include "pictures/mConvert.h"
#include "pictures/mRadarCol.h"
#include "support/Services.h"

#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace mConvert;

class PicturesTest : public QObject
{
    Q_OBJECT

    // radarcol.mul of colorCount entries, entry i holding colour (i & 0x7FFF).
    static QByteArray RadarFile(int colorCount)
    {
        // The low byte comes first, and the mask 0x7F on the high byte keeps bit 15 clear. Entry
        // 33000 is 0x80E8 and is stored as E8 00, the colour 0x00E8.
        QByteArray bytes;
        for (int i = 0; i < colorCount; ++i) {
            bytes.append(char(i & 0xFF));
            bytes.append(char((i >> 8) & 0x7F));
        }
        return bytes;
    }

  private slots:
    void color16ToRGB_data()
    {
        QTest::addColumn<qint32>("color16");
        QTest::addColumn<quint32>("rgb");
        // The values carry a u suffix because QtTest compares the type of a value with that of its
        // column, here quint32. A channel has 5 bits and is shifted left by 3, so the full 31
        // becomes 0xF8 and not 0xFF.
        QTest::newRow("white") << 0x7FFF << 0x00F8F8F8u;
        QTest::newRow("red in the lowest byte") << 0x7C00 << 0x000000F8u;
        QTest::newRow("green") << 0x03E0 << 0x0000F800u;
        QTest::newRow("blue in the third byte") << 0x001F << 0x00F80000u;
        // Each channel of 0x4210 is 16, and 16 * 8 = 0x80.
        QTest::newRow("grey") << 0x4210 << 0x00808080u;
        QTest::newRow("bit 15 ignored") << 0x8000 + 0x4210 << 0x00808080u;
        QTest::newRow("black") << 0 << 0u;
    }

    void color16ToRGB()
    {
        QFETCH(qint32, color16);
        QFETCH(quint32, rgb);
        QCOMPARE(Color16ToRGB(color16), rgb);
    }

    void bytesToLong_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint32>("value");
        QTest::newRow("two bytes are unsigned") << QByteArray("\xFF\xFF", 2) << 0 << 2 << 65535;
        // The byte 0x80 must come out as 128. Widened as a signed char it would be -128.
        QTest::newRow("one byte") << QByteArray("\x01\x80", 2) << 1 << 1 << 0x80;
        // The lowest byte comes first: 01 02 03 at offset 1 give 0x030201, and the 00 before them
        // is not read.
        QTest::newRow("three bytes at an offset") << QByteArray("\x00\x01\x02\x03", 4) << 1 << 3 << 0x030201;
        // Four bytes fill the sign bit of the result, so all ones are -1, unlike the two bytes
        // above.
        QTest::newRow("four bytes") << QByteArray("\xFF\xFF\xFF\xFF", 4) << 0 << 4 << -1;
    }

    void bytesToLong()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, offset);
        QFETCH(int, count);
        QFETCH(qint32, value);
        QCOMPARE(BytesToLong(bytes.constData(), offset, count), value);
    }

    void loadRadarCol_data()
    {
        QTest::addColumn<int>("colorsInFile");
        QTest::addColumn<int>("colorsLoaded");
        // A count of -1 means that no file is written at all, which differs from a file of no
        // entries.
        QTest::newRow("missing file") << -1 << 0;
        QTest::newRow("short file") << 32768 << 32768;
        QTest::newRow("full file") << 65536 << 65536;
        // The 4464 entries beyond 65536 have no place in the table and must be left unread.
        QTest::newRow("over-long file") << 70000 << 65536;
    }

    void loadRadarCol()
    {
        QFETCH(int, colorsInFile);
        QFETCH(int, colorsLoaded);
        TestPatch patch;
        UO().UO2DPath = patch.Folder();
        if (colorsInFile >= 0) patch.WriteFile(QStringLiteral("radarcol.mul"), RadarFile(colorsInFile));
        // Not even white, 0x00F8F8F8, converts to this value, so an entry that the load does not
        // write shows up below. Entries past the end of a short file have to be set to 0.
        patch.store.RadarColors.fill(0x00FFFFFF);
        const Status loaded = mRadarCol::LoadRadarCol(patch.store);
        QCOMPARE(loaded.ok, colorsInFile >= 0);
        if (colorsInFile < 0)
            QCOMPARE(loaded.reason, "radarcol.mul is not in the game's folder " +
                                        QDir::toNativeSeparators(patch.Folder()));
        for (int i = 0; i < kRadarColorCount; ++i) {
            // The mask repeats what RadarFile stores: entry 40000 holds the colour 40000 - 32768 =
            // 7232.
            const quint32 expected = i < colorsLoaded ? Color16ToRGB(i & 0x7FFF) : 0u;
            if (patch.store.RadarColors[i] != expected) QFAIL(qPrintable(QStringLiteral("entry %1").arg(i)));
        }
        // A file that is not there is told in the status alone, and the load must not create it
        // either.
        QVERIFY(patch.LogLines().isEmpty());
        QCOMPARE(QFileInfo::exists(patch.Path(QStringLiteral("radarcol.mul"))), colorsInFile >= 0);
    }

    // A pipe as radarcol.mul would block the open for ever, and the window
    // with it.
    void loadRadarColRefusesAPipe()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs need a POSIX system");
#else
        TestPatch patch;
        UO().UO2DPath = patch.Folder();
        QCOMPARE(::mkfifo(QFile::encodeName(patch.Path(QStringLiteral("radarcol.mul"))).constData(), 0644),
                 0);
        ::alarm(10); // an open that blocks ends the test run instead of hanging it
        const Status status = mRadarCol::LoadRadarCol(patch.store);
        ::alarm(0);
        // A pipe is refused and logged, while an absent file gives a status without a log line.
        QVERIFY(!status);
        QVERIFY(status.reason.endsWith(QStringLiteral("radarcol.mul is not a regular file")));
        QVERIFY(patch.LogLines().last().contains(QStringLiteral("mRadarCol.LoadRadarCol: ")));
#endif
    }

    // Without a game folder the colours are black and the reason is for the
    // user, not for the log.
    void loadRadarColSaysWhyTheColoursAreMissing()
    {
        TestPatch patch;
        UO().UO2DPath.clear();
        QCOMPARE(mRadarCol::LoadRadarCol(patch.store).reason, QStringLiteral("the game's folder is not known"));
        UO().UO2DPath = patch.Path(QStringLiteral("no-game/"));
        // The origin decides the words in brackets in the reason, here "set in the program".
        UO().origin = cUO::Origin::Setting;
        const Status status = mRadarCol::LoadRadarCol(patch.store);
        QVERIFY(!status);
        QCOMPARE(status.reason, "the game's folder " + QDir::toNativeSeparators(patch.Path("no-game/")) +
                                    " (set in the program) does not exist");
        QVERIFY(patch.LogLines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(PicturesTest)
#include "test_pictures.moc"
