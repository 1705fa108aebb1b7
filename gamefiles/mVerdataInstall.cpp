/*
 * Writes a verdata.mul anew, either with a patch's blocks installed into it or merely compacted.
 * Both public entry points check their target first, then hand a SafeReplace::Replacement and
 * their own failure texts to ReplaceVerdata. That takes the lock, has the temporary file written
 * from a NewVerdata plan, and only then puts it in the old file's place. Failures reach the user
 * once: a refusal is shown where it is found, while a thrown Failure is turned into a message at
 * the end of ReplaceVerdata. The report is filled along the way and later worded by the summary
 * functions.
 */
#include "core/Patch.h"
#include "gamefiles/cVerdata.h"
#include "gamefiles/mVerdata.h"
#include "gamefiles/mVerdataLayout.h"
#include "gamefiles/mVerdataRuns.h"
#include "support/Counts.h"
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

// CompactVerdata's failures carry this name too, since both ways in share the helpers below.
QString ExportProc()
{
    return QStringLiteral("mVerdata.ExportVerdata");
}

// A refusal the user is shown at once; logged tells whether its reason went
// to the log as well.
Status Shown(const QString& message, bool logged = false)
{
    ShowFailure(message);
    return Status::Failed(ExportProc(), message, logged);
}

QString Native(const QString& name)
{
    return QDir::toNativeSeparators(name);
}

// A file too short for its entry count opens well enough: it is damaged,
// not in use.
QString CannotOpenMessage(const QString& fileName)
{
    if (QFileInfo(fileName).size() < cVerdata::kHeaderSize)
        return QStringLiteral("Unable to read %1: it is too short to hold its entry count.").arg(Native(fileName));
    return QStringLiteral("Unable to open %1. It is maybe in use or read only.").arg(Native(fileName));
}

// Writes the temporary file from the old entries, where there is an old
// file, and the patch as layout says. Not ok for a failure that has its
// own message, which has been shown.
Status WriteNewVerdata(Patch& patch, const SafeReplace::Replacement& replacement, InstallLayout layout,
                       InstallReport& report)
{
    const SafeReplace::Names& files = replacement.Files();
    // Asked again here, under the lock, rather than taken from the caller's earlier check.
    const bool hasPrevious = QFileInfo::exists(files.file);
    cVerdata previous;
    if (hasPrevious) {
        if (previous.cOpen(files.file) != FileResult::Success) return Shown(CannotOpenMessage(files.file));
        // Throws on a header that disagrees with the entries held. This comes before the temporary
        // file is created, so a cut-off old file stops the install instead of being rewritten with
        // fewer entries.
        RequireEveryEntry(previous, files.file);
    }
    NewVerdata planned(patch, hasPrevious ? &previous : nullptr, files.file, layout);
    // A patch of blocks without data alone would install nothing of its own.
    if (planned.PatchBlocks() == 0 && planned.PatchBlocksLeftOut() > 0) {
        // With three blocks, all without data, the plan has 0 blocks to write and 3 left out, and
        // the install ends here. An empty patch, as CompactVerdata passes, has 0 and 0 and goes
        // on.
        InstallReport none;
        none.blocksLeftOut = planned.PatchBlocksLeftOut();
        return Shown(QStringLiteral("Nothing installed. ") + LeftOutNotes(none).join(QLatin1Char(' ')));
    }
    cVerdata fresh;
    if (fresh.cCreate(files.temporary, static_cast<qint32>(planned.Entries())) != FileResult::Success) {
        Error().Log(ExportProc(),
                    QStringLiteral("cannot create %1: %2").arg(files.temporary, fresh.ErrorString()));
        return Shown(QStringLiteral("Unable to create %1: %2").arg(Native(files.temporary), fresh.ErrorString()),
                     true);
    }
    replacement.TakePermissions();
    planned.Write(fresh);
    // The plan was given a pointer to the old file, so that file must stay open until Write has
    // returned.
    if (hasPrevious) previous.cClose();
    // A write error may show only on closing. Throwing here keeps an incomplete temporary file
    // from reaching PutInPlace.
    if (fresh.cClose() != FileResult::Success) Fail(fresh.ErrorString());
    // The counts are set only once the new file is complete; after a failure they stay 0.
    report.blocks = planned.PatchBlocks();
    report.blocksLeftOut = planned.PatchBlocksLeftOut();
    report.oldEntriesLeftOut = planned.OldEntriesLeftOut();
    return Status::Ok();
}

