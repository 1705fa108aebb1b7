// Writes the seed corpus of the fuzz targets: small valid files of every
// format, one folder per target (muo, uop, verdata, mul, tiledata, myp, decoders)
// under the folder given. MUO and verdata files come from the program's own
// writers, the decoders' blocks from the tests' encoders, the rest is put
// together here byte by byte.
#include "core/cMUO.h"
#include "core/cUOP.h"
#include "fuzz/DecoderInput.h"
#include "fuzz/MulInput.h"
#include "gamefiles/cVerdata.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mMuls.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"
#include "tests/BlockEncoders.h"
#include "tests/ContainerEncoder.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <vector>

namespace
{

// Set in a MUO FileID field when the kind's put-in-verdata flag is 0.
constexpr qint32 kNotInVerdataBit = 0x40;

// A block to be saved in a MUO or verdata file. The FileID is wider than a byte here and may carry
// kNotInVerdataBit; WriteVerdata narrows it.
struct Block {
    qint32 fileId;
    qint32 number;
    qint32 extra;
    qint32 size; // 0 or less: no data
};

// Bytes that differ from block to block, so the targets can tell them apart.
QByteArray Pattern(qint32 size, int seed)
{
    // A size of -1 gives an empty array just as 0 does, so callers can pass a record's size field
    // on unchanged.
    QByteArray bytes(qMax(size, 0), '\0');
    // Seed 1 gives 31, 38, 45 and seed 2 gives 62, 69, 76. As 7 is odd, a block repeats itself
    // only after 256 bytes.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + seed * 31) & 0xFF);
    return bytes;
}

// Ends the writing of seeds at the first step that fails; main catches the Failure and prints it.
void Require(bool done, const QString& what)
{
    if (!done) Fail(what);
}

void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    // An older seed of the same name is replaced whole, and a write that takes fewer bytes than
    // given counts as failed.
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString()));
}

void WriteMuo(const QString& fileName, const std::vector<Block>& blocks)
{
    cMUO muo;
    Require(muo.cCreate(fileName) == FileResult::Success, muo.ErrorString());
    // The block number is also the pattern's seed. Blocks with the same number therefore start
    // alike: the second Art block 5 in kinds.muo holds the first 3 of the 10 bytes of the earlier
    // one.
    for (const Block& block : blocks)
        muo.cSave(block.fileId, block.number, block.extra, Pattern(block.size, block.number), block.size);
    Require(muo.cClose() == FileResult::Success, muo.ErrorString());
}

void WriteMuoSeeds(const QDir& dir)
{
    WriteMuo(dir.filePath(QStringLiteral("empty.muo")), {});
    // The last record repeats Art block 5 with another extra and size, so a load meets a
    // duplicate. Sizes 0 and -1 give both forms of a record without data.
    WriteMuo(dir.filePath(QStringLiteral("kinds.muo")), {{FileId::Art, 5, 0, 10},
                                                         {FileId::Gumps + kNotInVerdataBit, 1, 0x00200010, 0},
                                                         {FileId::Map, 3, -1, 196},
                                                         {FileId::Statics + kNotInVerdataBit, 7, 0, -1},
                                                         {FileId::Hues, 2, 0, 1220},
                                                         {FileId::Tiledata, 600, 0, 1188},
                                                         {FileId::Art, 5, 1, 3}});
    // A block number above the kind's MaxBlock, a reserved FileID and a
    // FileID without a table, in that order.
    WriteMuo(dir.filePath(QStringLiteral("odd.muo")),
             {{FileId::Sound, 300, 0, 4}, {253, 0, 0, 2}, {FileId::Light, 99, 0, 8}, {1, 0, 0, 0}});
}

// Lays a record out in the order cUOP::cLoad reads it, so the size is written before the extra
// although the parameters come the other way round. Art block 1 with 6 bytes takes 13 + 6 = 19
// bytes; a size of -1 is kept in its field and adds nothing after the head.
QByteArray UopRecord(quint8 fileId, qint32 block, qint32 extra, qint32 size)
{
    QByteArray bytes;
    le::AppendU8(bytes, fileId);
    le::AppendI32(bytes, block);
    le::AppendI32(bytes, size);
    le::AppendI32(bytes, extra);
    return bytes + Pattern(size, block);
}

