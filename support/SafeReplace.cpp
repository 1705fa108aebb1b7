/*
 * Replaces files by renames within one folder, so that the file's name leads to the old content or
 * the new, never to half of either. NamesBeside derives the helper paths from the file a link
 * leads to; a Replacement carries them, with its lock and three flags, through its steps.
 * PutInPlace sets the flags, and Discard reads two of them to decide what may still be deleted.
 * Replacement's steps fail by throwing through Fail, Rename returns its reason as text, and
 * NewFile, which takes no lock, answers false with an error string.
 */
#include "support/SafeReplace.h"
#include "support/Failure.h"
#include "support/KernelCopy.h"
#include "support/Services.h"
#include "support/SyncToDisk.h"
#include "support/UserInterface.h"
#include "support/cFileIO.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SafeReplace
{

namespace
{

QString SystemReason(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

// What the temporary file and the backup of a file are named after: a
// MUL's name without ".mul" (verdata.mul keeps verdata.bak, as users know
// it), any other file's whole name, so that two files of one stem
// (verdata.mul, verdata.test) never share a backup.
QString StemOf(const QString& fileName)
{
    const QLatin1String mul(".mul");
    // The size must be greater, not equal: a file called just ".mul" would otherwise have an empty
    // stem. "Verdata.MUL" gives "Verdata", while "verdata.test" stays whole.
    const bool isMul = fileName.size() > mul.size() && fileName.endsWith(mul, Qt::CaseInsensitive);
    return isMul ? fileName.chopped(mul.size()) : fileName;
}

constexpr int kHashDigits = 8;

// The longest start of name whose bytes, with room bytes after them, fit.
QString FittingStart(const QString& name, int room)
{
    QString start = name;
    // The limit counts encoded bytes, not characters, so the name is encoded again after each cut.
    while (!start.isEmpty() && QFile::encodeName(start).size() + room > kLongestName) {
        start.chop(1);
        // A character outside the basic plane takes two QChars. When its second half was cut, the
        // first half goes too, since half a pair cannot be encoded.
        if (!start.isEmpty() && start.back().isHighSurrogate()) start.chop(1);
    }
    return start;
}

// Whether a name is taken, also by a link that leads nowhere.
bool Taken(const QString& name)
{
    // exists() follows links and is false for one that leads nowhere, hence the second test.
    const QFileInfo info(name);
    return info.exists() || info.isSymLink();
}

// The copy is on disk before it gets a name that stands for a kept state.
void CopyOnDisk(const QString& from, const QString& to)
{
    // QFile::copy refuses to overwrite, so a leftover under this name has to go first.
    QFile::remove(to);
    QFile original(from);
    if (!original.copy(to))
        Fail(QStringLiteral("cannot copy %1 to %2: %3")
                 .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), original.errorString()));
    QFile copy(to);
    QString reason;
    // WriteOnly alone would empty the copy just made, and Windows flushes only a handle that has
    // write access.
    if (!copy.open(QIODevice::ReadWrite))
        reason = copy.errorString();
    else if (SyncToDisk(copy, &reason))
        return;
    Fail(QStringLiteral("cannot put %1 on disk: %2").arg(QDir::toNativeSeparators(to), reason));
}

void WriteOnDisk(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    QString reason;
    // NewOnly fails where the name is taken, so the bytes never go into an existing file or
    // through a link.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        reason = file.errorString();
    else if (file.write(bytes) != bytes.size())
        reason = file.errorString();
    else if (SyncToDisk(file, &reason))
        return;
    Fail(QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(name), reason));
}

void SyncFolderOrFail(const QString& file)
{
    QString reason;
    // A new name is an entry in the folder, so syncing the file alone does not make its name
    // survive a power cut.
    const QString folder = QFileInfo(file).absolutePath();
    if (!SyncFolder(folder, &reason))
        Fail(QStringLiteral("cannot put the folder %1 on disk: %2").arg(QDir::toNativeSeparators(folder), reason));
}