// Copies the bare description of a Failure before passing it on, so that it can be built into a
// longer message. Any other exception leaves reason empty, which InstallFailedMessage words as
// running out of memory.
template <class Step> void KeepingReason(QString& reason, Step&& step)
{
    try {
        step();
    } catch (const Failure& failure) {
        reason = failure.Description();
        throw;
    }
}

// How a failure begins and ends: the install and the compact name their
// own file.
struct FailureTexts {
    // The opening of the message, without a full stop: the reason follows it after a colon.
    QString unable;
    // A whole closing sentence with its own full stop.
    QString unchanged;
};

QString InstallFailedMessage(QString reason, const SafeReplace::Replacement& replacement,
                             const FailureTexts& texts)
{
    if (reason.isEmpty()) reason = QStringLiteral("out of memory");
    const SafeReplace::Names& files = replacement.Files();
    if (replacement.NewInPlace())
        return QStringLiteral("The new %1 is in place, but the previous one could not become %2: %3. It is "
                              "kept as %4.")
            .arg(Native(files.file), QFileInfo(files.backup).fileName(), reason,
                 QFileInfo(files.backupNew).fileName());
    // The three texts go into one arg call, so a "%1" inside a file name or reason is not taken
    // for a place to fill.
    return QStringLiteral("%1: %2. %3").arg(texts.unable, reason, texts.unchanged);
}

Status Refused(const QString& message)
{
    ShowFailure(message);
    return Status::Failed(ExportProc(), message);
}

// Writes the temporary file and puts it in the place of the file, keeping
// that as the backup.
Status ReplaceVerdata(Patch& patch, SafeReplace::Replacement& replacement, InstallLayout layout,
                      const FailureTexts& texts, InstallReport& report)
{
    // Another run's temporary file is its own until that run has finished.
    if (!replacement.Lock()) return Refused(replacement.Refusal());
    bool installed = false;
    QString reason;
    // Holds a failure whose message was already shown, while status below holds one that was
    // thrown. Keeping them apart prevents a second message.
    Status refusal;
    Status status = FailurePath(ExportProc(), [&] {
        KeepingReason(reason, [&] {
            replacement.ClearLeftovers();
            refusal = WriteNewVerdata(patch, replacement, layout, report);
            if (!refusal) return;
            replacement.PutInPlace();
            // Reached only if PutInPlace did not throw. It can throw with the new file already in
            // place, so NewInPlace is asked separately below.
            installed = true;
        });
    });
    if (replacement.NewInPlace()) replacement.KeepTheNewNames(ExportProc());
    const SafeReplace::Names& files = replacement.Files();
    // Filled in after failures as well, since the names and the previous file's presence are known
    // either way.
    report.file = files.file;
    report.backup = replacement.HadPrevious() ? files.backup : QString();
    report.firstState = files.firstState;
    report.firstStateMade = replacement.FirstStateMade();
    report.created = !replacement.HadPrevious();
    if (installed) return Status::Ok();
    // Installed all the same: only the previous file has kept another name.
    if (replacement.NewInPlace()) {
        ShowWarning(InstallFailedMessage(reason, replacement, texts));
        return Status::Ok();
    }
    // Only reached when the new file is not in place; both other outcomes have returned above.
    replacement.Discard();
    // No exception and yet not installed: WriteNewVerdata refused and has told the user.
    if (status) return refusal;
    // The caller gets the same full text the user sees, in place of the bare reason.
    status.reason = InstallFailedMessage(reason, replacement, texts);
    ShowFailure(status.reason);
    return status;
}

// A verdata file of no entries: what the game reads as no verdata.mul.
SafeReplace::Keeping InstallKeeping()
{
    // The zero bytes fill exactly one header, which gives an entry count of 0.
    return {true, true, QByteArray(int(cVerdata::kHeaderSize), '\0')};
}

QString WasOrWere(qint64 count)
{
    return count == 1 ? QStringLiteral("was") : QStringLiteral("were");
}

} // namespace

