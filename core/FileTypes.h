#pragma once
#include <QString>
#include <array>

// One record per FileID: the kinds of game file a patch can hold blocks of.
// An empty Name marks a FileID that is not in use. The table is constant;
// a patch keeps its own put-in-verdata flags, starting from InVerdata here.
struct FileType {
    QString Name;
    qint32 BlockSize = 0; // fixed block length of a MUL without index; 0: the MUL has an index
    qint32 MaxBlock = 0;  // highest block number; the kind's table has 0..MaxBlock
    quint8 ImageIndex = 0;
    quint8 InVerdata = 0; // the flag a new patch starts with; MUO files carry it as bit 6 of the FileID
};

constexpr int kFileIdCount = 256;

// The fourteen kinds; every other FileID has an empty record.
extern const std::array<FileType, kFileIdCount> FileTypes;

namespace FileId
{
constexpr quint8 Map = 0, Statics = 2, Art = 4, Anim = 6, Sound = 8, Texmaps = 10, Gumps = 12, Multis = 14,
                 Skills = 16, Tiledata = 30, Animdata = 31, Hues = 32, Light = 128, Radarcol = 129;
}

// The pages of the main window: -2 the map picture, -1 the statics picture,
// 0..11 the block lists, in the order of the table; -3 for a FileID that
// is no kind.
int PageOfKind(int fileId);
