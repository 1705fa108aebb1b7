#include "core/Patch.h"
#include "gamefiles/cVerdata.h"
#include "gamefiles/mVerdata.h"
#include "gamefiles/mVerdataLayout.h"
#include "gamefiles/mVerdataRuns.h"
#include "support/Failure.h"
#include "support/SafeReplace.h"
#include "support/Services.h"
#include "support/UserInterface.h"

#include <QDir>
#include <QFileInfo>

namespace mVerdata
{

namespace
{

QString ExportProc()
{
    return QStringLiteral("mVerdata.ExportVerdata");
}

// A refusal the user is shown at once; logged tells whether its reason went
// to the log as well.
Status Shown(const QString& message, bool logged = false)
{
    ShowMessage(message);
    return Status::Failed(ExportProc(), message, logged);
}

// A file too short for its entry count opens well enough: it is damaged,
// not in use.
QString CannotOpenMessage(const QString& fileName)
{
    if (QFileInfo(fileName).size() < cVerdata::kHeaderSize)
        return QStringLiteral("Unable to read the verdata.mul: it is too short to hold its entry count.");
    return QStringLiteral("Unable to open the verdata.mul. It is maybe in use or read only.");
}

// Writes the temporary file from the old entries and the patch as layout
// says. Not ok for a failure that has its own message, which has been
// shown.
Status WriteNewVerdata(Patch& patch, const SafeReplace::Replacement& replacement, InstallLayout layout)
{
    const SafeReplace::Names& files = replacement.Files();
    cVerdata previous;
    if (previous.cOpen(files.file) != FileResult::Success) return Shown(CannotOpenMessage(files.file));
    RequireEveryEntry(previous, files.file);
    NewVerdata planned(patch, &previous, files.file, layout);
    cVerdata fresh;
    if (fresh.cCreate(files.temporary, static_cast<qint32>(planned.Entries())) != FileResult::Success) {
        Error().Log(ExportProc(),
                    QStringLiteral("cannot create %1: %2").arg(files.temporary, fresh.ErrorString()));
        return Shown(QStringLiteral("Unable to create the new verdata.mul"), true);
    }
    replacement.TakePermissions();
    planned.Write(fresh);
    previous.cClose();
    if (fresh.cClose() != FileResult::Success) Fail(fresh.ErrorString());
    return Status::Ok();
}

template <class Step> void KeepingReason(QString& reason, Step&& step)
{
    try {
        step();
    } catch (const Failure& failure) {
        reason = failure.Description();
        throw;
    }
}

QString InstallFailedMessage(QString reason, const SafeReplace::Replacement& replacement)
{
    if (reason.isEmpty()) reason = QStringLiteral("out of memory");
    if (replacement.NewInPlace())
        return QStringLiteral("The new verdata.mul is installed, but the previous one could not become "
                              "verdata.bak: %1. It is kept as verdata.bak.new.")
            .arg(reason);
    return QStringLiteral("Unable to install the new verdata.mul: %1. Your verdata.mul is unchanged.")
        .arg(reason);
}

Status Refused(const QString& message)
{
    ShowMessage(message);
    return Status::Failed(ExportProc(), message);
}

// Writes the temporary file and puts it in the place of the file, keeping
// that as the backup.
Status ReplaceVerdata(Patch& patch, SafeReplace::Replacement& replacement, InstallLayout layout)
{
    // Another run's temporary file is its own until that run has finished.
    if (!replacement.Lock()) return Refused(replacement.Refusal());
    bool installed = false;
    QString reason;
    Status refusal;
    Status status = FailurePath(ExportProc(), [&] {
        KeepingReason(reason, [&] {
            replacement.ClearLeftovers();
            refusal = WriteNewVerdata(patch, replacement, layout);
            if (!refusal) return;
            replacement.PutInPlace();
            installed = true;
        });
    });
    if (replacement.NewInPlace()) replacement.KeepTheNewNames(ExportProc());
    if (installed) return Status::Ok();
    // Installed all the same: only the previous file has kept another name.
    if (replacement.NewInPlace()) {
        ShowMessage(InstallFailedMessage(reason, replacement));
        return Status::Ok();
    }
    replacement.Discard();
    if (status) return refusal;
    status.reason = InstallFailedMessage(reason, replacement);
    ShowMessage(status.reason);
    return status;
}

SafeReplace::Keeping InstallKeeping()
{
    return {true, false, QByteArray()};
}

} // namespace

Status ExportVerdata(Patch& patch, InstallLayout layout)
{
    return ExportVerdata(patch, FileIO().exepath, layout);
}

Status ExportVerdata(Patch& patch, const QString& folder, InstallLayout layout)
{
    if (patch.PresentBlocks(0, kLastInstalledFileID) == 0)
        return Refused(QStringLiteral("There are no blocks in the patch to save."));
    const QString fileName = QDir(folder).filePath(QStringLiteral("verdata.mul"));
    if (!FileIO().FileExist(fileName))
        return Refused(QStringLiteral("Cannot find verdata.mul in the directory you run Mendkit."));
    SafeReplace::Replacement replacement(fileName, InstallKeeping());
    return ReplaceVerdata(patch, replacement, layout);
}

Status CompactVerdata(const QString& Filename)
{
    if (!QFileInfo(Filename).isFile()) return Refused(QStringLiteral("Cannot find %1.").arg(Filename));
    SafeReplace::Replacement replacement(Filename, InstallKeeping());
    if (SafeReplace::NamedLikeItsHelpers(replacement.Files()))
        return Refused(QStringLiteral("Unable to compact %1 in place: its name is the one its temporary file "
                                      "or backup takes. Copy it to a .mul file first.")
                           .arg(Filename));
    Patch none;
    return ReplaceVerdata(none, replacement, InstallLayout::OneEntryPerBlock);
}

} // namespace mVerdata
