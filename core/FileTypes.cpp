#include "core/FileTypes.h"

namespace
{

struct KindRow {
    quint8 fileId;
    const char* name;
    qint32 blockSize;
    qint32 maxBlock;
    quint8 imageIndex;
    int page;
    quint8 inVerdata;
};

// The highest block numbers are those of current client files: the map and
// its statics 7168 x 4096 tiles (458,752 blocks of 8 x 8; older files are
// 6144 wide, 393,216 blocks), art 0x14000 records (land 0..0x3FFF, statics
// 0x4000..0x13FFF), 0x1000 sounds, 0x10000 gumps and 0x2200 multis, as the
// open clients and the data editor read them.
constexpr KindRow kKinds[] = {
    {FileId::Map, "Map", 196, 0x6FFFF, 10, -2, 0},     {FileId::Statics, "Statics", 0, 0x6FFFF, 11, -1, 0},
    {FileId::Art, "Art", 0, 0x13FFF, 12, 0, 1},        {FileId::Anim, "Anim", 0, 148809, 13, 1, 1},
    {FileId::Sound, "Sound", 0, 0xFFF, 14, 2, 1},      {FileId::Texmaps, "Texmaps", 0, 4095, 15, 3, 1},
    {FileId::Gumps, "Gumps", 0, 0xFFFF, 16, 4, 1},     {FileId::Multis, "Multis", 0, 0x21FF, 17, 5, 1},
    {FileId::Skills, "Skills", 0, 255, 18, 6, 1},      {FileId::Tiledata, "Tiledata", 836, 1023, 19, 7, 1},
    {FileId::Animdata, "Animdata", 0, 2000, 20, 8, 1}, {FileId::Hues, "Hues", 708, 374, 21, 9, 1},
    {FileId::Light, "Light", 0, 99, 21, 10, 0},        {FileId::Radarcol, "Radarcol", 2, 65535, 21, 11, 0},
};

std::array<FileType, kFileIdCount> RegisterFileTypes()
{
    std::array<FileType, kFileIdCount> table;
    for (const KindRow& row : kKinds)
        table[row.fileId] = {QString::fromLatin1(row.name), row.blockSize, row.maxBlock, row.imageIndex,
                             row.inVerdata};
    return table;
}

} // namespace

const std::array<FileType, kFileIdCount> FileTypes = RegisterFileTypes();

int PageOfKind(int fileId)
{
    for (const KindRow& row : kKinds)
        if (row.fileId == fileId) return row.page;
    return -3;
}