// The count is written as given and not compared with any records, so the caller has to keep the
// two in step.
QByteArray UopHeader(quint8 version, qint32 count, const QByteArray& name)
{
    QByteArray bytes("UOP");
    le::AppendU8(bytes, version);
    le::AppendI32(bytes, count);
    // Any value does here, since cUOP::ReadHeader stores the field without testing it.
    le::AppendI32(bytes, 0x12345678);
    // The last argument cuts a longer name, and a shorter one is padded, so the field is ten bytes
    // for every name and the first record starts at byte 22. "patch" becomes five letters and five
    // zero bytes.
    if (version == 5) bytes += name.leftJustified(cUOP::kNameSize, '\0', true);
    return bytes;
}

void WriteUopSeeds(const QDir& dir)
{
    // Four records, to match the count of 4 in the headers below. Their sizes are 6, 0, 12 and -1,
    // which makes 19 + 13 + 25 + 13 = 70 bytes.
    const QByteArray records = UopRecord(FileId::Art, 1, 0, 6) + UopRecord(FileId::Sound, 2, 7, 0) +
                               UopRecord(FileId::Multis, 8182, -1, 12) + UopRecord(FileId::Texmaps, 9, 0, -1);
    WriteBytes(dir.filePath(QStringLiteral("v4.uop")), UopHeader(4, 4, {}) + records);
    WriteBytes(dir.filePath(QStringLiteral("v5.uop")), UopHeader(5, 4, "patch") + records);
    // Ten characters fill the name field and leave no zero byte to end it, so a reader has to stop
    // at the field's length.
    WriteBytes(dir.filePath(QStringLiteral("v5-empty.uop")), UopHeader(5, 0, "0123456789"));
}

// The number of table entries must be named at creation, because the table stands before the data
// in verdata.mul.
void WriteVerdata(const QString& fileName, const std::vector<Block>& blocks, qint32 reserved)
{
    cVerdata verdata;
    Require(verdata.cCreate(fileName, reserved) == FileResult::Success, verdata.ErrorString());
    for (const Block& block : blocks)
        verdata.cSave(static_cast<quint8>(block.fileId), block.number, block.extra,
                      Pattern(block.size, block.number), block.size);
    Require(verdata.cClose() == FileResult::Success, verdata.ErrorString());
}

void WriteVerdataSeeds(const QDir& dir)
{
    // Art block 3 is entered twice with different extras and sizes, and the two entries of size -1
    // have no data.
    const std::vector<Block> entries = {{FileId::Art, 3, 0, 16},      {FileId::Gumps, 4, 0x00100010, -1},
                                        {FileId::Statics, 20, 0, 7},  {FileId::Hues, 1, 0, 1220},
                                        {FileId::Animdata, 2, 0, -1}, {FileId::Art, 3, 5, 2},
                                        {FileId::Sound, 256, 0, 4}};
    WriteVerdata(dir.filePath(QStringLiteral("entries.mul")), entries, qint32(entries.size()));
    // More entries reserved than written: the rest stay empty (FileID 255).
    WriteVerdata(dir.filePath(QStringLiteral("reserved.mul")), {entries[0], entries[1]}, 4);
    WriteVerdata(dir.filePath(QStringLiteral("empty.mul")), {}, 0);
}

// Nothing is checked, so the seeds can hold offsets and lengths that lead nowhere.
QByteArray IndexRecord(qint32 offset, qint32 length, qint32 extra)
{
    QByteArray bytes;
    le::AppendI32(bytes, offset);
    le::AppendI32(bytes, length);
    le::AppendI32(bytes, extra);
    return bytes;
}

