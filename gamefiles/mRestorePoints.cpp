/*
 * Keeps what a game folder's files were before an apply, so that the apply can be undone later or
 * after being cut off. Begin makes a numbered folder, the Keep calls store lengths, whole files or
 * overwritten bytes in it, Seal writes point.json before the game's files change, and Finish marks
 * the point done; PutBack undoes the running apply instead. The state in point.json decides what
 * happens to a point found later: PutRightInterrupted puts back those not done, and RestoreLatest
 * goes back to before the newest one. Both share PutBackFiles and RemovePoint, and failures leave
 * as exceptions.
 */
#include "gamefiles/mRestorePoints.h"
#include "gamefiles/mApplyFiles.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"
#include "support/SafeReplace.h"
#include "support/SyncToDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace mRestorePoints
{

namespace
{

const char kFolderName[] = "mendkit-restore";
const char kStateFile[] = "point.json";
// Added to the whole file name, so the journal of tiledata.mul is tiledata.mul.journal in the
// point's folder.
const char kJournalSuffix[] = ".journal";

// A journal record: the position (64 bits) and the length (32 bits) of the
// bytes that follow, as the file held them before the apply.
constexpr qint64 kJournalHeadSize = 12;

// The file has to be open. Fail throws, so a caller's next step, such as the rename in WriteState,
// runs only when the bytes are on disk.
void SyncOrFail(QFile& file)
{
    QString reason;
    if (!SyncToDisk(file, &reason))
        Fail(QStringLiteral("cannot put %1 on disk: %2")
                 .arg(QDir::toNativeSeparators(file.fileName()), reason));
}

// A copy that is on disk; uncopied is the failure where it cannot be made.
void CopyOnDisk(const QString& from, const QString& to, const QString& uncopied)
{
    // QFile::copy does not overwrite, so a file already under the name to counts as a failure too;
    // PutKeptFileBack removes its temporary file first for that reason.
    if (!QFile::copy(from, to)) Fail(uncopied);
    // QFile::copy leaves no open file behind, so the copy is opened again for the sync. Write
    // access is asked for because Windows flushes only a handle that has it.
    QFile copy(to);
    if (!copy.open(QIODevice::ReadWrite))
        Fail(QStringLiteral("cannot put %1 on disk: %2").arg(QDir::toNativeSeparators(to), copy.errorString()));
    SyncOrFail(copy);
}

// SafeReplace::Rename reports by text, and an empty text means success; this turns any other text
// into a Failure.
void RenameOrFail(const QString& from, const QString& to)
{
    const QString failure = SafeReplace::Rename(from, to);
    if (!failure.isEmpty()) Fail(failure);
}

// The words stored under "keep" in point.json. HowOf reads them back, so a change here needs the
// same change there, and points already on disk still hold the old words.
QString HowText(RestorePoint::Kept::How how)
{
    switch (how) {
    case RestorePoint::Kept::How::Length:
        return QStringLiteral("length");
    case RestorePoint::Kept::How::File:
        return QStringLiteral("file");
    case RestorePoint::Kept::How::Bytes:
        break;
    }
    return QStringLiteral("bytes");
}

// One point as its folder describes it. PutBack fills in only folder and kept, so PutBackFiles and
// RemovePoint must not come to rely on the other fields.
struct Point {
    QString folder;
    int number = 0;
    bool sealed = false; // point.json is there
    // "applying" from Seal, "done" from Finish or "restoring" from RestoreLatest; empty while the
    // point is not sealed.
    QString state;
    QDateTime made;
    // In the order the files were kept, which PutBackFiles walks backwards.
    std::vector<RestorePoint::Kept> kept;
};

// The new state takes effect with its rename. The folders in onDiskFirst
// (what the state relies on: a rename the apply made, the point's own
// folder) are synced after the state file itself, so that on file systems
// that commit every change at once the file's sync carries them and theirs
// find nothing left to do.
void WriteState(const QString& folder, const QString& state, const QDateTime& made,
                const std::vector<RestorePoint::Kept>& kept, const QStringList& onDiskFirst = {})
{
    QJsonArray files;
    for (const RestorePoint::Kept& file : kept)
        files.append(QJsonObject{{QStringLiteral("name"), file.name},
                                 {QStringLiteral("keep"), HowText(file.how)},
                                 {QStringLiteral("length"), file.length},
                                 {QStringLiteral("temporary"), file.temporary},
                                 {QStringLiteral("beforeModified"), file.beforeModified},
                                 {QStringLiteral("afterSize"), file.afterSize},
                                 {QStringLiteral("afterModified"), file.afterModified}});
    const QJsonObject root{{QStringLiteral("state"), state},
                           {QStringLiteral("made"), made.toUTC().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("files"), files}};
    const QString name = QDir(folder).filePath(QLatin1String(kStateFile));
    // The new state is written beside the old one. If writing stops halfway, point.json still
    // holds the earlier state in full, and the next write truncates the leftover.
    const QString fresh = name + QStringLiteral(".new");
    QFile file(fresh);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        Fail(QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(fresh), file.errorString()));
    const QByteArray bytes = QJsonDocument(root).toJson();
    const QString failure = WriteWhole(file, bytes.constData(), bytes.size());
    if (!failure.isEmpty()) Fail(QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(fresh), failure));
    // The contents must be on disk before the rename, or a power loss could leave point.json
    // naming a file whose bytes did not arrive.
    SyncOrFail(file);
    file.close();
    // From Seal these are the points' folder and, if Begin has just made that one, the game's
    // folder; from Finish they are the folders RenamedIn lists. RestoreLatest passes none, since
    // its renames are still to come.
    for (const QString& other : onDiskFirst)
        mApplyFiles::SyncFolderOrFail(other);
    RenameOrFail(fresh, name);
    mApplyFiles::SyncFolderOrFail(folder);
}

