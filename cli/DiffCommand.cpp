/*
 * Compares two sides, prints their differences as tab-separated lines grouped under a heading per
 * kind, and on request saves them as a patch. Diff resolves both paths first, then turns down a
 * bad save target before any comparing is done, since the target could be one of the files to be
 * read. One call of mDiff::Compare fills the outcome for printing and, when saving, the patch. The
 * exit code carries the result, so the helpers that end the command here hand Refuse the code 2
 * themselves.
 */
#include "cli/DiffCommand.h"
#include "cli/Arguments.h"
#include "core/BlockRow.h"
#include "core/PatchFiles.h"
#include "gamefiles/mDiff.h"
#include "support/Counts.h"
#include "support/UserInterface.h"
#include "support/WriterLock.h"

#include <QFileInfo>
#include <array>
#include <map>

namespace
{

// Scripts read these as exit codes, and the command's description promises them; a changed value
// breaks both.
constexpr int kEqual = 0, kDiffer = 1, kUnreadable = 2;

const QCommandLineOption kSave(QStringLiteral("save"),
                               QStringLiteral("Write the patch that turns A into B into PATCH.muo."),
                               QStringLiteral("PATCH.muo"));
const QCommandLineOption kVerdata(QStringLiteral("verdata"),
                                  QStringLiteral("Lay each folder's verdata.mul over its own files."));

[[noreturn]] void Unreadable(const QString& text)
{
    Refuse(text, kUnreadable);
}

mDiff::Side SideOf(const QString& path)
{
    mDiff::Side side;
    const Status found = mDiff::SideOf(path, side);
    if (!found) Unreadable(found.reason);
    return side;
}

// The unsigned cast gives a negative value its 32-bit form: -1 prints as FFFFFFFF and 255 as FF.
QString Hex(qint32 value)
{
    return QString::number(quint32(value), 16).toUpper();
}

// An added block is described from its after entry alone and a removed one from its before entry.
// A changed block can name data, extra or both: sizes 10 and 12 with extras 0 and 255 give
// "changed", "data", "size 10 -> 12", "extra", "0 -> FF", parted by tabs. The flags of the
// difference decide what is named, not the sizes, so data of equal size can still be listed.
QString What(const mDiff::Difference& difference)
{
    const BlockEntry& before = difference.before;
    const BlockEntry& after = difference.after;
    // An entry without data gets words instead of a number, which keeps it apart from a real size.
    const auto size = [](const BlockEntry& entry) {
        return entry.HasData() ? QString::number(entry.Size) : QStringLiteral("no data");
    };
    switch (difference.change) {
    case mDiff::Change::Added:
        return QStringLiteral("added\tsize %1\textra %2").arg(size(after), Hex(after.Extra));
    case mDiff::Change::Removed:
        return QStringLiteral("removed\tsize %1\textra %2").arg(size(before), Hex(before.Extra));
    case mDiff::Change::Changed:
        break;
    }
    QStringList what;
    if (difference.data) what << QStringLiteral("data\tsize %1 -> %2").arg(size(before), size(after));
    if (difference.extra) what << QStringLiteral("extra\t%1 -> %2").arg(Hex(before.Extra), Hex(after.Extra));
    return QStringLiteral("changed\t") + what.join(QLatin1Char('\t'));
}

// Per kind a heading with its counts, then a line per block: kind, block
// number as the lists show it, what changed.
void Print(const mDiff::Outcome& outcome)
{
    const std::vector<mDiff::Difference>& differences = outcome.differences;
    // Counted in a pass of its own, because a heading stands before the lines it sums up. The
    // index is the value of the Change, and the heading reads 0 as added, 1 as changed and 2 as
    // removed; reordering that enum would mislabel the counts.
    std::map<int, std::array<qint64, 3>> counts;
    for (const mDiff::Difference& difference : differences)
        ++counts[difference.fileId][size_t(difference.change)];
    int kind = -1;
    for (const mDiff::Difference& difference : differences) {
        const QString& name = FileTypes[size_t(difference.fileId)].Name;
        // A heading is due whenever the kind differs from the line before, starting from -1, which
        // is no kind. This relies on the differences arriving grouped by kind; a kind that came
        // back later would get its heading twice.
        if (difference.fileId != kind) {
            kind = difference.fileId;
            const auto& count = counts[kind];
            Out() << "# " << name << ": " << count[0] << " added, " << count[1] << " changed, " << count[2]
                  << " removed\n";
        }
        Out() << name << '\t' << mPatch::BlockCellText(difference.block, difference.after, mPatch::BlockColumn::Id)
              << '\t' << What(difference) << '\n';
        RequireOutput();
    }
    for (const mDiff::UnreadableKind& kind : outcome.unreadable) {
        const QString& name = FileTypes[size_t(kind.fileId)].Name;
        // The dash fills the column of the block number, so these lines split at tabs like those
        // of the blocks.
        Out() << "# " << name << ": its files differ and cannot be compared block by block\n"
              << name << "\t-\tunreadable\t" << kind.reason << '\n';
        // Not a leftover: looking up a missing key inserts it, with counts of zero, so that the
        // kind is included in the total below. Three differing blocks of one kind and one
        // unreadable kind end as 3 blocks in 2 kinds.
        counts[kind.fileId];
    }
    const qint64 blocks = qint64(differences.size());
    Out() << "# " << BlockCount(blocks) << (blocks == 1 ? " differs in " : " differ in ")
          << Counted(qint64(counts.size()), QStringLiteral("kind")) << '\n';
}

// Not 1, which a script takes for "they differ, and the difference is
// saved".
[[noreturn]] void NotSaved(const QString& text)
{
    Refuse(text, kUnreadable);
}

// The difference saved over A or B, over the index beside one, or over a
// file of a folder compared would lose the very file it was taken from.
void RefuseSavingOver(const QString& fileName, const std::array<mDiff::Side, 2>& sides)
{
    // Canonical paths resolve links and relative parts, so another spelling of the same file is
    // still recognised. The path is empty for a file that does not exist yet, where there is
    // nothing to overwrite.
    const QString saved = QFileInfo(fileName).canonicalFilePath();
    if (saved.isEmpty()) return;
    for (const mDiff::Side& side : sides) {
        const QString place = QFileInfo(side.path).canonicalFilePath();
        // The added slash keeps a folder from matching a longer name: /data/a is no prefix of
        // /data/ab/x.muo once it ends in a slash.
        if (side.folder && saved.startsWith(place + QLatin1Char('/')))
            NotSaved(QStringLiteral("%1: is a file of the folder %2, which is compared; --save wants a file "
                                    "outside it")
                         .arg(fileName, side.path));
        for (const QString& file : {side.path, side.indexFile})
            if (!file.isEmpty() && QFileInfo(file).canonicalFilePath() == saved)
                NotSaved(QStringLiteral("%1: is one of the files compared; --save wants another file")
                             .arg(fileName));
    }
}

void Save(Patch& difference, const QString& fileName)
{
    // Taken before the save and kept as a local, so that it is held while the file is written.
    WriterLock lock(fileName);
    if (!lock.Acquire()) NotSaved(lock.Refusal());
    const Status saved = mPatch::SaveMUO(difference, fileName);
    if (!saved) NotSaved(QStringLiteral("%1: cannot be saved (%2)").arg(fileName, Reason(saved)));
}

// Reads two arguments without checking their number; the minimum and maximum of 2 in DiffCommand
// are what it relies on.
int Diff(const QCommandLineParser& parser, const QStringList& arguments)
{
    const mDiff::Side a = SideOf(arguments[0]), b = SideOf(arguments[1]);
    mDiff::Options options;
    options.verdata = parser.isSet(kVerdata);
    if (parser.isSet(kKind)) options.kind = ParseKind(parser.value(kKind));
    const bool saving = parser.isSet(kSave);
    if (saving && parser.value(kSave).trimmed().isEmpty())
        NotSaved(QStringLiteral("--save wants the name of a patch file, not an empty one"));
    if (saving) RefuseSavingOver(parser.value(kSave), {a, b});

    Patch difference;
    if (saving) {
        const Status created = difference.InitPatch();
        if (!created) NotSaved(created.reason);
    }
    mDiff::Outcome outcome;
    // Without --save the patch is neither initialised nor passed on, and the null pointer asks for
    // the outcome alone.
    const Status compared = mDiff::Compare(a, b, options, outcome, saving ? &difference : nullptr);
    if (!compared) Unreadable(Reason(compared));
    // Printed before saving, so a save that fails does not cost the user the report.
    Print(outcome);
    if (saving) {
        Save(difference, parser.value(kSave));
        if (!outcome.unreadable.empty())
            UI().ShowMessage(QStringLiteral("%1 lacks the kinds that could not be compared block by block.")
                                 .arg(parser.value(kSave)));
    }
    return outcome.Equal() ? kEqual : kDiffer;
}

} // namespace

Command DiffCommand()
{
    return {QStringLiteral("diff A B [--kind K] [--verdata] [--save PATCH.muo]"),
            QStringLiteral("What differs between A and B, each a MUO or UOP patch, a verdata file, a kind's MUL "
                           "(its index beside it) or a client folder: one line per block added, changed or "
                           "removed, per kind. Exit 0: equal, 1: they differ, 2: one cannot be read, or the "
                           "difference cannot be saved."),
            [](QCommandLineParser& p) { p.addOptions({kKind, kVerdata, kSave}); },
            2,
            2,
            Diff};
}