void WriteMulSeeds(const QDir& dir)
{
    const QByteArray art = Pattern(40, 1);
    // Blocks 0 and 2 share the 40 bytes without a gap, 24 from offset 0 and 16 from offset 24.
    // Block 1, with -1 as offset and length, is absent.
    const QByteArray artIndex = IndexRecord(0, 24, 0) + IndexRecord(-1, -1, -1) + IndexRecord(24, 16, 0x10);
    // One seed holds both files. The index is 3 * 12 = 36 bytes, so MulInput::Split finds the MUL
    // at byte 5 + 36 = 41.
    WriteBytes(dir.filePath(QStringLiteral("art")), MulInput::Join(FileId::Art, artIndex, art));
    // -2 as a length ends an import at that block.
    const QByteArray statics = Pattern(14, 2);
    // The first two records use up the 14 bytes of the MUL, and the third carries the -2.
    const QByteArray staticsIndex = IndexRecord(0, 7, 0) + IndexRecord(7, 7, 0) + IndexRecord(-1, -2, 0);
    WriteBytes(dir.filePath(QStringLiteral("statics")),
               MulInput::Join(FileId::Statics, staticsIndex, statics));
    // Records that point past the end of the MUL, or before it.
    const QByteArray gumpsIndex = IndexRecord(30, 20, 0x00100010) + IndexRecord(-5, 8, 0);
    // The MUL has 40 bytes, while the first record asks for bytes 30 to 49 and the second starts
    // at -5.
    WriteBytes(dir.filePath(QStringLiteral("gumps")),
               MulInput::Join(FileId::Gumps, gumpsIndex, Pattern(40, 3)));
    // A kind of fixed-size blocks needs no index. The length gives two blocks of 708 bytes and 100
    // bytes of a third, so the file ends inside a block.
    WriteBytes(dir.filePath(QStringLiteral("hues")),
               MulInput::Join(FileId::Hues, {}, Pattern(2 * 708 + 100, 4)));
    WriteBytes(dir.filePath(QStringLiteral("map")), MulInput::Join(FileId::Map, {}, Pattern(2 * 196, 5)));
}

void WriteTiledataSeeds(const QDir& dir)
{
    // Three whole land groups and 100 bytes of a fourth: the file ends inside a group and has no
    // static part at all.
    WriteBytes(dir.filePath(QStringLiteral("land.mul")), Pattern(3 * mMuls::kLandGroupSize + 100, 6));
    WriteBytes(dir.filePath(QStringLiteral("one-group.mul")), Pattern(mMuls::kLandGroupSize, 7));
}

// The extra and the block number have the same type, so swapping them would still compile. The
// gump and light decoders are given the extra, the art and tiledata decoders the number.
void WriteDecoderSeed(const QDir& dir, const QString& name, DecoderInput::Layout layout, qint32 extra,
                      qint32 blockNumber, const QByteArray& block)
{
    WriteBytes(dir.filePath(name), DecoderInput::Join(layout, extra, blockNumber, block));
}

std::vector<mHueRamps::Hue> SeedHues()
{
    std::vector<mHueRamps::Hue> hues(8);
    for (int h = 0; h < 8; ++h) {
        // Each hue climbs by one from its own start: hue 2 runs from 0x0842 to 0x0861. The highest
        // value, in hue 7, is 0x1D06, so the top bit stays clear.
        for (int i = 0; i < 32; ++i)
            hues[h].colors[i] = quint16(h * 0x0421 + i);
        hues[h].tableStart = quint16(h);
        hues[h].tableEnd = quint16(h + 31);
        hues[h].name = QStringLiteral("hue %1").arg(h);
    }
    return hues;
}

BlockEncoders::AnimFrame SeedFrame(QPoint center, int width, int height)
{
    BlockEncoders::AnimFrame frame{center, width, height, std::vector<int>(std::size_t(width) * height)};
    // Every fifth pixel gets -1 in place of a palette index, which breaks the rows into runs. In a
    // frame 7 wide these are pixels 4, 9 and 14, in columns 4, 2 and 0, so the gaps shift from row
    // to row. A frame of 0 by 0 has no pixels and skips the loop.
    for (std::size_t i = 0; i < frame.indices.size(); ++i)
        frame.indices[i] = i % 5 == 4 ? -1 : int(i % 256);
    return frame;
}

