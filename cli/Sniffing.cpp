/*
 * Tells what kind of file the user named, from its first bytes, then its suffix, then its name or
 * the look of its table. The order matters: a magic outranks a misleading suffix, and the table
 * test, which finds plausible numbers and no signature, comes last. Detect uses the strict form of
 * that test, and IsVerdataToVerify tries the loose form on what Detect leaves Unknown.
 */
#include "cli/Sniffing.h"
#include "gamefiles/cVerdata.h"
#include "support/LittleEndian.h"

#include <QFile>
#include <QFileInfo>

namespace
{

QByteArray FileHead(const QString& fileName, qint64 size)
{
    QFile file(fileName);
    // A file that cannot be opened gives an empty array, and a short one fewer bytes than asked
    // for, so callers must check the size.
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

// A verdata table whose first entries point inside the file. Strict: its
// table fits the file and they name FileIDs of 0 to 255; otherwise the
// table may be cut and name any FileIDs, which verify and compact tell.
bool LooksLikeVerdata(const QString& fileName, bool strict = true)
{
    const qint64 size = QFileInfo(fileName).size();
    const QByteArray head = FileHead(fileName, cVerdata::kHeaderSize + 16 * cVerdata::kEntrySize);
    if (head.size() < cVerdata::kHeaderSize) return false;
    const qint64 count = le::GetI32(head.constData());
    // The count is held in 64 bits, so a huge one cannot overflow the product.
    const bool fits = cVerdata::kHeaderSize + count * cVerdata::kEntrySize <= size;
    if (count < 0 || (strict && !fits)) return false;
    // The whole entries among the bytes read: 16 at most, or 3 when the file is cut within its
    // fourth.
    const qint64 held = (head.size() - cVerdata::kHeaderSize) / cVerdata::kEntrySize;
    // A table cut before its first whole entry leaves nothing to judge by. An empty table fits and
    // passes.
    if (!fits && held == 0) return false;
    for (qint64 i = 0; i < qMin(count, held); ++i) {
        const char* entry = head.constData() + cVerdata::kHeaderSize + i * cVerdata::kEntrySize;
        const qint64 fileId = le::GetI32(entry), position = le::GetI32(entry + 8),
                     length = le::GetI32(entry + 12);
        // An entry with a length of 0 or less points at no data, so its position is not tested.
        if ((strict && (fileId < 0 || fileId > 255)) ||
            (length > 0 && (position < 0 || position + length > size)))
            return false;
    }
    return true;
}

} // namespace

FileKind Detect(const QString& fileName)
{
    const QByteArray head = FileHead(fileName, 4);
    if (head.startsWith("MUOP")) return FileKind::Muo;
    // The length is given because the magic ends in a zero byte.
    if (head == QByteArray("MYP\0", 4)) return FileKind::Container;
    // The size is tested first, as head[3] does not exist in a shorter file.
    if (head.size() == 4 && head.startsWith("UOP") && (head[3] == 4 || head[3] == 5)) return FileKind::Uop;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("muo")) return FileKind::Muo;
    if (suffix == QLatin1String("uop")) return FileKind::Uop;
    if (QFileInfo(fileName).fileName().contains(QLatin1String("verdata"), Qt::CaseInsensitive) ||
        LooksLikeVerdata(fileName))
        return FileKind::Verdata;
    return FileKind::Unknown;
}

bool IsVerdataToVerify(const QString& fileName)
{
    const FileKind kind = Detect(fileName);
    return kind == FileKind::Verdata ||
           (kind == FileKind::Unknown && LooksLikeVerdata(fileName, false));
}