// The reverse of HowText. Text other than the two compared here, a missing one included, gives
// Bytes.
RestorePoint::Kept::How HowOf(const QString& text)
{
    if (text == QLatin1String("length")) return RestorePoint::Kept::How::Length;
    if (text == QLatin1String("file")) return RestorePoint::Kept::How::File;
    return RestorePoint::Kept::How::Bytes;
}

// A name of the game's folder: a plain file name, nothing that leads out.
bool PlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// Reads a point without changing anything. A folder without point.json is a valid result, a point
// with sealed false and an empty state; a file that cannot be read or parsed is a Failure, which
// also stops the callers that only list points.
Point ReadPoint(const QString& folder, int number)
{
    Point point;
    point.folder = folder;
    point.number = number;
    QFile file(QDir(folder).filePath(QLatin1String(kStateFile)));
    if (!file.exists()) return point;
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1: %2")
                 .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    QJsonParseError parsed{};
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &parsed).object();
    // Checked after object() was called, which does no harm: a document that did not parse yields
    // an empty object.
    if (parsed.error != QJsonParseError::NoError)
        Fail(QStringLiteral("%1 is damaged (%2); move its folder away to go on without it")
                 .arg(QDir::toNativeSeparators(file.fileName()), parsed.errorString()));
    point.sealed = true;
    point.state = root.value(QStringLiteral("state")).toString();
    point.made = QDateTime::fromString(root.value(QStringLiteral("made")).toString(), Qt::ISODateWithMs);
    for (const QJsonValue value : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject entry = value.toObject();
        RestorePoint::Kept kept;
        kept.name = entry.value(QStringLiteral("name")).toString();
        kept.how = HowOf(entry.value(QStringLiteral("keep")).toString());
        kept.length = qint64(entry.value(QStringLiteral("length")).toDouble());
        kept.temporary = entry.value(QStringLiteral("temporary")).toString();
        // The -1 stands for a time that was not recorded, and TakeTime leaves the file alone for
        // it. Sizes and millisecond times pass through a double, which is exact for whole numbers
        // up to 2^53.
        kept.beforeModified = qint64(entry.value(QStringLiteral("beforeModified")).toDouble(-1));
        kept.afterSize = qint64(entry.value(QStringLiteral("afterSize")).toDouble(-1));
        kept.afterModified = qint64(entry.value(QStringLiteral("afterModified")).toDouble(-1));
        // These names are later joined to folder paths that are written, renamed over and removed,
        // so a bad one has to stop the reading here. An empty temporary is allowed, as only files
        // replaced whole have one.
        if (!PlainName(kept.name) || (!kept.temporary.isEmpty() && !PlainName(kept.temporary)))
            Fail(QStringLiteral("%1 names a file outside the game's folder; move its folder away to go on "
                                "without it")
                     .arg(QDir::toNativeSeparators(file.fileName())));
        point.kept.push_back(kept);
    }
    return point;
}

