/*
 * Builds, stores and compares lists of a folder's files with their sizes and SHA-256 hashes. A
 * scan fills the records of a manifest, which can be written as JSON and read back later.
 * Comparing a fresh manifest with an older one gives a third that holds only the changes. The
 * comparison relies on relative names and lower-case hashes being written alike on both sides.
 */
#include "gamefiles/mManifest.h"
#include "gamefiles/mRestorePoints.h"
#include "support/SafeReplace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <map>

namespace mManifest
{

namespace
{

const QString kOperation = QStringLiteral("mManifest.Scan");
constexpr qint64 kChunk = 1 << 20;

// Reads in chunks, so memory use does not grow with the file; buffer must hold at least kChunk
// bytes. The size is the count of bytes hashed, so size and hash describe the same reading. The
// record's size and hash are set only after the whole file was read.
Status HashFile(const QString& path, QByteArray& buffer, FileRecord& record)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::Failed(kOperation, QStringLiteral("%1: cannot be read (%2)").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data(), kChunk);
        if (got < 0)
            return Status::Failed(kOperation,
                                  QStringLiteral("%1: cannot be read (%2)").arg(path, file.errorString()));
        if (got == 0) break;
        hash.addData(QByteArrayView(buffer.constData(), got));
        total += got;
    }
    record.size = total;
    record.sha256 = hash.result().toHex();
    return Status::Ok();
}

bool ByName(const FileRecord& a, const FileRecord& b)
{
    // UTF-8 order can differ from QString's UTF-16 order: U+FF5E sorts before U+1F600 here, but
    // after it in UTF-16, where the latter starts with 0xD83D.
    return a.name.toUtf8() < b.name.toUtf8();
}

QJsonObject RecordObject(const FileRecord& record)
{
    // JSON numbers are doubles here, exact for sizes up to 2^53 bytes.
    return {{QStringLiteral("name"), record.name},
            {QStringLiteral("size"), double(record.size)},
            {QStringLiteral("sha256"), QString::fromLatin1(record.sha256)}};
}

bool IsSha256(const QString& text)
{
    // Upper-case digits are refused because Since compares hashes byte for byte, and the same hash
    // in another case would count as a change.
    if (text.size() != 64) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

Status Malformed(const QString& why)
{
    return Status::Failed(QStringLiteral("mManifest.FromJson"), why);
}

} // namespace

Status Scan(const QString& folder, std::vector<FileRecord>& files, const QString& skip)
{
    files.clear();
    const QDir root(folder);
    if (!root.exists()) return Status::Failed(kOperation, QStringLiteral("%1: no such folder").arg(folder));
    const QString skipped = skip.isEmpty() ? QString() : QFileInfo(skip).absoluteFilePath();
    // The closing slash limits the prefix test to files inside the points folder; a sibling whose
    // name merely begins the same is still scanned.
    const QString points = QFileInfo(mRestorePoints::PointsFolder(folder)).absoluteFilePath() + QLatin1Char('/');
    QByteArray buffer(kChunk, Qt::Uninitialized);
    QDirIterator it(root.absolutePath(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The System filter can also list sockets, devices and broken links, which isFile drops.
        if (!info.isFile() || info.absoluteFilePath() == skipped || SafeReplace::IsHelperName(info.fileName()) ||
            info.absoluteFilePath().startsWith(points))
            continue;
        FileRecord record;
        record.name = root.relativeFilePath(info.absoluteFilePath());
        const Status hashed = HashFile(info.absoluteFilePath(), buffer, record);
        // One unreadable file ends the scan, leaving files partial and unsorted, so the list is
        // usable only on success.
        if (!hashed) return hashed;
        files.push_back(std::move(record));
    }
    std::sort(files.begin(), files.end(), ByName);
    return Status::Ok();
}

QByteArray ToJson(const Manifest& manifest)
{
    QJsonArray files;
    for (const FileRecord& record : manifest.files)
        files.append(RecordObject(record));
    QJsonObject object{{QStringLiteral("manifest"), kFormat},
                       {QStringLiteral("generator"), manifest.generator},
                       {QStringLiteral("created"), manifest.created.toUTC().toString(Qt::ISODate)},
                       {QStringLiteral("files"), files}};
    if (!manifest.removed.isEmpty())
        object.insert(QStringLiteral("removed"), QJsonArray::fromStringList(manifest.removed));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

Status FromJson(const QByteArray& json, Manifest& manifest)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (document.isNull()) return Malformed(QStringLiteral("not JSON (%1)").arg(error.errorString()));
    const QJsonObject object = document.object();
    // A document that is an array yields an empty object, whose missing number reads as 0 and is
    // refused here too.
    if (object.value(QStringLiteral("manifest")).toInt() != kFormat)
        return Malformed(QStringLiteral("not a manifest of format %1").arg(kFormat));
    // Failures above leave the caller's manifest as it was; a bad file entry below leaves it
    // partly filled.
    manifest = Manifest{};
    manifest.generator = object.value(QStringLiteral("generator")).toString();
    manifest.created = QDateTime::fromString(object.value(QStringLiteral("created")).toString(), Qt::ISODate);
    for (const QJsonValue& value : object.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        // A missing or non-numeric size becomes -1 and is refused below, while 0 remains valid for
        // an empty file.
        FileRecord record{file.value(QStringLiteral("name")).toString(),
                          qint64(file.value(QStringLiteral("size")).toDouble(-1)),
                          file.value(QStringLiteral("sha256")).toString().toLatin1()};
        if (record.name.isEmpty() || record.size < 0 || !IsSha256(QString::fromLatin1(record.sha256)))
            return Malformed(QStringLiteral("file %1 of the manifest lacks a name, a size or a SHA-256")
                                 .arg(manifest.files.size() + 1));
        manifest.files.push_back(std::move(record));
    }
    for (const QJsonValue& value : object.value(QStringLiteral("removed")).toArray())
        manifest.removed << value.toString();
    return Status::Ok();
}

// Names start in a map of the older files and leave it as they are met in now; what remains was
// removed. With a and b in older, and a changed b and a new c in now, files gets b and c, and
// removed gets a.
Manifest Since(const Manifest& now, const Manifest& older)
{
    std::map<QString, const FileRecord*> before;
    for (const FileRecord& record : older.files)
        before[record.name] = &record;
    Manifest changes{now.generator, now.created, {}, {}};
    for (const FileRecord& record : now.files) {
        const auto found = before.find(record.name);
        // This must be worked out before the erase below, which invalidates found.
        const bool same = found != before.end() && found->second->size == record.size &&
                          found->second->sha256 == record.sha256;
        if (found != before.end()) before.erase(found);
        if (!same) changes.files.push_back(record);
    }
    for (const auto& [name, record] : before)
        changes.removed << name;
    // The map yields names in QString order, so they are sorted again into the UTF-8 byte order
    // used for files.
    std::sort(changes.removed.begin(), changes.removed.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return changes;
}

} // namespace mManifest