void WriteDecoderSeeds(const QDir& dir)
{
    namespace enc = BlockEncoders;
    using DecoderInput::Layout;
    // The art decoder is told the block number as well. Land tiles have the numbers below 0x4000,
    // so 5 goes with a land tile and 0x4005 with static art.
    WriteDecoderSeed(dir, QStringLiteral("land"), Layout::Art, 0, 5, enc::LandTile(enc::Pattern(44, 44)));
    WriteDecoderSeed(dir, QStringLiteral("static"), Layout::Art, 0, 0x4005,
                     enc::StaticArt(enc::Pattern(12, 9, 2)));
    // The size travels in the extra, so GumpExtra and the pattern have to name the same 10 by 6.
    WriteDecoderSeed(dir, QStringLiteral("gump"), Layout::Gump, enc::GumpExtra(10, 6), 0,
                     enc::Gump(enc::Pattern(10, 6, 4)));
    WriteDecoderSeed(dir, QStringLiteral("texmap"), Layout::Texmap, 0, 0, enc::Texmap(enc::Pattern(64, 64)));
    // The extra is 0x00040006, and 4 * 6 is the number of levels listed, so a change to one needs
    // a change to the other.
    WriteDecoderSeed(
        dir, QStringLiteral("light"), Layout::Light, (4 << 16) | 6, 0,
        enc::Light({-31, -5, 0, 3, 31, 12, -1, 1, 0, 0, 7, -7, 30, -30, 2, -2, 4, 5, 6, 8, 9, 10, 11, 12}));
    std::array<quint16, 256> palette;
    // Multiples of 0x0081 make all 256 colours differ: entry 1 is 0x0081, entry 254 is 0x7FFE, and
    // the last, 0x807F, is the only one with the top bit set.
    for (int i = 0; i < 256; ++i)
        palette[i] = quint16(i * 0x0081);
    // The frame in the middle is empty, so a decoder has to get past it to reach the third.
    // Centres with negative coordinates are among them.
    WriteDecoderSeed(
        dir, QStringLiteral("anim"), Layout::Anim, 0, 0,
        enc::Anim(palette, {SeedFrame({3, -2}, 7, 5), SeedFrame({0, 0}, 0, 0), SeedFrame({-1, 4}, 4, 3)}));
    // This seed and the next hold the same hues under the same selector, extra and number. The hue
    // decoder is given the block alone and has to tell the two layouts apart from that.
    WriteDecoderSeed(dir, QStringLiteral("hues-verdata"), Layout::Hues, 0, 0,
                     enc::HuesVerdataBlock(SeedHues()));
    WriteDecoderSeed(dir, QStringLiteral("hues-group"), Layout::Hues, 0, 0, enc::HuesGroup(SeedHues()));
    std::vector<mTiledataRows::LandTile> land(32);
    std::vector<mTiledataRows::StaticTile> statics(32);
    for (int i = 0; i < 32; ++i) {
        land[i] = {0, quint32(i), quint16(i + 3), QStringLiteral("land %1").arg(i)};
        statics[i].name = QStringLiteral("item %1").arg(i);
        // Item 0 has bit 0, item 31 has bit 31, so one group tries each of the 32 bits by itself.
        // The 1 is unsigned so that the last shift stays in range.
        statics[i].flags = quint32(1) << i;
    }
    WriteDecoderSeed(dir, QStringLiteral("tiledata-land"), Layout::Tiledata, 0, 7, enc::LandGroup(land));
    // The number chooses between the land and the static decoder. The 0x4000 land tiles in groups
    // of 32 fill blocks 0 to 511, so 7 is a land group and 600 a static one.
    WriteDecoderSeed(dir, QStringLiteral("tiledata-static"), Layout::Tiledata, 0, 600,
                     enc::StaticGroup(statics));
    WriteDecoderSeed(dir, QStringLiteral("skill"), Layout::Skill, 0, 3,
                     enc::Skill({true, QStringLiteral("Magery")}));
    WriteDecoderSeed(dir, QStringLiteral("multi"), Layout::Multi, 0, 9,
                     enc::Multi({{0x0064, -3, 2, 0, 1}, {0x0065, 4, -1, 20, 0}}));
    // Zero and both ends of the 16-bit range are among the samples, which the sound check expects
    // back unchanged from the WAV file.
    WriteDecoderSeed(dir, QStringLiteral("sound"), Layout::Sound, 0, 2,
                     enc::Sound(QStringLiteral("door.wav"), {0, 1000, -1000, 32767, -32768}));
}

