// mendkit-cli run as users run it: a process with arguments, exit code,
// standard output and standard error.
#include "BlockEncoders.h"
#include "CliProgram.h"
#include "TestSupport.h"
#include "core/BlockStore.h"
#include "core/PatchFiles.h"
#include "gamefiles/mMuls.h"
#include "gamefiles/mVerdata.h"
#include "pictures/mArtPicture.h"
#include "pictures/mSoundWave.h"
#include "support/LittleEndian.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

namespace
{

// The folder is the child's working directory, so relative names such as p.muo in the arguments
// resolve inside the test's own folder, and files the command creates land there too. The limit of
// 60000 goes to RunProcess with the call. Tests read the exit code, standard output and standard
// error from the returned run.
ProcessRun Cli(const QStringList& arguments, const QString& folder)
{
    return RunProcess(CliProgram(), arguments, folder, 60000);
}

// A verdata file of no entries is its four-byte count of 0 and nothing else. Installs into such a
// file show the patch's entries alone, and comparing a backup with these bytes proves that the
// backup was taken before the install wrote.
QByteArray EmptyVerdata()
{
    QByteArray bytes;
    le::AppendI32(bytes, 0);
    return bytes;
}

// One row of the table that Verdata writes. Lists may give three values and leave the extra at 0,
// as in {4, 1, "old"}; the fourth is named where a test expects a particular extra, as in {4, 1,
// two bytes, 16}.
struct Entry {
    qint32 fileId;
    qint32 block;
    QByteArray data; // empty: an entry without data
    qint32 extra = 0;
};

// A verdata file with each entry's data behind the table, in table order.
QByteArray Verdata(const QList<Entry>& entries)
{
    // The table and the data grow side by side and are joined at the end, so that an entry's
    // offset can be worked out before the bytes of the later entries are known.
    QByteArray table, data;
    le::AppendI32(table, qint32(entries.size()));
    // The data begin behind the four-byte count and one record of five four-byte fields, 20 bytes,
    // for each entry. With two entries that is 4 + 20 * 2 = 44.
    const qint32 dataStart = 4 + 20 * qint32(entries.size());
    for (const Entry& entry : entries) {
        const bool empty = entry.data.isEmpty();
        // The offset is read from data.size() before this entry's bytes are appended, so it points
        // at their first byte. For "older" and then "gump" the offsets are 44 and 49 with sizes 5
        // and 4. An entry without data gets offset 0 and size -1 and moves nothing, so the next
        // entry starts where it would have.
        for (qint32 field : {entry.fileId, entry.block, empty ? 0 : dataStart + qint32(data.size()),
                             empty ? -1 : qint32(entry.data.size()), entry.extra})
            le::AppendI32(table, field);
        data += entry.data;
    }
    return table + data;
}

// A Wine prefix whose registry names the game's folder UO on drive C:,
// which holds an art.mul and an artidx.mul of one record; the folder as the
// registry leads to it.
QString WineGameFolder(const TestPatch& patch)
{
    // Builds by hand the part of a prefix that the lookup walks: the registry file, the drive link
    // and the folder behind it. Nothing here sets WINEPREFIX; a caller that wants the registry to
    // be used has to do that itself.
    QDir prefix(patch.Path("wine"));
    prefix.mkpath("drive_c/UO");
    prefix.mkpath("dosdevices");
    // The link's target is relative to dosdevices, the folder the link stands in, so ../drive_c
    // leads to the sibling folder wherever the test's folder lies.
    QFile::link("../drive_c", prefix.filePath("dosdevices/c:"));
    patch.WriteFile("wine/drive_c/UO/art.mul", {});
    // An index record takes 12 bytes, so this file holds one, and block 0 is the sole Art block
    // within it. The tests that use this folder depend on that: a verdata entry for Art block 1
    // lies past the end.
    patch.WriteFile("wine/drive_c/UO/artidx.mul", QByteArray(12, '\0'));
    // The backslashes are escaped twice, once for C++ and once for the registry's text format.
    // Four in the source are two in the file, which stand for one in the key or path, so ExePath
    // reads as C:\UO\client.exe.
    patch.WriteFile("wine/system.reg", "WINE REGISTRY Version 2\n\n"
                                       "[Software\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1\n"
                                       "\"ExePath\"=\"C:\\\\UO\\\\client.exe\"\n");
    // The path goes through the c: link instead of straight to drive_c, with forward slashes and
    // one at its end, because the expected messages quote the folder in this form. verifyExitCodes
    // turns it into native separators before it compares.
    return prefix.absolutePath() + "/dosdevices/c:/UO/";
}

} // namespace

// Qt Test calls the private slots as tests, and a slot ending in _data fills the table for the
// test of the same name, which then runs once for each row. The tests set up their own TestPatch
// folder, so files left by one are not there for the next; environment variables, however, belong
// to the process and are shared.
class CliTest : public QObject
{
    Q_OBJECT

  private slots:
    // Follows one patch through import, list and info. The list's columns are kind, block, size
    // and extra, with block and extra in hexadecimal and the size in decimal.
    void importListInfo()
    {
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        // The range includes both of its ends: 0:5 names six records, of which 2 and 5 have no
        // data. That gives the 4 imported and 2 left out of the summary, and the gaps in the list
        // below.
        const ProcessRun import =
            Cli({"import", "p.muo", "Art", "art.mul", "artidx.mul", "--blocks", "0:5"}, patch.Folder());
        QCOMPARE(import.code, 0);
        QCOMPARE(
            import.out,
            QStringLiteral("imported 4 blocks from art.mul into p.muo; 2 records without data left out\n"));
        const ProcessRun list = Cli({"list", "p.muo", "--kind", "4"}, patch.Folder());
        QCOMPARE(list.code, 0);
        QCOMPARE(list.out, QStringLiteral("Art\t0\t1\t0\nArt\t1\t2\t10\nArt\t3\t4\t30\nArt\t4\t5\t40\n"));
        const ProcessRun info = Cli({"info", "p.muo"}, patch.Folder());
        QCOMPARE(info.code, 0);
        QVERIFY(info.out.startsWith(QStringLiteral("MUO patch file, version 1\nName: MUO\n")));
        // Kinds without blocks are listed as well, with a count of 0, so the Map line has to be
        // there although the patch holds nothing but Art.
        QVERIFY(info.out.contains(QStringLiteral("\nRecords: 4\nKind\tFileID\tBlocks\nMap\t0\t0\n")));
        QVERIFY(info.out.contains(QStringLiteral("\nArt\t4\t4\n")));
    }