// S.bak with the date and time added, under a name not yet taken.
QString DatedBackupName(const Names& names)
{
    const QFileInfo backup(names.backup);
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = FittingName(backup.path(), backup.fileName(), QLatin1Char('.') + date);
    // The date is exact only to the second, so a second backup within one second gets "-2" after
    // it, the next "-3".
    for (int number = 2; Taken(name); ++number)
        name = FittingName(backup.path(), backup.fileName(),
                           QLatin1Char('.') + date + QLatin1Char('-') + QString::number(number));
    return name;
}

bool IsNameOf(const QString& name, const QString& file)
{
    std::error_code error;
    // Compares the files themselves, not their paths, so a hard link counts as a name of the file.
    // On an error, such as a missing file, the answer is false.
    return std::filesystem::equivalent(FileSystemPath(name), FileSystemPath(file), error);
}

} // namespace

QString FittingName(const QString& folder, const QString& name, const QString& suffix)
{
    QString fitting = name + suffix;
    if (QFile::encodeName(fitting).size() > kLongestName) {
        // The hash covers the whole name without the suffix. Long names that differ only in the
        // part cut off stay apart, and a later run arrives at the same helper names again.
        const QByteArray hash =
            QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha1).toHex().left(kHashDigits);
        // For ".bak" this is 1 + 8 + 4 = 13 bytes, which leaves 242 of the 255 for the start of
        // the name.
        const int room = 1 + kHashDigits + int(QFile::encodeName(suffix).size());
        fitting = FittingStart(name, room) + QLatin1Char('~') + QString::fromLatin1(hash) + suffix;
    }
    return QDir(folder).filePath(fitting);
}

// Looks at the ending only, and case matters. A backup set aside under a dated name ends in its
// date, so it does not count as a helper here.
bool IsHelperName(const QString& fileName)
{
    for (const char* suffix : {".tmp", ".bak", ".bak.new", ".orig", ".orig.new", ".lock"})
        if (fileName.endsWith(QLatin1String(suffix))) return true;
    return false;
}

std::filesystem::path FileSystemPath(const QString& name)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(name.toStdWString());
#else
    // The same bytes that QFile uses, so that Qt and the standard library reach the same file.
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

Names NamesBeside(const QString& fileName)
{
    // Links are resolved before anything is named, so every link to a file arrives at the same
    // lock and helpers.
    const QString file = FinalTarget(fileName);
    const QFileInfo info(file);
    const QString folder = info.path();
    const QString name = info.fileName();
    const QString stem = StemOf(name);
    // The values must stand in the order of the fields of Names. The first three helpers use the
    // stem and the last three the whole name: verdata.mul gets verdata.bak but verdata.mul.orig.
    return {file,
            FittingName(folder, stem, QStringLiteral(".tmp")),
            FittingName(folder, stem, QStringLiteral(".bak")),
            FittingName(folder, stem, QStringLiteral(".bak.new")),
            FittingName(folder, name, QStringLiteral(".orig")),
            FittingName(folder, name, QStringLiteral(".orig.new")),
            FittingName(folder, name, QStringLiteral(".lock"))};
}