Status ExportVerdata(Patch& patch, const QString& folder, const InstallOptions& options, InstallReport* report)
{
    // Blocks of FileIDs 251 to 255 do not count, so a patch holding only those is refused.
    if (patch.PresentBlocks(0, kLastInstalledFileID) == 0)
        return Refused(QStringLiteral("There are no blocks in the patch to save."));
    const QString place = QDir(folder).absolutePath();
    if (!QFileInfo(place).isDir()) return Refused(QStringLiteral("There is no folder %1.").arg(Native(place)));
    const QString fileName = QDir(place).filePath(QStringLiteral("verdata.mul"));
    const QFileInfo info(fileName);
    // exists() follows a link, so one that leads nowhere gives false. Asking isSymLink() too keeps
    // it from counting as missing: it is refused below, even with create set, instead of being
    // replaced by a new file.
    const bool missing = !info.exists() && !info.isSymLink();
    if (missing && !options.create)
        return Refused(QStringLiteral("There is no verdata.mul in %1.").arg(Native(place)));
    if (!missing && !info.isFile())
        return Refused(QStringLiteral("Unable to install into %1: it is %2.")
                           .arg(Native(fileName), info.isSymLink() && !info.exists()
                                                      ? QStringLiteral("a symbolic link that leads to no file")
                                                      : QStringLiteral("not a regular file")));
    SafeReplace::Replacement replacement(fileName, InstallKeeping());
    InstallReport done;
    const FailureTexts texts{QStringLiteral("Unable to install the new verdata.mul into %1").arg(Native(place)),
                             QStringLiteral("Your verdata.mul is unchanged.")};
    const Status status = ReplaceVerdata(patch, replacement, options.layout, texts, done);
    // Copied whatever the outcome; the refusals above leave the caller's report untouched.
    if (report) *report = done;
    return status;
}

// Gives an empty list when nothing was left out. WriteNewVerdata also uses it with a report that
// holds only the blocks' count.
QStringList LeftOutNotes(const InstallReport& report)
{
    QStringList lines;
    if (report.blocksLeftOut > 0)
        lines << BlockCount(report.blocksLeftOut) + QStringLiteral(" without data ") +
                     WasOrWere(report.blocksLeftOut) +
                     QStringLiteral(" left out: most of the game's readers misread an entry without data in verdata.mul. "
                                    "To remove a block, install into the game's files instead (apply), or use "
                                    "the client's own rule for deleting blocks.");
    if (report.oldEntriesLeftOut > 0)
        lines << Counted(report.oldEntriesLeftOut, QStringLiteral("entry"), QStringLiteral("entries")) +
                     QStringLiteral(" without data of the previous verdata.mul ") +
                     WasOrWere(report.oldEntriesLeftOut) + QStringLiteral(" left out.");
    return lines;
}

QString InstallSummary(const InstallReport& report)
{
    QStringList lines;
    lines << QStringLiteral("%1 installed into %2.").arg(BlockCount(report.blocks), Native(report.file));
    if (!report.backup.isEmpty())
        lines << QStringLiteral("The previous verdata.mul is kept as %1.").arg(Native(report.backup));
    if (report.created)
        lines << QStringLiteral("There was no verdata.mul before; %1 is an empty one that stands for that.")
                     .arg(Native(report.firstState));
    else
        lines << QStringLiteral("The verdata.mul as it was before the first install is kept as %1.")
                     .arg(Native(report.firstState));
    // Adds one line per note, and none for an empty list.
    lines << LeftOutNotes(report);
    return lines.join(QLatin1Char('\n'));
}

Status CompactVerdata(const QString& Filename)
{
    if (!QFileInfo(Filename).isFile()) return Refused(QStringLiteral("Cannot find %1.").arg(Filename));
    SafeReplace::Replacement replacement(Filename, InstallKeeping());
    if (SafeReplace::NamedLikeItsHelpers(replacement.Files()))
        return Refused(QStringLiteral("Unable to compact %1 in place: its name is one that a temporary file "
                                      "or backup takes, or its backup would be the one of the MUL of its name "
                                      "beside it. Copy it to a .mul file first.")
                           .arg(Filename));
    // With no blocks of its own the patch replaces nothing, so the layout works on the old entries
    // alone: two entries for one block become one, the later.
    Patch none;
    InstallReport report;
    const FailureTexts texts{QStringLiteral("Unable to compact %1").arg(Native(replacement.Files().file)),
                             QStringLiteral("The file is unchanged.")};
    return ReplaceVerdata(none, replacement, InstallLayout::OneEntryPerBlock, texts, report);
}

} // namespace mVerdata