// The folder's points, oldest first.
std::vector<Point> ReadPoints(const QString& gameFolder)
{
    std::vector<Point> points;
    const QDir folder(PointsFolder(gameFolder));
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        bool numbered = false;
        const int number = name.toInt(&numbered);
        // Folders whose names are not positive numbers are passed over, so they are neither read
        // nor removed as points.
        if (numbered && number > 0) points.push_back(ReadPoint(folder.filePath(name), number));
    }
    // The listing is sorted as text, where 10000 comes before 9999. Begin and RestoreLatest take
    // the last element as the newest, so the order has to be by number.
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.number < b.number; });
    return points;
}

// Undoes an apply that only appended: a file kept at 1000 bytes and now 1600 long is cut to 1000.
void CutToLength(const QString& fileName, qint64 length)
{
    QFile file(fileName);
    // A file that is gone or already short enough is left as it is, which lets a put-back that was
    // stopped run over it again.
    if (!file.exists() || file.size() <= length) return;
    if (!file.open(QIODevice::ReadWrite) || !file.resize(length))
        Fail(QStringLiteral("cannot cut %1 back to %2 bytes: %3")
                 .arg(QDir::toNativeSeparators(fileName))
                 .arg(length)
                 .arg(file.errorString()));
    SyncOrFail(file);
}