    void infoOfGameFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size"); // of the file, written; 0: WriteArt's
        QTest::addColumn<QString>("out");
        // The same text is expected whether the index or its MUL is named: info finds the partner
        // file by itself and describes the pair.
        const QString art = "Art file art.mul with its index artidx.mul\nRecords: 10\nWith data: 7\n"
                            "Without data: 3 (an import leaves them out)\n";
        QTest::newRow("index") << "artidx.mul" << qint64(0) << art;
        QTest::newRow("its MUL") << "art.mul" << qint64(0) << art;
        // The MUL is rewritten with 20 bytes while WriteArt's index stays as it was. The index
        // therefore still counts 7 records with data, and the last line comes from holding its
        // offsets and sizes against the real length of the MUL.
        QTest::newRow("a MUL shorter than its index says")
            << "art.mul" << qint64(20)
            << "Art file art.mul with its index artidx.mul\nRecords: 10\nWith data: 7\nWithout data: 3 (an "
               "import leaves them out)\nWith data the MUL's end cuts short or misses: 2 (an import takes "
               "the "
               "bytes the MUL holds of them, if any)\n";
        // 2 * 708 + 300 = 1716 bytes: two whole blocks, and the 300 bytes left over are reported
        // instead of being counted as a third block.
        QTest::newRow("hues with a partial group") << "hues.mul" << qint64(2 * 708 + 300)
                                                   << "Hues file hues.mul\nWhole blocks: 2\nPartial block at "
                                                      "the end: 300 bytes (an import leaves it "
                                                      "out)\nBlock size: 708 bytes\n";
        // 512 land groups of 836 bytes and one static group of 1188 make the 513 whole blocks. The
        // two group sizes differ, so the count cannot come from dividing the length by a single
        // block size.
        QTest::newRow("tiledata with a 17-byte tail")
            << "tiledata.mul" << qint64(512 * 836 + 1188 + 17)
            << "Tiledata file tiledata.mul\nWhole blocks: 513\nPartial block at the end: 17 bytes (an import "
               "leaves it out)\nGroups: 836 bytes (land), 1188 bytes (static)\n";
        // The file is filled with one byte value, so its length of 512 * 964 + 1316 = 494884 is
        // what tells the layouts apart. Read as the older layout it would not come out even: after
        // 512 land groups and 56 static groups 324 bytes would be left over.
        QTest::newRow("tiledata of the newer layout")
            << "tiledata.mul" << qint64(512 * 964 + 1316)
            << "Tiledata file tiledata.mul\nLayout: the newer one (64-bit flags), which an import refuses\n";
    }

    // What an import of a game file takes and leaves out.
    void infoOfGameFiles()
    {
        QFETCH(QString, file);
        QFETCH(qint64, size);
        QFETCH(QString, out);
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        // WriteArt has already made a complete pair, so a row with a size replaces one of its
        // files or adds another kind of file beside it. Size 0 leaves the pair untouched.
        if (size > 0) patch.WriteFile(file, QByteArray(size, '\1'));
        const ProcessRun info = Cli({"info", file}, patch.Folder());
        QCOMPARE(info.code, 0);
        QCOMPARE(info.out, out);
    }

    // Takes blocks out to .dat files and back in, then deletes some. The kind is given as 4, art
    // and Art along the way, which must all mean the same FileID.
    void blockCommandsRoundTrip()
    {
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        QCOMPARE(
            Cli({"import", "p.muo", "4", "art.mul", "artidx.mul", "--blocks", "0:9"}, patch.Folder()).code,
            0);
        const ProcessRun exported =
            Cli({"export-dat", "p.muo", "--kind", "art", "--dir", "out"}, patch.Folder());
        QCOMPARE(exported.code, 0);
        // File names are the FileID, an underscore and the block number. Records 2, 5 and 8 have
        // no data and were left out by the import, so there is no file for them.
        QCOMPARE(QDir(patch.Path("out")).entryList(QDir::Files),
                 QStringList({"4_0.dat", "4_1.dat", "4_3.dat", "4_4.dat", "4_6.dat", "4_7.dat", "4_9.dat"}));
        QCOMPARE(patch.ReadFile("out/4_3.dat"), QByteArray(4, char(3)));

        QDir().mkpath(patch.Path("in"));
        // A .dat file holds a block's bytes and no extra. The eight bytes of "replaced" therefore
        // change the size in the list below from 2 to 8, while the extra of 10 that the import
        // stored stays.
        patch.WriteFile("in/4_1.dat", "replaced");
        QCOMPARE(Cli({"import-dat", "p.muo", "--kind", "Art", "--dir", "in"}, patch.Folder()).code, 0);
        // The range runs over block 8, which the patch does not hold, and that is no error. Blocks
        // 6, 7 and 9 go; 0, 1, 3 and 4 are what the list has to show.
        QCOMPARE(Cli({"delete", "p.muo", "--kind", "art", "--blocks", "6:9"}, patch.Folder()).code, 0);
        const ProcessRun list = Cli({"list", "p.muo"}, patch.Folder());
        QCOMPARE(list.out, QStringLiteral("Art\t0\t1\t0\nArt\t1\t8\t10\nArt\t3\t4\t30\nArt\t4\t5\t40\n"));
    }

    // Pictures and sounds through the same decoders as the window: a block
    // that cannot be drawn is named on standard error with its reason and
    // skipped, and the command fails after writing the others.
    void exportPicturesAndSounds()
    {
        TestPatch patch;
        const QByteArray tile = BlockEncoders::LandTile(BlockEncoders::Pattern(44, 44));
        const QByteArray sound = BlockEncoders::Sound(QStringLiteral("bell.wav"), {1, -1, 300});
        // Stores a block with extra 0 straight into the patch, past the importers. That is how the
        // damaged block "cut" gets in.
        const auto store = [&](int fileId, qint32 block, const QByteArray& data) {
            patch.store.StoreBlock(fileId, block, 0, data.constData(), qint32(data.size()));
        };
        // Art blocks below 0x4000 are decoded as land tiles and those from there on as static art.
        // The three bytes at 0x4001 are thus too short for a static header, while the same tile
        // bytes can be stored at 0x1F and 0x4002.
        store(FileId::Art, 0x1F, tile);
        store(FileId::Art, 0x4001, "cut");
        store(FileId::Art, 0x4002, tile);
        store(FileId::Sound, 3, sound);
        patch.store.Recount();
        QVERIFY(mPatch::SaveMUO(patch.store, patch.Path("p.muo")));

        // 16385 is 0x4001, so the range ends on the damaged block and leaves 0x4002 out. Were the
        // end one too far, the counts of exported and skipped blocks below would no longer be 1
        // and 1.
        const ProcessRun images =
            Cli({"export-image", "p.muo", "--kind", "art", "--blocks", "0:16385", "--dir", "png"},
                patch.Folder());
        // The exit code is 1 although one picture was written: a skipped block makes the command
        // fail, but it does not undo or prevent the other files.
        QCOMPARE(images.code, 1);
        QCOMPARE(images.out, QStringLiteral("exported 1 block as PNG files to png\n"));
        QCOMPARE(images.err,
                 QStringLiteral("mendkit-cli: Art block 0x4001: the header of static art needs 8 bytes; "
                                "the block has 3\nmendkit-cli: 1 block could not be drawn and was "
                                "skipped\n"));
        QCOMPARE(QDir(patch.Path("png")).entryList(QDir::Files), QStringList{"4_1F.png"});
        // QImage's comparison takes the pixel format into account, and a PNG may load in another
        // format than the decoder returns. Converting it first leaves the pixels as the difference
        // that counts.
        QCOMPARE(QImage(patch.Path("png/4_1F.png")).convertToFormat(QImage::Format_ARGB32),
                 mArtPicture::DecodeLand(tile).image);

        // Without --blocks the export takes the Sound blocks of the whole patch; the Art blocks
        // beside them do not disturb it or its exit code.
        const ProcessRun sounds = Cli({"export-wav", "p.muo", "--dir", "wav"}, patch.Folder());
        QCOMPARE(sounds.code, 0);
        QCOMPARE(patch.ReadFile("wav/8_3.wav"), mSoundWave::ToWav(sound).bytes);
    }

    // As the .dat export: a symbolic link among the exported files is
    // replaced by the file, and what it led to stays as it was.
    void exportsReplaceALinkInTheirFolder_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("exported");
        // The second column is the file the command will write for the block stored by the test,
        // hexadecimal as in the other exports: 4_1F for Art block 0x1F and 8_3 for Sound block 3.
        // The link has to be planted under exactly this name.
        QTest::newRow("PNG") << "export-image"
                             << "out/4_1F.png";
        QTest::newRow("WAV") << "export-wav"
                             << "out/8_3.wav";
    }

    void exportsReplaceALinkInTheirFolder()
    {
#ifndef Q_OS_UNIX
        QSKIP("symbolic links need a POSIX system");
#else
        QFETCH(QString, command);
        QFETCH(QString, exported);
        TestPatch patch;
        const QByteArray tile = BlockEncoders::LandTile(BlockEncoders::Pattern(44, 44));
        const QByteArray sound = BlockEncoders::Sound(QStringLiteral("bell.wav"), {1, -1, 300});
        patch.store.StoreBlock(FileId::Art, 0x1F, 0, tile.constData(), qint32(tile.size()));
        patch.store.StoreBlock(FileId::Sound, 3, 0, sound.constData(), qint32(sound.size()));
        patch.store.Recount();
        // The patch holds one Art and one Sound block for both rows, so that --kind alone decides
        // which of them the command exports.
        QVERIFY(mPatch::SaveMUO(patch.store, patch.Path("p.muo")));
        QVERIFY(QDir().mkpath(patch.Path("out")));
        patch.WriteFile("victim", "someone else's file");
        // The link stands where the export is about to write. Opening that name for writing would
        // follow it and overwrite victim; the export has to put a new file in the link's place
        // instead.
        QVERIFY(QFile::link(patch.Path("victim"), patch.Path(exported)));

        const QStringList arguments{command, "p.muo", "--kind", command == "export-wav" ? "Sound" : "Art",
                                    "--dir", "out"};
        const ProcessRun run = Cli(arguments, patch.Folder());
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(patch.ReadFile("victim"), QByteArray("someone else's file"));
        // Reading through a link would give the same bytes as reading a plain file, so the content
        // check below cannot notice a link that stayed. It needs this check of its own.
        QVERIFY(!QFileInfo(patch.Path(exported)).isSymLink());
        // Hidden files are listed too, so that a temporary file left behind by the replacement
        // would show up here.
        QCOMPARE(QDir(patch.Path("out")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(exported).fileName()});
        QVERIFY(patch.ReadFile(exported).startsWith(command == "export-wav" ? "RIFF" : "\x89PNG"));
#endif
    }

    // Blocks made from pictures and sounds: --dir takes the files named by a
    // block number and names each refused one with its reason; what was
    // imported reads back as the picture at five bits a channel, a sound as
    // its WAV file.
    void authoringCommands()
    {
        TestPatch patch;
        // The two blocks start with different extras to show who sets them. An image import gives
        // block 5 the size of its picture, while a .dat import leaves block 9 with the -1 it had.
        patch.store.StoreBlock(FileId::Gumps, 5, 0x12345, "old", 3);
        patch.store.StoreBlock(FileId::Gumps, 9, -1, "old", 3);
        patch.store.Recount();
        QVERIFY(mPatch::SaveMUO(patch.store, patch.Path("p.muo")));
        QImage gump(10, 4, QImage::Format_ARGB32);
        gump.fill(qRgba(0, 0, 0, 0));
        // The colours have bits that five bits a channel cannot hold: at x = 2 the pixel is 255,
        // 43, 7 and comes back as 248, 40, 0. The rest stays transparent, so both opaque and empty
        // pixels make the round trip.
        for (int x = 2; x < 10; ++x)
            gump.setPixel(x, 1, qRgb(255, x * 20 + 3, 7));
        QDir().mkpath(patch.Path("pics"));
        // Both accepted ways of naming a file are used: with the FileID of Gumps in hexadecimal in
        // front, C_5, and as a bare number, 0x6.
        QVERIFY(gump.save(patch.Path("pics/C_5.png")));
        QVERIFY(gump.save(patch.Path("pics/0x6.png")));
        // Three files that must not become blocks, for different reasons: a good name with
        // unreadable contents, a picture's suffix on a name without a number, and a name that is
        // not a picture's. The first two are reported and counted, the last is passed over in
        // silence.
        patch.WriteFile("pics/C_8.png", "no picture");
        patch.WriteFile("pics/notes.png", "");
        patch.WriteFile("pics/readme.txt", "not a picture's name");

        const ProcessRun folder =
            Cli({"import-image", "p.muo", "--kind", "gumps", "--dir", "pics"}, patch.Folder());
        // A refused file makes the exit code 1, yet the good files are imported and the patch is
        // saved; the exports that follow read them from it.
        QCOMPARE(folder.code, 1);
        QCOMPARE(folder.out, QStringLiteral("imported 2 Gumps blocks from pics\n"));
        QCOMPARE(folder.err,
                 QStringLiteral("mendkit-cli: C_8.png: the file is no picture Qt reads\n"
                                "mendkit-cli: notes.png: its name is no block number of Gumps (such as "
                                "1F4, 0x1F4 or C_1F4)\n"
                                "mendkit-cli: 2 files not imported\n"));
        QCOMPARE(Cli({"export-image", "p.muo", "--kind", "Gumps", "--blocks", "5:6", "--dir", "out"},
                     patch.Folder())
                     .code,
                 0);
        // Works out the expected picture by clearing the low three bits of each channel, which is
        // what storing five bits and widening them with zeros leaves: 43 & 0xF8 = 40, 255 becomes
        // 248 and 7 becomes 0.
        QImage quantised = gump;
        for (int x = 2; x < 10; ++x)
            quantised.setPixel(x, 1, qRgb(248, (x * 20 + 3) & 0xF8, 0));
        QCOMPARE(QImage(patch.Path("out/C_6.png")).convertToFormat(QImage::Format_ARGB32), quantised);

        // The extra holds the width in its upper and the height in its lower 16 bits: 0x50008 is 5
        // and 8. The command takes the value as given although the block's picture is 10 x 4, and
        // says nothing about it on standard error.
        const ProcessRun extra =
            Cli({"set-extra", "p.muo", "--kind", "Gumps", "--block", "0x5", "0x00050008"}, patch.Folder());
        QCOMPARE(extra.code, 0);
        QCOMPARE(extra.out, QStringLiteral("Gumps block 0x5: extra 0x50008 (width 5, height 8)\n"));
        QCOMPARE(extra.err, QString());
        QDir().mkpath(patch.Path("in"));
        // Block 9 still has the extra -1, printed as FFFFFFFF, from which no width and height can
        // be read. The bytes are stored all the same: this is a warning, and the exit code stays
        // 0.
        patch.WriteFile("in/C_9.dat", QByteArray(16, '\0'));
        const ProcessRun dat = Cli({"import-dat", "p.muo", "--kind", "Gumps", "--dir", "in"}, patch.Folder());
        QCOMPARE(dat.code, 0);
        QCOMPARE(dat.err,
                 QStringLiteral("mendkit-cli: warning: Gumps block 9: the extra FFFFFFFF gives no picture "
                                "size; set its extra to width << 16 | height\n"));
        // Gathers what the steps above left. Block 5 has the extra set by hand, block 6 the one
        // from its picture, 10 << 16 | 4 = 0xA0004, and block 9 its old one with the 16 new bytes.
        QCOMPARE(Cli({"list", "p.muo"}, patch.Folder()).out,
                 QStringLiteral("Gumps\t5\t64\t50008\nGumps\t6\t64\tA0004\nGumps\t9\t16\tFFFFFFFF\n"));

        const QByteArray sound = BlockEncoders::Sound(QStringLiteral("bell.wav"), {1, -1, 300});
        patch.WriteFile("bell.wav", mSoundWave::ToWav(sound).bytes);
        // A sound goes in under the block number given and comes out under the name the export
        // makes, 8_3.wav. The two files must agree byte for byte, header included.
        const ProcessRun wav = Cli({"import-wav", "p.muo", "--block", "3", "bell.wav"}, patch.Folder());
        QCOMPARE(wav.code, 0);
        QCOMPARE(wav.out, QStringLiteral("imported Sound block 0x3 from bell.wav\n"));
        QCOMPARE(Cli({"export-wav", "p.muo", "--dir", "wav"}, patch.Folder()).code, 0);
        QCOMPARE(patch.ReadFile("wav/8_3.wav"), patch.ReadFile("bell.wav"));
    }

    // The exports load their module from beside the program or from the
    // installation's library folder and nowhere else; a module that is
    // missing there or is no library ends the command with the reason.
    void pictureModuleComesFromTheProgramsPlaces_data()
    {
        QTest::addColumn<QString>("moduleAt"); // below the test's folder
        QTest::addColumn<bool>("library");     // false: a file of text in its place
        QTest::addColumn<QString>("refusal");  // empty: the export runs
        // The build passes the module's full path; its bare file name is what the program looks
        // for beside itself, with whatever prefix and suffix the system gives a library.
        const QString module = QFileInfo(QStringLiteral(MENDKIT_PICTURE_MODULE)).fileName();
        QTest::newRow("beside the program") << "bin/" + module << true << "";
        // The installed place is given relative to the program's folder, here bin. It is joined as
        // a string literal at compile time, so the macro has to be a literal itself.
        QTest::newRow("in the installation's library folder")
            << "bin/" MENDKIT_PICTURE_MODULE_INSTALLED << true << "";
        // The command is run from work, so a search that also tried the working folder would find
        // this copy and the export would succeed. The expected refusal shows that it is not looked
        // at.
        QTest::newRow("in the working folder only") << "work/" + module << true << "is missing";
        QTest::newRow("no library") << "bin/" + module << false << "cannot be loaded";
    }

    void pictureModuleComesFromTheProgramsPlaces()
    {
        QFETCH(QString, moduleAt);
        QFETCH(bool, library);
        QFETCH(QString, refusal);
        TestPatch patch;
        const QByteArray sound = BlockEncoders::Sound(QStringLiteral("bell.wav"), {1, -1, 300});
        patch.store.StoreBlock(FileId::Sound, 3, 0, sound.constData(), qint32(sound.size()));
        patch.store.Recount();
        QVERIFY(QDir().mkpath(patch.Path("bin")) && QDir().mkpath(patch.Path("work")));
        QVERIFY(mPatch::SaveMUO(patch.store, patch.Path("work/p.muo")));
        const QString program = patch.Path("bin/mendkit-cli");
        // The program is copied out of the build folder because it looks for the module from its
        // own place; run from the build folder it could find the module built there and the row
        // would prove nothing. QFile::copy keeps the permissions, so the copy can be run.
        QVERIFY(QFile::copy(QStringLiteral(MENDKIT_CLI), program));
        // The installed path may climb out of bin with .. steps. Cleaning it first gives the real
        // folder, which mkpath then creates.
        const QString modulePath = QDir::cleanPath(patch.Path(moduleAt));
        QVERIFY(QDir().mkpath(QFileInfo(modulePath).path()));
        if (library)
            QVERIFY(QFile::copy(QStringLiteral(MENDKIT_PICTURE_MODULE), modulePath));
        else
            patch.WriteFile(QDir(patch.Folder()).relativeFilePath(modulePath), "not a library\n");

        // Cli would start the program under test from its usual place, so the copy in bin is
        // started directly, with work as its folder.
        const ProcessRun run =
            RunProcess(program, {"export-wav", "p.muo", "--dir", "wav"}, patch.Path("work"), 60000);
        if (refusal.isEmpty()) {
            QVERIFY2(run.code == 0, qPrintable(run.err));
            QCOMPARE(patch.ReadFile("work/wav/8_3.wav"), mSoundWave::ToWav(sound).bytes);
            return;
        }
        QCOMPARE(run.code, 1);
        // The refusal is to be a single line: the count of line ends catches further messages, for
        // instance one for each block that could not be exported.
        QVERIFY2(run.err.startsWith("mendkit-cli: the picture module ") && run.err.contains(refusal) &&
                     run.err.count('\n') == 1,
                 qPrintable(run.err));
        // The module is needed before anything is written, so a refused export must not even leave
        // its output folder.
        QVERIFY(!QFileInfo::exists(patch.Path("work/wav")));
    }

    // The same steps through the window's library calls and through the
    // command line give the same bytes.
    void sameBytesAsTheLibrary()
    {
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        // The library's install and the command's each get a folder with a verdata.mul of their
        // own. Sharing one would make the second install start from the result of the first.
        patch.WriteFile("verdata.mul", EmptyVerdata());
        QDir().mkpath(patch.Path("cli"));
        patch.WriteFile("cli/verdata.mul", EmptyVerdata());

        // The range 0 to 400000 reaches past the last Art block, so the library takes the whole
        // index, as the command does when --blocks is not given.
        QVERIFY(mMuls::LoadMUL(patch.store, patch.Path("art.mul"), patch.Path("artidx.mul"), 4, 0, 400000));
        QVERIFY(mPatch::SaveMUO(patch.store, patch.Path("library.muo")));
        QVERIFY(mVerdata::ExportVerdata(patch.store, patch.Folder()));

        QCOMPARE(Cli({"import", "cli.muo", "Art", "art.mul", "artidx.mul"}, patch.Folder()).code, 0);
        QCOMPARE(Cli({"install", "cli.muo", "--dir", "cli"}, patch.Folder()).code, 0);
        QCOMPARE(patch.ReadFile("cli.muo"), patch.ReadFile("library.muo"));
        QCOMPARE(patch.ReadFile("cli/verdata.mul"), patch.ReadFile("verdata.mul"));
        // The backup holds the file as it was before the install, here the bare count of 0.
        QCOMPARE(patch.ReadFile("cli/verdata.bak"), EmptyVerdata());
    }

    // The compact install, the compact command and what info and verify
    // tell of the files before and after.
    void compactInstallAndVerify()
    {
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        QCOMPARE(
            Cli({"import", "p.muo", "Art", "art.mul", "artidx.mul", "--blocks", "0:1"}, patch.Folder()).code,
            0);
        // The table has one case for each finding: Art 1 twice with different data, and Gumps 3
        // without data. Both gumps have the extra 0 and so a width and height of 0. The copy is
        // made now because the install below rewrites verdata.mul, while the compact command needs
        // the same old bytes.
        const QByteArray old = Verdata({{4, 1, "old"}, {12, 2, "gump"}, {4, 1, "older"}, {12, 3, {}}});
        patch.WriteFile("verdata.mul", old);
        patch.WriteFile("copy.mul", old);

        const ProcessRun info = Cli({"info", "verdata.mul"}, patch.Folder());
        QCOMPARE(info.code, 0);
        QVERIFY2(info.out.startsWith("verdata file\nEntries: 4\nDuplicates: 1\nWithout data: 1\n"),
                 qPrintable(info.out));
        const ProcessRun before = Cli({"verify", "verdata.mul"}, patch.Folder());
        QCOMPARE(before.code, 1);
        QCOMPARE(before.out,
                 QStringLiteral("duplicate keys on which first-wins and last-wins readers disagree: 1 "
                                "(Art 0x1)\n"
                                "Gumps entries without data: 1 (Gumps 0x3)\n"
                                "gump extras with a width or height of 0: 2 (Gumps 0x2, Gumps 0x3)\n"));

        // Compacting leaves one entry a key. The patch's Art 0 and 1 take the place of both old
        // entries of Art 1, Gumps 2 is kept from the old file, and Gumps 3 is dropped since it has
        // no data. The result has three entries and offsets counted from the shorter table.
        QCOMPARE(Cli({"install", "p.muo", "--dir", ".", "--compact"}, patch.Folder()).code, 0);
        QCOMPARE(patch.ReadFile("verdata.bak"), old);
        QCOMPARE(patch.ReadFile("verdata.mul"),
                 Verdata({{4, 0, QByteArray(1, '\0')}, {4, 1, QByteArray(2, '\1'), 16}, {12, 2, "gump"}}));

        const ProcessRun compact = Cli({"compact", "copy.mul"}, patch.Folder());
        QCOMPARE(compact.code, 0);
        QCOMPARE(compact.out, QStringLiteral("copy.mul: 4 entries, now 2\n"));
        QCOMPARE(patch.ReadFile("copy.bak"), old);
        // Without a patch the last entry of a repeated key stays: "older" wins over "old".
        // Together with the dropped Gumps 3 that makes two entries out of four.
        QCOMPARE(patch.ReadFile("copy.mul"), Verdata({{4, 1, "older"}, {12, 2, "gump"}}));
    }

    // The codes tell two outcomes apart: 1 when the file was examined and something was found, 2
    // when the check could not be made at all. Findings go to standard output, reasons and remarks
    // to standard error.
    void verifyExitCodes_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: none
        QTest::addColumn<bool>("wine");       // the registry names the game's folder
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        // With an index of one record Art 0 is inside and Art 1 is past the end. The three rows
        // that use this file differ in which game folder the command is led to.
        const QByteArray inGame = Verdata({{4, 0, "in"}, {4, 1, "past"}});
        QTest::newRow("clean") << Verdata({{4, 1, "art"}}) << false << QStringList() << 0 << ""
                               << "";
        QTest::newRow("findings")
            << Verdata({{8, 1, "sound"}}) << false << QStringList() << 1
            << "Sound entries, a kind no known client reads from verdata: 1 (Sound 0x1)\n"
            << "";
        // 600 entries for FileIDs 300 to 899, plus one before and one after them, give 602. Output
        // must not grow with them: a finding names its first five entries in table order, 1000 and
        // then 300 to 303, and ends in dots. The two without data are counted in both findings.
        QList<Entry> noKinds{{1000, 0, {}}};
        for (qint32 fileId = 300; fileId < 900; ++fileId)
            noKinds.append({fileId, 0, "x"});
        noKinds.append({-1, 0, {}});
        QTest::newRow("many FileIDs past 255, one line per finding")
            << Verdata(noKinds) << false << QStringList() << 1
            << "entries without data of FileIDs outside 0 to 255: 2 (FileID 1000 0x0, FileID -1 0x0)\n"
               "entries of FileIDs outside 0 to 255, which name no kind: 602 (FileID 1000 0x0, FileID 300 "
               "0x0, FileID 301 0x0, FileID 302 0x0, FileID 303 0x0, ...)\n"
            << "";
        // A negative count can be read, so it is a finding with code 1. The next row has two bytes
        // where the count needs four; there is nothing to examine and the code is 2.
        QByteArray negative;
        le::AppendI32(negative, -5);
        QTest::newRow("negative entry count") << negative << false << QStringList() << 1
                                              << "a negative entry count in the header: -5\n"
                                              << "";
        QTest::newRow("no entry count")
            << QByteArray("ab") << false << QStringList() << 2 << ""
            << "mendkit-cli: verdata.mul: cannot be read (the file has no entry count)\n";
        QTest::newRow("no file") << QByteArray() << false << QStringList() << 2 << ""
                                 << "mendkit-cli: verdata.mul: no such file\n";
        // The placeholder takes "Art, " when the folder lacks the Art files as well. WINE in front
        // of it stands for the prefix's path, which is not known until the test has made its
        // folder.
        const QString lacking =
            " has no file of Map, Statics, %1Anim, Sound, Texmaps, Gumps, Multis, Skills, Tiledata, Hues, "
            "Light: their block numbers are not checked\n";
        QTest::newRow("the game of the Wine prefix")
            << inGame << true << QStringList() << 1
            << "Art blocks no client of the game's folder takes, at or past its 1 record of artidx.mul: 1 "
               "(Art 0x1)\n"
            << "WINE" + lacking.arg("");
        // The folder given has none of the game's files, and it is used although the prefix would
        // offer better ones. With no index to check against, Art 1 is no finding and the code is
        // 0.
        QTest::newRow("a game folder given") << inGame << true << QStringList{"--game", "."} << 0 << ""
                                             << "." + lacking.arg("Art, ");
        QTest::newRow("no such game folder") << inGame << false << QStringList{"--game", "none"} << 2 << ""
                                             << "mendkit-cli: none: no such folder\n";
    }

    void verifyExitCodes()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, wine);
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        TestPatch patch;
        // A null array means that no file is written, which is different from an empty file.
        // QByteArray() in the rows is null.
        if (!file.isNull()) patch.WriteFile("verdata.mul", file);
        if (wine) {
            err.replace("WINE", QDir::toNativeSeparators(WineGameFolder(patch)));
            // The child process inherits this environment, and so the prefix reaches the command
            // without an option.
            qputenv("WINEPREFIX", QFile::encodeName(patch.Path("wine")));
        }
        const ProcessRun run = Cli(QStringList{"verify", "verdata.mul"} + options, patch.Folder());
        QCOMPARE(run.code, code);
        QCOMPARE(run.out, out);
        QCOMPARE(run.err, err);
    }

    // Each refusal of compact names the file and what is wrong with it, and
    // leaves it as it was.
    void compactRefusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("err"); // DIR/: the test's folder
        QByteArray negative, cut;
        le::AppendI32(negative, -5);
        // The header promises 3 entries, whose table would need 4 + 3 * 20 = 64 bytes. The file
        // has 26: the count, one entry and two bytes of data at offset 24. The entry itself is
        // sound, so the refusal has to come from the count.
        le::AppendI32(cut, 3);
        for (qint32 field : {4, 1, 24, 2, 0})
            le::AppendI32(cut, field);
        cut += "ab";
        QTest::newRow("negative count") << "verdata.mul" << negative
                                        << "Unable to compact DIR/verdata.mul: DIR/verdata.mul has a negative entry count "
                                           "in its header (-5). The file is unchanged.\n"
                                           "mendkit-cli: verdata.mul: not compacted\n";
        QTest::newRow("table cut") << "copy.mul" << cut
                                   << "Unable to compact DIR/copy.mul: DIR/copy.mul counts 3 entries in its header, but "
                                      "holds 1. The file is unchanged.\nmendkit-cli: copy.mul: not compacted\n";
        QTest::newRow("a MUO") << "p.muo" << MuoBytes({{4, 1, "a"}})
                               << "mendkit-cli: p.muo: not a verdata file but a MUO patch file\n";
        QTest::newRow("text") << "notes.mul" << QByteArray("hello world, no verdata\n")
                              << "mendkit-cli: notes.mul: not a verdata file (its head is no verdata entry "
                                 "table)\n";
    }

    void compactRefusals()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, err);
        TestPatch patch;
        patch.WriteFile(file, bytes);
        // The snapshot covers the whole folder, so a backup or a temporary file left by a refused
        // compact would be noticed as well as a change to the file. The names data and tmp are
        // left out of both snapshots.
        const auto before = FolderSnapshot(patch.Folder(), {"data", "tmp"});
        const ProcessRun run = Cli({"compact", file}, patch.Folder());
        QCOMPARE(run.code, 1);
        // The library's message gives the full path in native form, while the line that starts
        // with mendkit-cli gives the name as typed. DIR/ marks the places where the first form is
        // expected.
        QCOMPARE(run.err, err.replace("DIR/", QDir::toNativeSeparators(patch.Path(QString()))));
        QCOMPARE(FolderSnapshot(patch.Folder(), {"data", "tmp"}), before);
    }

    // A compact that is done says so, also where standard output cannot
    // take its line.
    void compactIntoAFullOutputSaysItIsDone()
    {
#ifndef Q_OS_LINUX
        QSKIP("/dev/full is Linux's");
#else
        TestPatch patch;
        patch.WriteFile("copy.mul", Verdata({{4, 1, "old"}, {4, 1, "new"}}));
        // Cli collects standard output, but here it has to go to a device on which writes fail for
        // want of space. The process is therefore set up by hand and then waited for in the same
        // way as elsewhere.
        QProcess process;
        process.setWorkingDirectory(patch.Folder());
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(MENDKIT_CLI), {"compact", "copy.mul"});
        const ProcessRun run = FinishProcess(process, 60000);
        // The command reports failure because its line was lost, but the file has been rewritten
        // by then. The message has to say so, or a user would take the exit code for a compact
        // that did not happen.
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err, QStringLiteral("mendkit-cli: cannot write to standard output, but this is done: "
                                         "copy.mul: 2 entries, now 1\n"));
        QCOMPARE(patch.ReadFile("copy.mul"), Verdata({{4, 1, "new"}}));