namespace
{

// A file not named .mul takes its whole name for its helpers, which a MUL of
// that name and ".mul" beside it takes as well: verdata and verdata.mul
// would share verdata.bak.
bool SharesHelpersWithAMul(const QString& fileName)
{
    const QFileInfo info(fileName);
    // A stem that differs from the name means that the file is itself a MUL, which shares with no
    // other.
    if (StemOf(info.fileName()) != info.fileName()) return false;
    const QString mul = info.fileName() + QStringLiteral(".mul");
    // The folder is listed and compared without regard to case, because asking for "verdata.mul"
    // would miss "verdata.MUL" where file names are case-sensitive.
    for (const QString& beside : info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (beside.compare(mul, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

bool NamedLikeItsHelpers(const Names& names)
{
    const QString file = QFileInfo(names.file).absoluteFilePath();
    // These two endings are enough by themselves, whether or not a MUL with that stem lies beside
    // the file.
    for (const char* suffix : {".tmp", ".bak"})
        if (file.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return true;
    for (const QString& helper : {names.temporary, names.backup, names.backupNew, names.firstState,
                                  names.firstStateNew, names.lock})
        if (QFileInfo(helper).absoluteFilePath().compare(file, Qt::CaseInsensitive) == 0) return true;
    return SharesHelpersWithAMul(names.file);
}

QString Rename(const QString& from, const QString& to)
{
    std::error_code error;
    // Replaces an existing target, which QFile::rename would refuse to do.
    std::filesystem::rename(FileSystemPath(from), FileSystemPath(to), error);
    if (!error) return QString();
    return QStringLiteral("cannot rename %1 to %2: %3")
        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), SystemReason(error));
}

// The first state's name is only ever made, never replaced: a second name
// is made under it directly, which fails where it is taken; a copy is
// complete and on disk before it gets that name, under the lock.
bool KeepFirstState(const Names& names, FirstStateAs how, const QByteArray& absentStandsAs)
{
    if (Taken(names.firstState)) {
        // A folder or a link that leads nowhere in its place keeps nothing:
        // no replacement may go on as though the first state were kept.
        if (!QFileInfo(names.firstState).isFile())
            Fail(QStringLiteral("%1 is no file, and the first state goes there: move it away")
                     .arg(QDir::toNativeSeparators(names.firstState)));
        return false;
    }
    if (!Taken(names.file)) {
        // Null and empty differ here: null keeps nothing, while an empty array that is not null is
        // written as an empty first state.
        if (absentStandsAs.isNull()) return false;
        WriteOnDisk(names.firstStateNew, absentStandsAs);
    } else {
        std::error_code error;
        if (how == FirstStateAs::SecondName) {
            // Whatever the reason a link cannot be made, the copy below is tried next.
            std::filesystem::create_hard_link(FileSystemPath(names.file), FileSystemPath(names.firstState), error);
            if (!error) {
                SyncFolderOrFail(names.firstState);
                return true;
            }
        }
        CopyOnDisk(names.file, names.firstStateNew);
    }
    const QString failure = Rename(names.firstStateNew, names.firstState);
    if (!failure.isEmpty()) Fail(failure);
    SyncFolderOrFail(names.firstState);
    return true;
}

// The lock is built from m_names.file. Members are initialised in the order of their declaration,
// so m_names must stay declared before m_lock.
Replacement::Replacement(const QString& fileName, const Keeping& keeping)
    : m_names(NamesBeside(fileName)), m_keeping(keeping), m_lock(m_names.file)
{
}

// Call this with the lock held, before the temporary file is written, since it deletes whatever
// has that name. A run stopped between the two renames of PutInPlace leaves the previous file only
// as S.bak.new, so that name is not simply deleted.
void Replacement::ClearLeftovers()
{
    QFile::remove(m_names.temporary);
    QFile::remove(m_names.firstStateNew);
    const std::filesystem::path backupNew = FileSystemPath(m_names.backupNew);
    std::error_code error;
    // symlink_status looks at the link itself; status would describe the file it leads to.
    const std::filesystem::file_status status = std::filesystem::symlink_status(backupNew, error);
    // Either way this is just another way to reach a file, so removing it loses no content. A
    // backup made by copying is a file of its own, even with equal bytes, and is set aside below.
    if (std::filesystem::is_symlink(status) || IsNameOf(m_names.backupNew, m_names.file)) {
        std::filesystem::remove(backupNew, error);
        return;
    }
    if (!std::filesystem::is_regular_file(status)) return; // none, or a folder that the backup then fails on
    const QString dated = DatedBackupName(m_names);
    const QString failure = Rename(m_names.backupNew, dated);
    const QString file = QFileInfo(m_names.file).fileName();
    if (!failure.isEmpty())
        Fail(QStringLiteral("%1 holds the %2 that an earlier run replaced, and it cannot be set aside (%3); "
                            "move it away and try again")
                 .arg(QDir::toNativeSeparators(m_names.backupNew), file, failure));
    ShowMessage(QStringLiteral("An earlier run kept the %1 it replaced as %2. It is now %3.")
                    .arg(file, QFileInfo(m_names.backupNew).fileName(), QFileInfo(dated).fileName()));
}

void Replacement::TakePermissions() const
{
    // Without a previous file the temporary file keeps the permissions it was made with. The
    // SafeReplace:: is needed because this method hides the free function of the same name.
    if (Taken(m_names.file)) SafeReplace::TakePermissions(m_names.file, m_names.temporary);
}

// The file stays in place while its backup is made.
void Replacement::MakeBackup() const
{
    std::error_code error;
    // A second name is enough: the coming rename gives the file's name to the new file, and the
    // old content stays reachable under this one.
    std::filesystem::create_hard_link(FileSystemPath(m_names.file), FileSystemPath(m_names.backupNew), error);
    if (!error) return;
    CopyOnDisk(m_names.file, m_names.backupNew);
}

void Replacement::PutInPlace()
{
    // Asked before the rename, after which the name is taken in every case.
    m_hadPrevious = Taken(m_names.file);
    if (m_keeping.firstState)
        m_firstStateMade = KeepFirstState(m_names, FirstStateAs::SecondName, m_keeping.absentStandsAs);
    const bool backup = m_keeping.previous && m_hadPrevious;
    if (backup) MakeBackup();
    // S.bak is still untouched here. If this rename fails, it holds the older backup as before,
    // and Discard can clear away the rest.
    const QString installFailure = Rename(m_names.temporary, m_names.file);
    if (!installFailure.isEmpty()) Fail(installFailure);
    m_newInPlace = true;
    if (!backup) return;
    const QString backupFailure = Rename(m_names.backupNew, m_names.backup);
    if (backupFailure.isEmpty()) return;
    // Rename answers with an empty text on success. If the previous file went back, the flag turns
    // false and Discard cleans up; if not, it stays true and Discard leaves S.bak.new, then the
    // previous file's name, alone.
    m_newInPlace = !Rename(m_names.backupNew, m_names.file).isEmpty();
    Fail(backupFailure);
}

void Replacement::KeepTheNewNames(const QString& proc) const
{
    QString reason;
    const QString folder = QFileInfo(m_names.file).absolutePath();
    if (SyncFolder(folder, &reason)) return;
    // Logged and shown instead of passed to Fail, because the new file already has its name and a
    // failure would send the caller to Discard.
    Error().Log(proc, QStringLiteral("cannot put the folder of %1 on disk: %2")
                          .arg(QDir::toNativeSeparators(m_names.file), reason));
    ShowWarning(QStringLiteral("The new %1 is in place, but its folder could not be put on disk (%2). A power "
                               "cut now may undo the change.")
                    .arg(QFileInfo(m_names.file).fileName(), reason));
}

void Replacement::Discard() const
{
    QFile::remove(m_names.temporary);
    // Once the new file is in place, S.bak.new may be the only name of the previous file and the
    // first state its original, so both stay.
    if (m_newInPlace) return;
    QFile::remove(m_names.backupNew);
    // Made of the file as it still is: the next replacement makes it again.
    if (m_firstStateMade) QFile::remove(m_names.firstState);
}

void TakePermissions(const QString& from, const QString& to)
{
    std::error_code error;
    const std::filesystem::file_status previous = std::filesystem::status(FileSystemPath(from), error);
    // The mask keeps the nine read, write and execute bits and drops set-user-ID, set-group-ID and
    // sticky: 04755 becomes 0755.
    if (!error)
        std::filesystem::permissions(FileSystemPath(to), previous.permissions() & std::filesystem::perms::all,
                                     error);
    if (error)
        Fail(QStringLiteral("cannot give %1 the permissions of %2: %3")
                 .arg(QDir::toNativeSeparators(to), QDir::toNativeSeparators(from), SystemReason(error)));
#ifdef Q_OS_UNIX
    struct stat status {
    };
    // The user -1 leaves the owner as it is, so only the group changes. A refusal is accepted.
    if (::stat(QFile::encodeName(from).constData(), &status) == 0 &&
        ::chown(QFile::encodeName(to).constData(), uid_t(-1), status.st_gid) != 0) {
        // not a member of that group: the file keeps the user's own
    }
#endif
}

namespace
{

// Tries enough names that only a folder that refuses every one fails.
constexpr int kMostTemporaryNames = 100;

QString RandomSuffix()
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix(QStringLiteral("."));
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(digits[QRandomGenerator::global()->bounded(int(sizeof digits - 1))]);
    return suffix;
}

} // namespace

bool NewFile::Open(const QString& fileName, QIODevice::OpenMode mode, Links links)
{
    // An object may be opened again: a temporary file still pending from an earlier Open is
    // dropped first.
    Cancel();
    m_error.clear();
    m_target = links == Links::Followed ? FinalTarget(fileName) : fileName;
    const QFileInfo target(m_target);
    // A link that is replaced lends the new file nothing of what it leads to.
    const bool replacesAFile = target.exists() && !(links == Links::Replaced && target.isSymLink());
    // A rename asks for write access to the folder, not to the file, so without this test a
    // read-only file would be replaced.
    if (replacesAFile && !target.isWritable()) {
        m_error = QStringLiteral("%1 may not be written").arg(QDir::toNativeSeparators(m_target));
        return false;
    }
    for (int attempt = 0; attempt < kMostTemporaryNames; ++attempt) {
        m_file.setFileName(FittingName(target.path(), target.fileName(), RandomSuffix()));
        if (m_file.open(mode | QIODevice::NewOnly)) break;
        // Only a name that is already taken is worth another try; any other failure would meet the
        // next name as well.
        if (m_file.error() != QFileDevice::OpenError || !Taken(m_file.fileName())) {
            m_error = m_file.errorString();
            return false;
        }
    }
    if (!m_file.isOpen()) {
        m_error = m_file.errorString();
        return false;
    }
    if (!replacesAFile) return true;
    // The permissions are set before the caller can write its first byte. The exception is caught
    // here because Open reports by its result.
    try {
        SafeReplace::TakePermissions(m_target, m_file.fileName());
    } catch (const Failure& failure) {
        m_error = failure.Description();
        Cancel();
        return false;
    }
    return true;
}

bool NewFile::Commit()
{
    return Commit(true);
}

bool NewFile::CommitUnsynced()
{
    return Commit(false);
}

bool NewFile::Commit(bool sync)
{
    if (!m_file.isOpen()) {
        m_error = QStringLiteral("the file is not open");
        return false;
    }
    QString reason;
    // flush only hands Qt's buffer to the system, which writes it to disk in its own time.
    const bool written = sync ? SyncToDisk(m_file, &reason) : m_file.flush();
    if (!written) {
        m_error = sync ? reason : m_file.errorString();
        Cancel();
        return false;
    }
    // Closed first, because Windows may refuse to rename a file that is open.
    m_file.close();
    m_error = Rename(m_file.fileName(), m_target);
    if (!m_error.isEmpty()) {
        Cancel();
        return false;
    }
    // The temporary name is gone after the rename. Clearing it here keeps the Cancel in the
    // destructor from deleting a file by that name.
    m_file.setFileName(QString());
    return true;
}

// Leaves m_error alone, so the reason that Open or Commit stored before calling it can still be
// read.
void NewFile::Cancel()
{
    if (m_file.fileName().isEmpty()) return;
    m_file.close();
    QFile::remove(m_file.fileName());
    m_file.setFileName(QString());
}

} // namespace SafeReplace
