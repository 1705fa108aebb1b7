#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

// One record per FileID: the kinds of game file a patch can hold blocks of.
// An empty Name marks a FileID that is not in use.
struct FileType {
    QString Name;
    qint32 BlockSize = 0; // fixed block length of a MUL without index; 0: the MUL has an index
    qint32 MaxBlock = 0;  // highest block number; the kind's table has 0..MaxBlock
    quint8 ImageIndex = 0;
    quint8 InVerdata = 0;   // carried by MUO files as bit 6 of the FileID field
    QPointer<QObject> Page; // the window control that shows the kind; owned by the window
};

constexpr int kFileIdCount = 256;
extern std::array<FileType, kFileIdCount> FileTypes;

// Sets every field of one record and hides the page.
void RegisterFileType(quint8 fileId, const QString& name, qint32 blockSize, qint32 maxBlock,
                      quint8 imageIndex, QObject* page, quint8 inVerdata);

// The fourteen kinds, in ascending FileID order. pageFor gives the control of
// each kind: -2 the map picture, -1 the statics picture, 0..11 the list views.
using PageLookup = std::function<QObject*(int page)>;
void RegisterStandardFileTypes(const PageLookup& pageFor = {});

namespace FileId
{
constexpr quint8 Map = 0, Statics = 2, Art = 4, Anim = 6, Sound = 8, Texmaps = 10, Gumps = 12, Multis = 14,
                 Skills = 16, Tiledata = 30, Animdata = 31, Hues = 32, Light = 128, Radarcol = 129;
}
