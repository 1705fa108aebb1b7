/*
 * Shared steps for putting files on disk: resolving where a name is written, creating a temporary
 * file, filling it and renaming it over its target. A file that gets replaced goes through
 * CreateTemporary, then the writing, then SyncAndClose and last PutInPlace, so that its bytes are
 * on disk before the real name leads to them. SyncFolderOrFail belongs after the renames. Errors
 * end in Fail, which does not return, so callers have no result to test.
 */
#include "gamefiles/mApplyFiles.h"
#include "support/BufferedWriter.h"
#include "support/Failure.h"
#include "support/SafeReplace.h"
#include "support/SyncToDisk.h"
#include "support/cFileIO.h"

#include <QDir>
#include <QFileInfo>

namespace mApplyFiles
{

namespace
{

QString Shown(const QString& name)
{
    return QDir::toNativeSeparators(name);
}

StepHook g_stepHook = nullptr;

} // namespace

void SetStepHook(StepHook hook)
{
    g_stepHook = hook;
}

void Reached(const QString& step)
{
    if (g_stepHook) g_stepHook(step);
}

QString Place::Target(const QString& name) const
{
    const QString file = QDir(InPlace() ? gameFolder : outFolder).filePath(name);
    // A rename onto the link's own name would replace the link by a plain file, so in place the
    // path is resolved first.
    return InPlace() && QFileInfo(file).isSymLink() ? FinalTarget(file) : file;
}

QString Place::TemporaryName(const QString& name) const
{
    // Derived through TemporaryFor, as in CreateTemporary, so a name handed out before the write
    // matches the file created later.
    return QFileInfo(TemporaryFor(Target(name))).fileName();
}

QString TemporaryFor(const QString& target)
{
    const QFileInfo file(target);
    return SafeReplace::FittingName(file.path(), file.fileName(), QStringLiteral(".tmp"));
}

[[noreturn]] void WriteFailed(const QFile& file, const QString& reason)
{
    Fail(QStringLiteral("cannot write %1: %2").arg(Shown(file.fileName()), reason));
}

void WriteAt(QFile& file, qint64 position, const char* bytes, qint64 size)
{
    if (!file.seek(position)) WriteFailed(file, file.errorString());
    const QString failure = WriteWhole(file, bytes, size);
    if (!failure.isEmpty()) WriteFailed(file, failure);
}

void OpenForUpdate(QFile& file)
{
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        Fail(
            QStringLiteral("cannot open %1 for writing: %2").arg(Shown(file.fileName()), file.errorString()));
}

void CreateTemporary(QFile& file, const QString& target, const QString& source)
{
    file.setFileName(TemporaryFor(target));
    // Removed rather than only truncated, so that a leftover under this name does not pass its
    // permissions on to the new file.
    QFile::remove(file.fileName());
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        Fail(QStringLiteral("cannot create %1: %2").arg(Shown(file.fileName()), file.errorString()));
    const QString model = QFileInfo::exists(target) ? target : source;
    if (!model.isEmpty() && QFileInfo::exists(model)) SafeReplace::TakePermissions(model, file.fileName());
}

void CopyWhole(QFile& source, BufferedWriter& writer)
{
    const qint64 size = source.size();
    // A negative result alone is no error: unless the writer has failed, the loop below copies
    // everything from offset 0, which relies on nothing having been appended yet.
    if (writer.AppendCopy(source, 0, size) >= 0) return;
    if (writer.Failed()) WriteFailed(*qobject_cast<QFile*>(writer.Device()), writer.ErrorString());
    QByteArray chunk(BufferedWriter::kBufferSize, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 part = qMin<qint64>(chunk.size(), size - done);
        // The size was taken once at the start. If it was 100 and the file now ends at 60, the
        // short read is refused with 60 in the message; bytes added meanwhile are not copied.
        const qint64 got = source.seek(done) ? source.read(chunk.data(), part) : -1;
        if (got < 0)
            Fail(QStringLiteral("cannot read %1: %2").arg(Shown(source.fileName()), source.errorString()));
        if (got < part)
            Fail(QStringLiteral("cannot read %1: it holds %2 bytes now, fewer than when the apply began (%3)")
                     .arg(Shown(source.fileName()))
                     .arg(done + got)
                     .arg(size));
        if (!writer.Append(chunk.constData(), part))
            WriteFailed(*qobject_cast<QFile*>(writer.Device()), writer.ErrorString());
        done += part;
    }
}

void FlushAndLeave(BufferedWriter& writer, QFile& file)
{
    if (!writer.Flush()) WriteFailed(file, writer.ErrorString());
    writer.Close();
}

void SyncAndClose(QFile& file)
{
    QString reason;
    if (!SyncToDisk(file, &reason)) WriteFailed(file, reason);
    file.close();
}

void PutInPlace(const QString& temporary, const QString& target)
{
    const QString failure = SafeReplace::Rename(temporary, target);
    if (!failure.isEmpty()) Fail(failure);
}

void SyncFolderOrFail(const QString& folder)
{
    QString reason;
    if (!SyncFolder(folder, &reason))
        Fail(QStringLiteral("cannot put the folder %1 on disk: %2").arg(Shown(folder), reason));
}

} // namespace mApplyFiles
