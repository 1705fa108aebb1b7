/*
 * Reads a tiledata group into 32 rows, for land tiles or for static items. The two public decoders
 * differ in the range of block numbers, the group size, the entry layout and the number of the
 * first tile; GroupProblem does the checks for both and ReadGroup the loop. The checks must come
 * first, since the loop reads a full group without looking at the block's size.
 */
#include "pictures/mTiledataRows.h"
#include "gamefiles/mMuls.h"
#include "pictures/DecoderPixels.h"
#include "support/LittleEndian.h"

using namespace DecoderPixels;

namespace mTiledataRows
{

namespace
{

// These tie the entry layouts to the sizes the decoders demand: 4 + 32 * 26 = 836 and 4 + 32 * 37
// = 1188. A changed entry size stops the build instead of shifting every later entry.
static_assert(kGroupHeaderSize + kTilesPerGroup * kLandEntrySize == mMuls::kLandGroupSize);
static_assert(kGroupHeaderSize + kTilesPerGroup * kStaticEntrySize == mMuls::kStaticGroupSize);

constexpr qint32 kLastStaticGroup = 2 * mMuls::kTiledataGroupsPerPart - 1;

// The name starts at 6 and ends at 26, the size of a land entry.
LandTile ReadLandTile(const char* entry, qint32 tile)
{
    return {tile, le::GetU32(entry), le::GetU16(entry + 4), FieldName(entry + 6, kNameSize)};
}

// The fields are packed: the name runs from 17 to 37, and entry 1 starts at the odd offset 4 + 37
// = 41, so each field is fetched by its offset rather than by laying a struct over the bytes.
StaticTile ReadStaticTile(const char* entry, qint32 item)
{
    StaticTile tile;
    tile.item = item;
    tile.flags = le::GetU32(entry);
    tile.weight = le::GetU8(entry + 4);
    tile.quality = le::GetU8(entry + 5);
    tile.misc = le::GetU16(entry + 6);
    tile.unknown2 = le::GetU8(entry + 8);
    tile.quantity = le::GetU8(entry + 9);
    tile.anim = le::GetU16(entry + 10);
    tile.unknown3 = le::GetU8(entry + 12);
    tile.hue = le::GetU8(entry + 13);
    tile.unknown4 = le::GetU8(entry + 14);
    tile.value = le::GetU8(entry + 15);
    tile.height = le::GetU8(entry + 16);
    tile.name = FieldName(entry + 17, kNameSize);
    return tile;
}

// Why the block cannot be read as the group its number names, or empty.
QString GroupProblem(QByteArrayView block, qint32 blockNumber, qint32 first, qint32 last, qint64 size,
                     const QString& kind)
{
    // The number is checked before the size, so a group of the other kind is reported by its
    // number and not as a block of the wrong length.
    if (blockNumber < first || blockNumber > last)
        return QStringLiteral("block %1 is no %2 group (those are %3 to %4)")
            .arg(blockNumber)
            .arg(kind)
            .arg(first)
            .arg(last);
    if (block.size() != size)
        return QStringLiteral("a %1 group has %2 bytes; the block has %3")
            .arg(kind)
            .arg(size)
            .arg(block.size());
    return {};
}

template <class Tile, class ReadTile>
DecodedRows<Tile> ReadGroup(QByteArrayView block, qint32 firstTile, int entrySize, ReadTile read)
{
    DecodedRows<Tile> decoded;
    decoded.rows.reserve(kTilesPerGroup);
    // Row i gets its number from its position, as the entries store none: in land group 3, entry 5
    // is at byte 4 + 26 * 5 = 134 and is tile 96 + 5 = 101.
    for (int i = 0; i < kTilesPerGroup; ++i)
        decoded.rows.push_back(read(block.data() + kGroupHeaderSize + entrySize * i, firstTile + i));
    return decoded;
}

} // namespace

// Only the lower bound is tested; a number past the last static group also answers true and is
// refused by DecodeStaticGroup.
bool IsStaticGroup(qint32 blockNumber)
{
    return blockNumber >= mMuls::kTiledataGroupsPerPart;
}

DecodedRows<LandTile> DecodeLandGroup(QByteArrayView block, qint32 blockNumber)
{
    if (const QString problem = GroupProblem(block, blockNumber, 0, mMuls::kTiledataGroupsPerPart - 1,
                                             mMuls::kLandGroupSize, QStringLiteral("land"));
        !problem.isEmpty())
        return {{}, problem};
    // Land groups start at block 0, so the block number is the group number: block 511 gives tiles
    // 16352..16383.
    return ReadGroup<LandTile>(block, blockNumber * kTilesPerGroup, kLandEntrySize, ReadLandTile);
}

DecodedRows<StaticTile> DecodeStaticGroup(QByteArrayView block, qint32 blockNumber)
{
    if (const QString problem =
            GroupProblem(block, blockNumber, mMuls::kTiledataGroupsPerPart, kLastStaticGroup,
                         mMuls::kStaticGroupSize, QStringLiteral("static"));
        !problem.isEmpty())
        return {{}, problem};
    // Item numbers start again at 0 behind the land groups: block 514 is static group 2 and gives
    // items 64..95.
    return ReadGroup<StaticTile>(block, (blockNumber - mMuls::kTiledataGroupsPerPart) * kTilesPerGroup,
                                 kStaticEntrySize, ReadStaticTile);
}

} // namespace mTiledataRows