#endif
    }

    // MENDKIT_GAME_DIR names the game's folder for every command that needs
    // it, before the registry; --game comes before the variable.
    void gameFolderOfTheEnvironment()
    {
        TestPatch patch;
        patch.WriteFile("verdata.mul", Verdata({{4, 0, "in"}, {4, 1, "past"}}));
        const QString game = WineGameFolder(patch); // the prefix itself is not used
        QVERIFY(QDir(patch.Folder()).mkdir("other"));
        patch.WriteFile("other/art.mul", {});
        // 24 bytes are two index records, one more than in the other folder. Art 1 is past the end
        // there and inside here, so the exit code shows which folder was used.
        patch.WriteFile("other/artidx.mul", QByteArray(24, '\0'));
        qputenv(cUO::kEnvironmentVariable, QFile::encodeName(game));
        const ProcessRun named = Cli({"verify", "verdata.mul"}, patch.Folder());
        const ProcessRun given = Cli({"verify", "verdata.mul", "--game", "other"}, patch.Folder());
        // The variable is removed before the first check because a failing QCOMPARE returns from
        // the test at once, and later tests would then run with this folder set.
        qunsetenv(cUO::kEnvironmentVariable);
        QCOMPARE(named.code, 1);
        QVERIFY2(named.out.contains("at or past its 1 record of artidx.mul: 1 (Art 0x1)"), qPrintable(named.out));
        QCOMPARE(given.code, 0);
    }

    // The message is a part of what standard error must contain, not the whole. Exact exit codes
    // are checked in exitCodesAndRefusals; here it is enough that the code is not 0 and the patch
    // stays as it was.
    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command 'frobnicate'";
        QTest::newRow("missing file") << QStringList{"list", "missing.muo"} << "missing.muo: no such file";
        QTest::newRow("not a patch file") << QStringList{"list", "art.mul"} << "art.mul: neither a MUO";
        QTest::newRow("unknown kind")
            << QStringList{"import", "p.muo", "Armour", "art.mul"} << "'Armour' is no kind";
        QTest::newRow("index missing")
            << QStringList{"import", "p.muo", "Art", "art.mul"} << "Art needs its index file as IDX";
        QTest::newRow("bad range") << QStringList{"import", "p.muo", "muo", "p.muo", "--fileids", "0:300"}
                                   << "--fileids wants A:B";
        QTest::newRow("dat of the map")
            << QStringList{"export-dat", "p.muo", "--kind", "Map"} << "Map blocks have no .dat files";
        QTest::newRow("install without verdata.mul")
            << QStringList{"install", "p.muo", "--dir", "."} << "There is no verdata.mul in ";
        QTest::newRow("delete from a missing patch")
            << QStringList{"delete", "none.muo", "--kind", "4"} << "none.muo: no such file";
        QTest::newRow("compact of a missing file")
            << QStringList{"compact", "none.mul"} << "none.mul: no such file";
        // A backup gets the file's name with the suffix bak, as copy.mul gets copy.bak. For p.bak
        // that is the file itself, so there would be no place for the old bytes.
        QTest::newRow("compact over its own backup")
            << QStringList{"compact", "p.bak"} << "Unable to compact p.bak in place";
        QTest::newRow("pictures of a table kind")
            << QStringList{"export-image", "p.muo", "--kind", "Skills"} << "Skills blocks are no pictures";
        QTest::newRow("a picture as a table kind")
            << QStringList{"import-image", "p.muo", "--kind", "Skills", "--dir", "."}
            << "Skills blocks are not made from pictures";
        QTest::newRow("a picture given two ways")
            << QStringList{"import-image", "p.muo", "--kind", "Art", "--dir", ".", "--block", "1", "art.mul"}
            << "give either --block N and FILE after PATCH.muo, or --dir DIR alone";
        QTest::newRow("a land tile of another size")
            << QStringList{"import-image", "p.muo", "--kind", "Art", "--block", "1", "wide.png"}
            << "wide.png: a land tile is a 44 x 44 picture; this one is 45 x 44";
        QTest::newRow("a sound of another rate")
            << QStringList{"import-wav", "p.muo", "--block", "1", "fast.wav"}
            << "fast.wav: the WAV file cannot be a sound: it is PCM 16-bit mono at 44100 Hz";
        QTest::newRow("the extra of a block not in the patch")
            << QStringList{"set-extra", "p.muo", "--kind", "Gumps", "--block", "1", "0x10001"}
            << "Gumps block 1 is not in the patch";
        QTest::newRow("an extra that is no number")
            << QStringList{"set-extra", "p.muo", "--kind", "Gumps", "--block", "1", "wide"}
            << "VALUE wants 32 bits";
        QTest::newRow("too many arguments")
            << QStringList{"info", "a", "b"} << "usage: mendkit-cli info FILE";
        // The last Art block, 0x13FFF, is 81919. The rows start one past it, once as 0x14000 and
        // once as 81920, and the message repeats the range as it was typed.
        const QString pastArt = "lies past the last block: Art blocks are 0x0 to 0x13FFF";
        QTest::newRow("blocks past the kind's last")
            << QStringList{"delete", "p.muo", "--kind", "Art", "--blocks", "0x14000:0x20000"}
            << "--blocks 0x14000:0x20000 " + pastArt;
        QTest::newRow("an import past the kind's last")
            << QStringList{"import", "p.muo", "Art", "art.mul", "artidx.mul", "--blocks", "81920:81921"}
            << "--blocks 81920:81921 " + pastArt;
        // A muo import can bring in blocks of many kinds, so no single kind's limit applies; the
        // range is held against the highest block number among them, 0x6FFFF.
        QTest::newRow("blocks past every kind's last")
            << QStringList{"import", "p.muo", "muo", "p.muo", "--blocks", "0x70000:0x70000"}
            << "--blocks 0x70000:0x70000 lies past the last block: the blocks of FileIDs 0 to 255 are 0x0 to "
               "0x6FFFF";
        QTest::newRow("blocks backwards")
            << QStringList{"export-image", "p.muo", "--kind", "Art", "--blocks", "5:3"}
            << "--blocks 5:3 runs backwards: the first number goes first (3:5)";
        QTest::newRow("FileIDs backwards")
            << QStringList{"import", "p.muo", "muo", "p.muo", "--fileids", "5:3"}
            << "--fileids 5:3 runs backwards";
    }

    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        QCOMPARE(Cli({"import", "p.muo", "Art", "art.mul", "artidx.mul"}, patch.Folder()).code, 0);
        // An empty but well-formed verdata file, so that compacting p.bak is refused for its name
        // and not for its contents.
        patch.WriteFile("p.bak", EmptyVerdata());
        // One pixel too wide for a land tile, and otherwise a readable picture, so the refusal
        // must be about the size.
        QVERIFY(QImage(45, 44, QImage::Format_ARGB32).save(patch.Path("wide.png")));
        QByteArray fast = mSoundWave::ToWav(BlockEncoders::Sound(QStringLiteral("x"), {1, 2})).bytes;
        // The four bytes at offset 24 of a WAV header are the sample rate. Changing them alone
        // leaves a file that is still well formed, but at a rate that a sound block cannot have.
        le::PutI32(fast.data() + 24, 44100);
        patch.WriteFile("fast.wav", fast);
        const QByteArray before = patch.ReadFile("p.muo");
        const ProcessRun run = Cli(arguments, patch.Folder());
        QVERIFY2(run.code != 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(patch.ReadFile("p.muo"), before);
    }

    // A file the readers refuse writes nothing to the log: the reason
    // reaches the user directly, and nothing points at a log to read.
    void refusedFilesTellTheirReason_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The length is given because the bytes include zeros; without it the array would end at
        // the first of them, and the file would be refused as cut short instead of for its
        // version.
        QByteArray muoVersion2("MUOP\x02\0\0\0", 8);
        QTest::newRow("MUO of version 2")
            << QStringList{"list", "v2.muo"} << "v2.muo" << muoVersion2
            << "mendkit-cli: v2.muo: cannot be read completely (unsupported version 2)\n";
        // The version is refused before the header's remaining bytes matter; the eight zeros are
        // there so that the file is not simply too short. The import was to create p.muo, and the
        // message says that it is not saved.
        QTest::newRow("UOP of version 3")
            << QStringList{"import", "p.muo", "uop", "v3.uop"} << "v3.uop"
            << QByteArray("UOP\x03", 4) + QByteArray(8, 0)
            << "mendkit-cli: v3.uop: cannot be imported completely (unsupported version 3); the patch is not "
               "saved\n";
        QTest::newRow("UOP cut in its header")
            << QStringList{"info", "cut.uop"} << "cut.uop" << QByteArray("UOP\x04\x01", 5)
            << "mendkit-cli: cut.uop: cannot be opened as a UOP patch (the header is cut short)\n";
    }

    void refusedFilesTellTheirReason()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TestPatch patch;
        patch.WriteFile(file, bytes);
        const ProcessRun run = Cli(arguments, patch.Folder());
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err, message);
        // TestPatch reads the log back, and an empty list proves that the refusal went to standard
        // error alone.
        QCOMPARE(patch.LogLines(), QStringList());
    }

    // Hidden files are the window's rule; a name on the command line is
    // the user's file, whatever it starts with.
    void namesWithALeadingDotAreFiles()
    {
        TestPatch patch;
        QVERIFY(WriteArt(patch.Folder()));
        QVERIFY(QFile::rename(patch.Path("art.mul"), patch.Path(".art.mul")));
        QVERIFY(QFile::rename(patch.Path("artidx.mul"), patch.Path(".artidx.mul")));
        // The dotted names are used in each role: as the MUL, as the index, as the patch to write
        // and, in the next command, as the patch to read. Record 2 has no data, so the range 0:2
        // brings in two blocks.
        const ProcessRun imported =
            Cli({"import", ".p.muo", "Art", ".art.mul", ".artidx.mul", "--blocks", "0:2"}, patch.Folder());
        QVERIFY2(imported.code == 0, qPrintable(imported.err));
        const ProcessRun again = Cli({"import", "q.muo", "muo", ".p.muo"}, patch.Folder());
        QVERIFY2(again.code == 0, qPrintable(again.err));
        const ProcessRun list = Cli({"list", "q.muo"}, patch.Folder());
        QCOMPARE(list.out, QStringLiteral("Art\t0\t1\t0\nArt\t1\t2\t10\n"));
    }

    // Block numbers as typed: decimal, or hexadecimal after 0x as the
    // lists show them. The blocks 0x10, 0x16, 0xFA0 and 0x4000 tell the
    // two readings apart.
    void blockNumbersInDecimalAndHex_data()
    {
        QTest::addColumn<QString>("blocks");
        QTest::addColumn<QString>("out"); // empty: refused, the patch unchanged
        QTest::addColumn<QString>("left");
        QTest::newRow("hex") << "0xFA0:0xFA0"
                             << "deleted 1 Art block from p.muo\n"
                             << "10 16 4000";
        // 4000 in decimal is 0xFA0. Read as hexadecimal it would delete block 0x4000 instead, with
        // the same summary line, so the blocks left over are what decides.
        QTest::newRow("decimal") << "4000:4000"
                                 << "deleted 1 Art block from p.muo\n"
                                 << "10 16 4000";
        QTest::newRow("hex range") << "0x10:0x16"
                                   << "deleted 2 Art blocks from p.muo\n"
                                   << "FA0 4000";
        // 16:22 is the same range as 0x10:0x16. Taken as hexadecimal it would start at 0x16 and
        // delete one block instead of two.
        QTest::newRow("decimal range") << "16:22"
                                       << "deleted 2 Art blocks from p.muo\n"
                                       << "FA0 4000";
        // The two ends may be written differently: 0X4000 and 16384 are the same block, so the
        // range holds just that one.
        QTest::newRow("both, upper-case X") << "0X4000:16384"
                                            << "deleted 1 Art block from p.muo\n"
                                            << "10 16 FA0";
        QTest::newRow("none in the range") << "0x0:0xF"
                                           << "deleted 0 Art blocks from p.muo\n"
                                           << "10 16 FA0 4000";
        // Refused forms: hexadecimal digits without 0x, 0x without digits, a digit that is not
        // hexadecimal, an exponent, a leading space, negative numbers, numbers past 32 and 64
        // bits, a single number and three numbers. 0x80000000 is 2147483648, one more than a
        // signed 32-bit number holds. The text serves as the row's name too.
        for (const char* refused : {"FA0:FA0", "0x:5", "0x1G:5", "1e3:5", " 5:6", "-0x5:6", "-1:5",
                                    "0:0x80000000", "0:99999999999999999999", "5", "1:2:3"})
            QTest::newRow(refused) << refused << ""
                                   << "10 16 FA0 4000";
    }

    void blockNumbersInDecimalAndHex()
    {
        QFETCH(QString, blocks);
        QFETCH(QString, out);
        QFETCH(QString, left);
        TestPatch patch;
        patch.WriteFile("p.muo",
                        MuoBytes({{4, 0x10, "a"}, {4, 0x16, "b"}, {4, 0xFA0, "c"}, {4, 0x4000, "d"}}));
        const QByteArray before = patch.ReadFile("p.muo");
        const ProcessRun run = Cli({"delete", "p.muo", "--kind", "Art", "--blocks", blocks}, patch.Folder());
        QCOMPARE(run.out, out);
        // An empty expected output marks a refused row. The message must mention 0x, since that is
        // what tells a user who typed FA0 how to write it, and the patch must be unchanged to the
        // byte.
        if (out.isEmpty()) {
            QCOMPARE(run.code, 1);
            QVERIFY2(run.err.startsWith("mendkit-cli: --blocks wants ") && run.err.contains("0x"),
                     qPrintable(run.err));
            QCOMPARE(patch.ReadFile("p.muo"), before);
        } else {
            QVERIFY2(run.code == 0, qPrintable(run.err));
        }
        const ProcessRun list = Cli({"list", "p.muo"}, patch.Folder());
        QStringList ids;
        // The second column of the list is the block number in hexadecimal without 0x, which is
        // the form the rows give in their last column.
        for (const QString& line : list.out.split('\n', Qt::SkipEmptyParts))
            ids << line.section('\t', 1, 1);
        QCOMPARE(ids.join(' '), left);
    }

    // One exit code for every mistake in the arguments, none for help and
    // the version; files of the wrong kind are told as such.
    void exitCodesAndRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err"); // what standard error begins with
        QTest::newRow("no arguments") << QStringList() << 2 << "Usage: mendkit-cli COMMAND";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "mendkit-cli: unknown command";
        QTest::newRow("unknown option")
            << QStringList{"info", "--bogus", "p.muo"} << 2 << "mendkit-cli: Unknown option 'bogus'";
        QTest::newRow("too many arguments")
            << QStringList{"info", "a", "b"} << 2 << "mendkit-cli: usage: mendkit-cli info FILE";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "";
        QTest::newRow("help-all") << QStringList{"delete", "--help-all"} << 0 << "";
        QTest::newRow("info of an unknown file")
            << QStringList{"info", "notes.txt"} << 1
            << "mendkit-cli: notes.txt: neither a MUO or UOP patch file nor a verdata file";
        QTest::newRow("verify of a MUO") << QStringList{"verify", "p.muo"} << 2
                                         << "mendkit-cli: p.muo: not a verdata file but a MUO patch file";
        QTest::newRow("verify of a text")
            << QStringList{"verify", "notes.txt"} << 2 << "mendkit-cli: notes.txt: not a verdata file";
    }

    void exitCodesAndRefusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, err);
        TestPatch patch;
        patch.WriteFile("p.muo", MuoBytes({{4, 1, "a"}}));
        patch.WriteFile("notes.txt", "a few words\n");
        const ProcessRun run = Cli(arguments, patch.Folder());
        QCOMPARE(run.code, code);
        // Every text starts with an empty one, so the rows that expect silence need the separate
        // check that standard error is empty.
        QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.startsWith(err), qPrintable(run.err));
        // After a failure the usage text belongs on standard error, where it does not get into
        // output that is piped onwards.
        if (code != 0) QVERIFY2(!run.out.contains("Usage"), qPrintable(run.out));
    }

    void versionAndHelpAll()
    {
        TestPatch patch;
        const ProcessRun version = Cli({"--version"}, patch.Folder());
        // The pattern covers the whole output: the program's name, three numbers and the line end.
        // The numbers themselves are left open, so a new version does not break the test.
        QVERIFY2(QRegularExpression("^mendkit-cli \\d+\\.\\d+\\.\\d+\n$").match(version.out).hasMatch(),
                 qPrintable(version.out));
        const ProcessRun helpAll = Cli({"delete", "--help-all"}, patch.Folder());
        QVERIFY(helpAll.out.startsWith("Usage: mendkit-cli delete PATCH.muo"));
        QVERIFY(helpAll.out.contains("--blocks"));
        // Qt's command line parser can add options of its own to this help, such as -platform.
        // They would mean nothing to a user of this command, so none of them may appear, nor the
        // option help-all itself.
        QVERIFY2(!helpAll.out.contains("Qt") && !helpAll.out.contains("-platform") &&
                     !helpAll.out.contains("help-all"),
                 qPrintable(helpAll.out));
        QVERIFY(Cli({"--help"}, patch.Folder()).out.contains("0xFA0"));
    }

    // The commands that change a file say in one line what they did.
    void changesAreSummed()
    {
        TestPatch patch;
        // The range 0:0x2 takes Art 1 and 2 and leaves out Sound 3, as it applies to the block
        // numbers of whatever kinds the patch holds.
        patch.WriteFile("p.muo", MuoBytes({{4, 1, "a"}, {4, 2, "b"}, {8, 3, "c"}}));
        QVERIFY(QDir().mkpath(patch.Path("vd")));
        patch.WriteFile("vd/verdata.mul", EmptyVerdata());
        const ProcessRun imported =
            Cli({"import", "q.muo", "muo", "p.muo", "--blocks", "0:0x2"}, patch.Folder());
        QVERIFY2(imported.code == 0, qPrintable(imported.err));
        QCOMPARE(imported.out, QStringLiteral("imported 2 blocks from p.muo into q.muo\n"));
        // Block 1 is already in q.muo. It is replaced and still counted as imported, and the
        // install below finds 2 blocks, not 3.
        const ProcessRun again = Cli({"import", "q.muo", "muo", "p.muo", "--blocks", "1:1"}, patch.Folder());
        QCOMPARE(again.out, QStringLiteral("imported 1 block from p.muo into q.muo\n"));
        const ProcessRun installed = Cli({"install", "q.muo", "--dir", "vd"}, patch.Folder());
        QVERIFY2(installed.code == 0, qPrintable(installed.err));
        QCOMPARE(installed.out,
                 QStringLiteral("installed 2 blocks of q.muo into vd/verdata.mul; the previous one is "
                                "kept as vd/verdata.bak, the first one as vd/verdata.mul.orig\n"));
    }

    // The folder installed into is the client's: the summary counts the
    // entries, old and new, past what its files hold.
    void installCountsEntriesNoClientTakes()
    {
        TestPatch patch;
        patch.WriteFile("p.muo", MuoBytes({{4, 1, "in"}, {4, 5, "past"}}));
        QVERIFY(QDir().mkpath(patch.Path("vd")));
        // With 196 bytes a map block, map0.mul has the blocks 0 to 2, and the index of 24 bytes
        // has the Art blocks 0 and 1. So of the old entries Map 400000 is too high and of the
        // patch's Art 5, which makes the 2 of the summary. Both are installed nevertheless.
        patch.WriteFile("vd/verdata.mul",
                        Verdata({{0, 400000, QByteArray(196, 'm')}, {0, 2, QByteArray(196, 'm')}}));
        patch.WriteFile("vd/map0.mul", QByteArray(3 * 196, '\0'));
        patch.WriteFile("vd/art.mul", {});
        patch.WriteFile("vd/artidx.mul", QByteArray(2 * 12, '\0'));
        const ProcessRun installed = Cli({"install", "p.muo", "--dir", "vd"}, patch.Folder());
        QVERIFY2(installed.code == 0, qPrintable(installed.err));
        QCOMPARE(installed.out,
                 QStringLiteral("installed 2 blocks of p.muo into vd/verdata.mul; the previous one is "
                                "kept as vd/verdata.bak, the first one as vd/verdata.mul.orig; 2 "
                                "entries no client of vd takes (verify --game names them)\n"));
    }

    // A folder without verdata.mul gets one only with --create; --append
    // keeps the old entries in front of the patch's.
    void installCreatesOnlyWhenAsked()
    {
        TestPatch patch;
        patch.WriteFile("p.muo", MuoBytes({{4, 1, "a"}}));
        QVERIFY(QDir().mkpath(patch.Path("vd")));
        // Without --create the install must fail before it writes: the folder is still empty
        // afterwards, with no backup and no started file in it.
        const ProcessRun refused = Cli({"install", "p.muo", "--dir", "vd"}, patch.Folder());
        QCOMPARE(refused.code, 1);
        QCOMPARE(refused.err,
                 "There is no verdata.mul in " + QDir::toNativeSeparators(patch.Path("vd")) +
                     ".\nmendkit-cli: vd/verdata.mul: the patch was not installed (--create makes "
                     "one)\n");
        QVERIFY(QDir(patch.Path("vd")).isEmpty());

        const ProcessRun created = Cli({"install", "p.muo", "--dir", "vd", "--create"}, patch.Folder());
        QVERIFY2(created.code == 0, qPrintable(created.err));
        QCOMPARE(created.out, QStringLiteral("installed 1 block of p.muo into vd/verdata.mul (there was none "
                                             "before; vd/verdata.mul.orig stands for that)\n"));
        QCOMPARE(patch.ReadFile("vd/verdata.mul"), Verdata({{4, 1, "a"}}));
        // There was no earlier file to keep, so an empty verdata stands in its place under the
        // name orig. Putting it back gives a client no replaced blocks, the same as having no
        // file.
        QCOMPARE(patch.ReadFile("vd/verdata.mul.orig"), EmptyVerdata());

        patch.WriteFile("q.muo", MuoBytes({{4, 1, "b"}}));
        const ProcessRun appended = Cli({"install", "q.muo", "--dir", "vd", "--append"}, patch.Folder());
        QVERIFY2(appended.code == 0, qPrintable(appended.err));
        // Both entries have the same key, and appending keeps the old one and puts the new one
        // behind it. A reader that lets the last entry win then gets "b".
        QCOMPARE(patch.ReadFile("vd/verdata.mul"), Verdata({{4, 1, "a"}, {4, 1, "b"}}));
        // The second install must not touch the orig file: it keeps the state before the first
        // one, while a copy made now would hold the entry "a".
        QCOMPARE(patch.ReadFile("vd/verdata.mul.orig"), EmptyVerdata());
    }

    // Relative names depend on the folder the command runs in, so the general help and the help of
    // a single command both have to explain it.
    void helpNamesTheWorkingFolder()
    {
        TestPatch patch;
        const ProcessRun top = Cli({"--help"}, patch.Folder());
        QCOMPARE(top.code, 0);
        QVERIFY(top.out.contains(QStringLiteral("Working folder")));
        const ProcessRun import = Cli({"import", "--help"}, patch.Folder());
        QCOMPARE(import.code, 0);
        QVERIFY(import.out.contains(QStringLiteral("--fileids")));
        QVERIFY(import.out.contains(QStringLiteral("Working folder")));
    }
};

// The guiless main makes a QCoreApplication, so the tests run without a display; QImage works
// without one. Since the class with Q_OBJECT stands in this source file and not in a header, the
// moc file has to be included after it.
QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
