/*
 * Deals with the extra value kept beside a block: which one a replacement gets, how a picture's
 * size is packed into it, and whether the block's bytes suffice for that size. Gumps and Light are
 * the kinds whose extra is read as a size; for others it is carried along unread. File names are
 * also turned back into block numbers here, the reverse of how the .dat names are built.
 */
#include "core/BlockExtras.h"
#include "core/Patch.h"
#include "support/Failure.h"

#include <QFileInfo>
#include <algorithm>
#include <cctype>

namespace mBlocks
{

bool ExtraCarriesSize(int fileId)
{
    return fileId == FileId::Gumps || fileId == FileId::Light;
}

qint32 ReplacementExtra(const Patch& patch, int fileId, qint32 block, std::optional<qint32> carried)
{
    // An extra that came with the new data wins, even over that of a present block; a block not
    // yet in the patch gets kNoExtra.
    if (carried) return *carried;
    const BlockEntry& entry = patch.Entry(fileId, block);
    return entry.IsPresent() ? entry.Extra : kNoExtra;
}

QString ExtraSizeText(qint32 extra)
{
    return QStringLiteral("width %1, height %2").arg((quint32(extra) >> 16) & 0xFFFF).arg(extra & 0xFFFF);
}

QString ExtraSizeProblem(int fileId, qint32 extra, qint64 size)
{
    if (!ExtraCarriesSize(fileId)) return {};
    // The shift is done unsigned, as a width of 0x8000 or more sets the sign bit: 0x012C00C8 is
    // 300 by 200. With 64 bits the product of two sides of 65535 still fits.
    const qint64 width = (quint32(extra) >> 16) & 0xFFFF;
    const qint64 height = extra & 0xFFFF;
    const QString hex = QString::number(quint32(extra), 16).toUpper();
    // Tested first, because a height of 0 would need 0 bytes and slip through the comparison
    // below.
    if (extra == kNoExtra || width == 0 || height == 0)
        return QStringLiteral("the extra %1 gives no picture size").arg(hex);
    // A gump needs its row table, a light a byte for every pixel.
    const qint64 needed = fileId == FileId::Gumps ? 4 * height : width * height;
    // For 40 by 48 a gump needs at least 4 * 48 = 192 bytes and a light 40 * 48 = 1920. More bytes
    // than that are accepted.
    if (size < needed)
        return QStringLiteral("the extra %1 (%2) needs %3 bytes; the block has %4")
            .arg(hex, ExtraSizeText(extra))
            .arg(needed)
            .arg(size);
    return {};
}

std::optional<qint32> BlockOfFileName(int fileId, const QString& fileName)
{
    // For FileID 12, C_1F4.png loses its suffix and then C_, and 1F4 gives block 500. The prefix
    // of another kind, as in D_1F4, stays and fails the digit test through its underscore.
    QString number = QFileInfo(fileName).completeBaseName();
    const QString kindPrefix = QString::number(fileId, 16).toUpper() + QLatin1Char('_');
    if (number.startsWith(kindPrefix, Qt::CaseInsensitive))
        number = number.mid(kindPrefix.size());
    else if (number.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        number = number.mid(2);
    const bool hexDigits =
        !number.isEmpty() && number.size() <= 8 &&
        std::all_of(number.begin(), number.end(), [](QChar c) { return isxdigit(c.unicode()); });
    // The digits were tested beforehand because toLongLong would also take a sign or a second 0x.
    // Eight of them fit in 64 bits without overflow.
    const qint64 block = hexDigits ? number.toLongLong(nullptr, 16) : -1;
    // The bounds of fileId must come before MaxBlock, which is looked up with it.
    if (block < 0 || fileId < 0 || fileId >= kFileIdCount || block > FileTypes[size_t(fileId)].MaxBlock)
        return std::nullopt;
    return qint32(block);
}

Status SetExtra(Patch& patch, int fileId, qint32 block, qint32 extra)
{
    return FailurePath(QStringLiteral("mBlocks.SetExtra"), [&] {
        // IsStorable is asked first, so that Entry is not called for a kind or number the patch
        // cannot hold.
        if (!patch.IsStorable(fileId, block) || !patch.Entry(fileId, block).IsPresent())
            Fail(QStringLiteral("%1 block %2 is not in the patch")
                     .arg(FileTypes[size_t(quint8(fileId))].Name,
                          QString::number(quint32(block), 16).toUpper()));
        // Works on a copy of the whole entry, so that the fields other than Extra go back
        // unchanged.
        BlockEntry entry = patch.Entry(fileId, block);
        entry.Extra = extra;
        patch.RestoreEntry(fileId, block, entry);
        patch.Recount(fileId, fileId);
    });
}

void StoreReplacement(Patch& patch, int fileId, qint32 block, const QByteArray& bytes,
                      std::optional<qint32> carried)
{
    // The old extra has to be fetched before StoreBlock replaces the entry it is read from.
    const qint32 extra = ReplacementExtra(patch, fileId, block, carried);
    patch.StoreBlock(fileId, block, extra, bytes.constData(), qint32(bytes.size()));
}

} // namespace mBlocks