// Undoes overwriting in place: each journal record is written to its old position, then whatever
// lies beyond the old length is cut off. Writing the same records again gives the same bytes, so a
// repeated run is harmless.
void WriteJournalBack(const QString& journalName, const QString& fileName, qint64 length)
{
    QFile journal(journalName);
    if (!journal.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1: %2")
                 .arg(QDir::toNativeSeparators(journalName), journal.errorString()));
    QFile file(fileName);
    // ReadWrite keeps the present contents; WriteOnly alone would empty the file, and the journal
    // holds just the overwritten parts.
    if (!file.open(QIODevice::ReadWrite))
        Fail(QStringLiteral("cannot open %1 to put it back: %2")
                 .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    const QByteArray bytes = journal.readAll();
    // A record of 5 bytes takes 12 + 5 = 17 bytes: at goes from 0 to 12 past the head, then to 17,
    // where the next head starts. A journal without records skips the loop.
    for (qint64 at = 0; at < bytes.size();) {
        if (bytes.size() - at < kJournalHeadSize) Fail(QStringLiteral("%1 is cut short").arg(journalName));
        const qint64 position = qint64(le::GetU64(bytes.constData() + at));
        const qint64 size = le::GetU32(bytes.constData() + at + 8);
        at += kJournalHeadSize;
        // Tested before the write, so a record whose bytes are incomplete does not reach the file.
        if (bytes.size() - at < size) Fail(QStringLiteral("%1 is cut short").arg(journalName));
        if (!file.seek(position) || file.write(bytes.constData() + at, size) != size)
            Fail(QStringLiteral("cannot put back %1: %2")
                     .arg(QDir::toNativeSeparators(fileName), file.errorString()));
        at += size;
    }
    if (file.size() > length && !file.resize(length))
        Fail(QStringLiteral("cannot put back %1: %2")
                 .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    SyncOrFail(file);
}

// Gives the file its time from before the apply. It comes after the contents are put back because
// writing or cutting sets a new time. Failing here is not reported, as the contents are already
// right.
void TakeTime(const QString& fileName, qint64 modified)
{
    QFile file(fileName);
    if (modified < 0 || !file.open(QIODevice::ReadWrite)) return;
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(modified, Qt::UTC), QFileDevice::FileModificationTime);
}

// A kept file that was a symbolic link is a second name of the link, which
// may lead nowhere from the point's folder: it is there all the same.
bool Present(const QString& name)
{
    const QFileInfo info(name);
    return info.exists() || info.isSymLink();
}

// What the point keeps of the file besides its length: the file as it was,
// or the journal of its overwritten bytes.
QString KeptCopy(const Point& point, const RestorePoint::Kept& kept)
{
    // The empty result for Length tells RestoreLatest that there is no copy whose presence it must
    // check.
    switch (kept.how) {
    case RestorePoint::Kept::How::Length:
        break;
    case RestorePoint::Kept::How::File:
        return QDir(point.folder).filePath(kept.name);
    case RestorePoint::Kept::How::Bytes:
        return QDir(point.folder).filePath(kept.name + QLatin1String(kJournalSuffix));
    }
    return QString();
}

// The file a name of the game's folder stands for: a symbolic link leads
// to the file the apply changed, and the link stays.
QString FileOf(const QString& gameFolder, const QString& name)
{
    return mApplyFiles::Place{gameFolder, QString()}.Target(name);
}

// The temporary file an apply wrote beside the file it replaces.
QString TemporaryOf(const QString& gameFolder, const RestorePoint::Kept& kept)
{
    // The folder is that of the link's target, not of the link, so that the rename from the
    // temporary file stays within one folder.
    return QDir(QFileInfo(FileOf(gameFolder, kept.name)).path()).filePath(kept.temporary);
}

// The game's folder, and the other folders a replaced file lies in (those
// its links lead into): where the renames of an apply or a put-back are.
QStringList RenamedIn(const QString& gameFolder, const std::vector<RestorePoint::Kept>& kept)
{
    QStringList folders{gameFolder};
    QStringList seen{QFileInfo(gameFolder).canonicalFilePath()};
    for (const RestorePoint::Kept& file : kept) {
        // canonicalPath is empty for a file that does not exist, and such a file is skipped.
        // Resolved paths are compared so that a folder reached by two routes is listed once.
        const QString folder = QFileInfo(FileOf(gameFolder, file.name)).canonicalPath();
        if (file.how != RestorePoint::Kept::How::File || folder.isEmpty() || seen.contains(folder)) continue;
        seen << folder;
        folders << folder;
    }
    return folders;
}

// A kept copy on another file system than its file (a link into another
// disk) cannot be renamed there: it is copied beside the file under the
// temporary name, put on disk, and renamed over the file.
void PutKeptFileBack(const QString& copy, const QString& target, const QString& temporary)
{
    std::error_code error;
    std::filesystem::rename(SafeReplace::FileSystemPath(copy), SafeReplace::FileSystemPath(target), error);
    if (!error) return;
    if (error != std::errc::cross_device_link)
        Fail(QStringLiteral("cannot rename %1 to %2: %3")
                 .arg(QDir::toNativeSeparators(copy), QDir::toNativeSeparators(target),
                      QString::fromLocal8Bit(error.message().c_str())));
    // A put-back stopped earlier, or the apply itself, may have left a file under this name, and
    // the copy would fail on it.
    QFile::remove(temporary);
    CopyOnDisk(copy, temporary, QStringLiteral("cannot copy %1 to %2")
                                    .arg(QDir::toNativeSeparators(copy), QDir::toNativeSeparators(temporary)));
    RenameOrFail(temporary, target);
    // Removed last: while the kept copy is there, a repeated put-back does this file again, and
    // once it is gone PutBackFiles takes the file as put back.
    QFile::remove(copy);
}

// Each step can be done again: a put-back stopped halfway is finished by
// the next one.
void PutBackFiles(const QString& gameFolder, const Point& point)
{
    // The reverse of the order of keeping, so the oldest record decides where a name was kept
    // twice: with lengths 100 and then 200, the file is cut to 200 first and to 100 after that.
    for (auto file = point.kept.rbegin(); file != point.kept.rend(); ++file) {
        const QString target = FileOf(gameFolder, file->name);
        switch (file->how) {
        case RestorePoint::Kept::How::Length:
            CutToLength(target, file->length);
            TakeTime(target, file->beforeModified);
            break;
        case RestorePoint::Kept::How::File:
            // The rename moves the kept copy out of the point's folder, so a missing copy means an
            // earlier, stopped run has already put this file back.
            if (Present(KeptCopy(point, *file)))
                PutKeptFileBack(KeptCopy(point, *file), target, TemporaryOf(gameFolder, *file));
            break;
        case RestorePoint::Kept::How::Bytes:
            WriteJournalBack(KeptCopy(point, *file), target, file->length);
            TakeTime(target, file->beforeModified);
            break;
        }
        if (!file->temporary.isEmpty()) QFile::remove(TemporaryOf(gameFolder, *file));
        mApplyFiles::Reached(QStringLiteral("put back ") + file->name);
    }
    // Synced before the callers go on to RemovePoint, so that the kept data is not deleted while
    // the renames that put it back could still be lost.
    for (const QString& folder : RenamedIn(gameFolder, point.kept))
        mApplyFiles::SyncFolderOrFail(folder);
}

// The points' folder goes with its last point.
void RemovePoint(const QString& gameFolder, const Point& point)
{
    if (!QDir(point.folder).removeRecursively())
        Fail(QStringLiteral("cannot remove %1").arg(QDir::toNativeSeparators(point.folder)));
    const QString points = PointsFolder(gameFolder);
    // rmdir removes only an empty folder, so it succeeds just when no other point is left. The
    // folder synced is the one that lost an entry: the game's folder then, otherwise the points'
    // folder.
    if (QDir(gameFolder).rmdir(QLatin1String(kFolderName)))
        mApplyFiles::SyncFolderOrFail(gameFolder);
    else
        mApplyFiles::SyncFolderOrFail(points);
}

QString FileList(const std::vector<RestorePoint::Kept>& kept)
{
    QStringList names;
    for (const RestorePoint::Kept& file : kept)
        names << file.name;
    return names.join(QStringLiteral(", "));
}

// In milliseconds since 1970, the precision point.json stores, so that RestoreLatest can compare
// for equality.
qint64 ModifiedOf(const QFileInfo& info)
{
    return info.lastModified().toMSecsSinceEpoch();
}

} // namespace

