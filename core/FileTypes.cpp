#include "core/FileTypes.h"

#include <QVariant>

std::array<FileType, kFileIdCount> FileTypes;

void RegisterFileType(quint8 fileId, const QString& name, qint32 blockSize, qint32 maxBlock,
                      quint8 imageIndex, QObject* page, quint8 inVerdata)
{
    FileType& type = FileTypes[fileId];
    type.Name = name;
    type.BlockSize = blockSize;
    type.MaxBlock = maxBlock;
    type.ImageIndex = imageIndex;
    type.Page = page;
    type.InVerdata = inVerdata;
    if (page) page->setProperty("visible", QVariant(false));
}

void RegisterStandardFileTypes(const PageLookup& pageFor)
{
    auto page = [&](int which) { return pageFor ? pageFor(which) : nullptr; };
    RegisterFileType(FileId::Map, QStringLiteral("Map"), 196, 0x5FFFF, 10, page(-2), 0);
    RegisterFileType(FileId::Statics, QStringLiteral("Statics"), 0, 0x5FFFF, 11, page(-1), 0);
    RegisterFileType(FileId::Art, QStringLiteral("Art"), 0, 0x10000, 12, page(0), 1);
    RegisterFileType(FileId::Anim, QStringLiteral("Anim"), 0, 148809, 13, page(1), 1);
    RegisterFileType(FileId::Sound, QStringLiteral("Sound"), 0, 255, 14, page(2), 1);
    RegisterFileType(FileId::Texmaps, QStringLiteral("Texmaps"), 0, 4095, 15, page(3), 1);
    RegisterFileType(FileId::Gumps, QStringLiteral("Gumps"), 0, 65535, 16, page(4), 1);
    RegisterFileType(FileId::Multis, QStringLiteral("Multis"), 0, 8182, 17, page(5), 1);
    RegisterFileType(FileId::Skills, QStringLiteral("Skills"), 0, 255, 18, page(6), 1);
    RegisterFileType(FileId::Tiledata, QStringLiteral("Tiledata"), 836, 1023, 19, page(7), 1);
    RegisterFileType(FileId::Animdata, QStringLiteral("Animdata"), 0, 2000, 20, page(8), 1);
    RegisterFileType(FileId::Hues, QStringLiteral("Hues"), 708, 374, 21, page(9), 1);
    RegisterFileType(FileId::Light, QStringLiteral("Light"), 0, 99, 21, page(10), 0);
    RegisterFileType(FileId::Radarcol, QStringLiteral("Radarcol"), 2, 65535, 21, page(11), 0);
}