// Containers of the tests' encoder: blocks of three slots with an empty
// one, a 12-byte entry header, zlib and transformed entries.
void WriteContainerSeeds(const QDir& dir)
{
    using ContainerEncoder::Entry;
    const std::vector<Entry> entries{
        {"build/artlegacymul/00000000.tga", Pattern(300, 1)},
        {"build/artlegacymul/00000001.tga", Pattern(900, 2), cMYP::Zlib},
        {"", {}},
        {"build/artlegacymul/00000003.tga", Pattern(1500, 3), cMYP::ZlibTransformed, 12},
        {"build/artlegacymul/00000004.tga", Pattern(40, 4), cMYP::Plain, 12}};
    // Five entries in blocks of three slots need a second block, so a reader has to follow the
    // chain of tables.
    WriteBytes(dir.filePath(QStringLiteral("mixed.uop")), ContainerEncoder::Container(entries, {4, 3, 0x28}));
    WriteBytes(dir.filePath(QStringLiteral("converter.uop")), ContainerEncoder::Container({entries[0]}));
    // One container of each kind the import takes, named as the game names them.
    QByteArray gump;
    le::AppendI32(gump, 4);
    le::AppendI32(gump, 2);
    gump += Pattern(40, 5);
    QByteArray multi;
    le::AppendI32(multi, 3);
    // This is the number of pieces and must equal the bound of the loop below.
    le::AppendI32(multi, 2);
    // A piece is ten bytes, a count and that many 32-bit values. Piece 0 has none and takes 14
    // bytes, piece 1 has one and takes 18, so a reader cannot step by a fixed size.
    for (int piece = 0; piece < 2; ++piece) {
        multi += Pattern(10, piece);
        le::AppendI32(multi, piece);
        multi += Pattern(4 * piece, 7);
    }
    // The kind is found from the entries' names, so they come from mGameFolder. The second map
    // entry ends 5 bytes into its second block, and the multis container also holds the housing
    // entry, which is not a multi.
    const std::vector<std::pair<QString, std::vector<Entry>>> kinds{
        {QStringLiteral("gumps.uop"),
         {{mGameFolder::EntryName(FileId::Gumps, 2), gump},
          {mGameFolder::EntryName(FileId::Gumps, 3), gump, cMYP::ZlibTransformed, 12}}},
        {QStringLiteral("sound.uop"), {{mGameFolder::EntryName(FileId::Sound, 1), Pattern(64, 6)}}},
        {QStringLiteral("map.uop"),
         {{mGameFolder::EntryName(FileId::Map, 0), Pattern(3 * 196, 8)},
          {mGameFolder::EntryName(FileId::Map, 1), Pattern(196 + 5, 9)}}},
        {QStringLiteral("multis.uop"),
         {{mGameFolder::EntryName(FileId::Multis, 1), multi, cMYP::Zlib},
          {mGameFolder::HousingEntryName(), Pattern(30, 2), cMYP::Zlib}}}};
    // Two slots to a block are enough to keep each of these containers in a single table.
    for (const auto& [name, kindEntries] : kinds)
        WriteBytes(dir.filePath(name), ContainerEncoder::Container(kindEntries, {5, 2, 0x28}));
}

// mkpath also makes missing parents and succeeds on a folder that exists, so the root need not be
// there and a second run works.
QDir Subfolder(const QString& root, const QString& name)
{
    QDir dir(root);
    Require(dir.mkpath(name), QStringLiteral("cannot make %1 in %2").arg(name, root));
    return QDir(dir.filePath(name));
}

} // namespace

int main(int argc, char** argv)
{
    // A wrong call returns 2, a failure while writing returns 1, so a script can tell them apart.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString root = QFile::decodeName(argv[1]);
    // The first failure ends the run; the seeds written before it stay on disk.
    try {
        WriteMuoSeeds(Subfolder(root, QStringLiteral("muo")));
        WriteUopSeeds(Subfolder(root, QStringLiteral("uop")));
        WriteVerdataSeeds(Subfolder(root, QStringLiteral("verdata")));
        WriteMulSeeds(Subfolder(root, QStringLiteral("mul")));
        WriteTiledataSeeds(Subfolder(root, QStringLiteral("tiledata")));
        WriteContainerSeeds(Subfolder(root, QStringLiteral("myp")));
        WriteDecoderSeeds(Subfolder(root, QStringLiteral("decoders")));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.Description()));
        return 1;
    }
    return 0;
}