QString PointsFolder(const QString& gameFolder)
{
    return QDir(gameFolder).filePath(QLatin1String(kFolderName));
}

RestorePoint::RestorePoint(const QString& gameFolder, const QString& folder, const QStringList& madeFolders)
    : m_gameFolder(gameFolder), m_folder(folder), m_madeFolders(madeFolders)
{
}

// Starts a point that holds nothing yet. Until Seal it has no point.json, and PutRightInterrupted
// would simply remove its folder.
RestorePoint RestorePoint::Begin(const QString& gameFolder)
{
    const QString points = PointsFolder(gameFolder);
    // Asked before mkpath, after which the folder exists in either case. Only a newly made one
    // adds a name to the game's folder that needs a sync.
    const bool first = !QFileInfo(points).isDir();
    if (!QDir().mkpath(points))
        Fail(QStringLiteral("cannot make the folder %1").arg(QDir::toNativeSeparators(points)));
    const std::vector<Point> existing = ReadPoints(gameFolder);
    // One more than the highest number in use, not the first gap: with 0001 and 0003 there, the
    // new folder is 0004.
    const int number = existing.empty() ? 1 : existing.back().number + 1;
    const QString folder = QDir(points).filePath(QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')));
    if (!QDir().mkdir(folder))
        Fail(QStringLiteral("cannot make the folder %1").arg(QDir::toNativeSeparators(folder)));
    // The new folders' names go to the disk with point.json, which is all
    // that needs them there.
    QStringList made{points};
    if (first) made << gameFolder;
    return RestorePoint(gameFolder, folder, made);
}

// Enough for a file the apply only appends to, as cutting it back restores the rest. Must run
// before the append, since it records the present size and time.
void RestorePoint::KeepLength(const QString& name)
{
    const QFileInfo info(QDir(m_gameFolder).filePath(name));
    m_kept.push_back({name, Kept::How::Length, info.size(), QString(), ModifiedOf(info)});
}

// A second name of the file where the file system has them: nothing is
// copied, and the rename that replaces the file leaves it to this name. A
// synced copy otherwise.
void RestorePoint::KeepFile(const QString& name, const QString& temporary)
{
    const QString original = FileOf(m_gameFolder, name);
    const QString copy = QDir(m_folder).filePath(name);
    std::error_code error;
    std::filesystem::create_hard_link(SafeReplace::FileSystemPath(original), SafeReplace::FileSystemPath(copy), error);
    if (error)
        CopyOnDisk(original, copy, QStringLiteral("cannot keep a copy of %1 in %2")
                                       .arg(QDir::toNativeSeparators(original), QDir::toNativeSeparators(m_folder)));
    // The 0 is not used: PutBackFiles reads length only for the Length and Bytes kinds.
    m_kept.push_back({name, Kept::How::File, 0, temporary});
}

// Starts the journal of one file. Only one is open at a time, so all KeepBytesAt calls for a file
// must come before the next KeepBytes, which finishes the journal before it.
void RestorePoint::KeepBytes(const QString& name)
{
    CloseJournal();
    const QString journalName = QDir(m_folder).filePath(name + QLatin1String(kJournalSuffix));
    m_journal = std::make_unique<QFile>(journalName);
    if (!m_journal->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        Fail(QStringLiteral("cannot write %1: %2")
                 .arg(QDir::toNativeSeparators(journalName), m_journal->errorString()));
    m_journalWriter.Open(m_journal.get(), 0);
    const QFileInfo info(QDir(m_gameFolder).filePath(name));
    m_kept.push_back({name, Kept::How::Bytes, info.size(), QString(), ModifiedOf(info)});
}

// Needs a journal opened by KeepBytes, and the bytes as they were before the overwrite. The size
// goes into 32 bits, so one call can keep at most 4294967295 bytes.
void RestorePoint::KeepBytesAt(qint64 position, const char* bytes, qint64 size)
{
    char head[kJournalHeadSize];
    le::PutU64(head, quint64(position));
    le::PutU32(head + 8, quint32(size));
    if (!m_journalWriter.Append(head, kJournalHeadSize) || !m_journalWriter.Append(bytes, size))
        Fail(QStringLiteral("cannot write %1: %2")
                 .arg(QDir::toNativeSeparators(m_journal->fileName()), m_journalWriter.ErrorString()));
}

void RestorePoint::CloseJournal()
{
    // With no journal open there is nothing to do, so KeepBytes, Seal and PutBack can call this
    // unconditionally.
    if (!m_journal) return;
    // The flush hands the writer's remaining bytes to the file, and only then can the sync cover
    // them. The writer is closed before reset() destroys the file it was opened on.
    if (!m_journalWriter.Flush())
        Fail(QStringLiteral("cannot write %1: %2")
                 .arg(QDir::toNativeSeparators(m_journal->fileName()), m_journalWriter.ErrorString()));
    SyncOrFail(*m_journal);
    m_journalWriter.Close();
    m_journal.reset();
}

// The names of the kept files and journals reach the disk with the sync
// of point.json's folder; until then the point has no point.json and
// nothing has changed.
void RestorePoint::Seal()
{
    // The last journal has to be complete on disk before point.json declares the point usable.
    CloseJournal();
    m_made = QDateTime::currentDateTimeUtc();
    WriteState(m_folder, QStringLiteral("applying"), m_made, m_kept, m_madeFolders);
}

// "done" only once the apply's renames in the game's folder are on disk.
void RestorePoint::Finish()
{
    // Records how the apply left each file. RestoreLatest compares against these values, so Finish
    // belongs after the last change to the files.
    for (Kept& kept : m_kept) {
        const QFileInfo info(QDir(m_gameFolder).filePath(kept.name));
        kept.afterSize = info.size();
        kept.afterModified = ModifiedOf(info);
    }
    WriteState(m_folder, QStringLiteral("done"), m_made, m_kept, RenamedIn(m_gameFolder, m_kept));
}

// For an apply that fails while its object is still alive: works from the list in memory, so it
// does not need point.json. The journal is closed first because WriteJournalBack reads it from
// disk.
void RestorePoint::PutBack()
{
    CloseJournal();
    Point point;
    point.folder = m_folder;
    point.kept = m_kept;
    PutBackFiles(m_gameFolder, point);
    RemovePoint(m_gameFolder, point);
}

// Goes through the points oldest first and adds one message to told for each sealed point it puts
// back. A point without point.json is removed silently, and one that is done stays for
// RestoreLatest.
void PutRightInterrupted(const QString& gameFolder, QStringList& told)
{
    for (const Point& point : ReadPoints(gameFolder)) {
        if (point.sealed && point.state == QLatin1String("done")) continue;
        if (point.sealed) {
            PutBackFiles(gameFolder, point);
            const bool restoring = point.state == QLatin1String("restoring");
            told << (restoring
                         ? QStringLiteral("A restore of %1 was stopped before it had finished; it is now "
                                          "finished.")
                         : QStringLiteral("An apply was stopped before it had finished; %1 are as they "
                                          "were before it."))
                        .arg(FileList(point.kept));
        }
        RemovePoint(gameFolder, point);
    }
}

Restored RestoreLatest(const QString& gameFolder)
{
    Restored restored;
    const std::vector<Point> points = ReadPoints(gameFolder);
    if (points.empty()) return restored;
    const Point& latest = points.back();
    // Every file is checked before the first is touched, so a refusal leaves the whole folder as
    // it was. A changed size or a changed time is enough to refuse.
    for (const RestorePoint::Kept& kept : latest.kept) {
        const QFileInfo info(QDir(gameFolder).filePath(kept.name));
        if (info.size() != kept.afterSize || ModifiedOf(info) != kept.afterModified)
            Fail(
                QStringLiteral("%1 has been changed since the apply of %2; restoring would lose that change. "
                               "Nothing was restored.")
                    .arg(kept.name,
                         latest.made.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        const QString copy = KeptCopy(latest, kept);
        if (!copy.isEmpty() && !Present(copy))
            Fail(QStringLiteral("%1 is missing: %2 cannot be put back as it was before the apply of %3. Nothing "
                                "was restored.")
                     .arg(QDir::toNativeSeparators(copy), kept.name,
                          latest.made.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    }
    // On disk before the first file changes. If the restore is cut off, PutRightInterrupted finds
    // this state and finishes it; a point still marked done would be skipped there and then
    // refused here because its files no longer match.
    WriteState(latest.folder, QStringLiteral("restoring"), latest.made, latest.kept);
    mApplyFiles::Reached(QStringLiteral("restoring"));
    try {
        PutBackFiles(gameFolder, latest);
    } catch (const Failure& failure) {
        Fail(QStringLiteral("%1. The restore stopped part-way: the files it put back are as before the apply of %2, "
                            "the others as the apply left them; the restore point is kept for another try.")
                 .arg(failure.Description(),
                      latest.made.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    }
    // Reached only when every file is back. On a failure the point and its remaining copies stay,
    // which is what the message above promises.
    RemovePoint(gameFolder, latest);
    restored.anything = true;
    restored.made = latest.made;
    for (const RestorePoint::Kept& kept : latest.kept)
        restored.files << kept.name;
    return restored;
}

// Counts only finished applies; points still applying, restoring or without point.json are left
// out.
int PointCount(const QString& gameFolder)
{
    const std::vector<Point> points = ReadPoints(gameFolder);
    return int(std::count_if(points.begin(), points.end(),
                             [](const Point& point) { return point.state == QLatin1String("done"); }));
}

} // namespace mRestorePoints
