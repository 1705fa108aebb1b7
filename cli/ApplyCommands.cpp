/*
 * Carries out the command line's apply and restore and checks a game folder for whoever calls
 * VerifyGameFolder. ApplyCommand and RestoreCommand each return a Command that joins the usage
 * text, the options to register and the handler. A handler settles its folders first, then sets
 * the stop hook, then calls mApply and turns the outcome into printed lines. Failures go through
 * Refuse, and the code after such a check relies on Refuse not returning.
 */
#include "cli/ApplyCommands.h"
#include "cli/Arguments.h"
#include "core/Patch.h"
#include "gamefiles/mApply.h"
#include "gamefiles/mApplyFiles.h"
#include "gamefiles/mGameVerify.h"
#include "support/Services.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdlib>

namespace
{

// MENDKIT_STOP_AT names a step at which the run kills itself, as a power
// cut or a kill would stop it there: the tests of what the next run puts
// right.
void StopAtNamedStep()
{
    // Static, so the hook can use it without a capture and still find it after this function has
    // returned.
    static const QString stopAt = qEnvironmentVariable("MENDKIT_STOP_AT");
    if (stopAt.isEmpty()) return;
    mApplyFiles::SetStepHook([](const QString& step) {
#ifdef SIGKILL
        // SIGKILL cannot be caught, so no destructor or exit handler gets to tidy up. Where the
        // signal does not exist, _Exit skips them too, and 137 is 128 + 9, the status a shell
        // shows for a process killed that way.
        if (step == stopAt) std::raise(SIGKILL);
#else
        if (step == stopAt) std::_Exit(137);
#endif
    });
}

const QCommandLineOption
    kOut(QStringLiteral("out"),
         QStringLiteral("Writes the changed files, complete, into DIR2 instead; the game's "
                        "folder stays as it is."),
         QStringLiteral("DIR2"));

// A command that changes the game's files names the folder itself.
QString GameFolder(const QCommandLineParser& parser)
{
    if (!parser.isSet(kGame) || parser.value(kGame).isEmpty())
        Refuse(QStringLiteral("name the game's folder with --game DIR"));
    const QString folder = parser.value(kGame);
    if (!QFileInfo(folder).isDir()) Refuse(QStringLiteral("%1: no such folder").arg(folder));
    return folder;
}

QString Shown(const QString& folder)
{
    return QDir::toNativeSeparators(folder);
}

QString Blocks(qint64 count)
{
    return count == 1 ? QStringLiteral("1 block") : QStringLiteral("%1 blocks").arg(count);
}

void PrintFindings(const QStringList& findings)
{
    if (findings.isEmpty()) return;
    Out() << "the check of the files written found:\n";
    for (const QString& line : findings)
        Out() << "  " << line << '\n';
}

int Apply(const QCommandLineParser& parser, const QStringList& args)
{
    const QString game = GameFolder(parser);
    const QString out = parser.isSet(kOut) ? parser.value(kOut) : QString();
    // An empty out means "change the game's folder itself" from here on, so --out with an empty
    // value has to be refused, or it would write to the very files the option is meant to spare.
    if (parser.isSet(kOut) && out.isEmpty()) Refuse(QStringLiteral("--out needs a folder"));
    const auto patch = OpenExistingPatch(args[0]);
    StopAtNamedStep();
    const mApply::Outcome outcome = mApply::Apply(*patch, game, out);
    if (!outcome.status)
        Refuse(QStringLiteral("%1: the patch was not applied (%2)").arg(Shown(game), Reason(outcome.status)));
    const QString files = outcome.files.join(QStringLiteral(", "));
    if (out.isEmpty())
        Out() << "applied " << Blocks(outcome.blocks) << " into " << files << " of " << Shown(game)
              << "; mendkit-cli restore --game " << Shown(game) << " undoes it\n";
    else
        Out() << "wrote " << files << " with " << Blocks(outcome.blocks) << " into " << Shown(out) << "; "
              << Shown(game) << " is unchanged\n";
    for (const QString& note : outcome.notes)
        Out() << note << '\n';
    // Findings are only printed: the status stays 0, as the apply itself succeeded.
    PrintFindings(outcome.findings);
    return 0;
}

int Restore(const QCommandLineParser& parser, const QStringList&)
{
    const QString game = GameFolder(parser);
    StopAtNamedStep();
    const mApply::Restored restored = mApply::Restore(game);
    if (!restored.status)
        Refuse(QStringLiteral("%1: the restore failed (%2)").arg(Shown(game), Reason(restored.status)));
    // Having nothing to undo is no failure, so it ends with 0; a restore that failed was refused
    // above.
    if (!restored.anything) {
        Out() << "nothing to restore in " << Shown(game) << ": no apply is left to undo\n";
        return 0;
    }
    Out() << "restored " << restored.files.join(QStringLiteral(", ")) << " of " << Shown(game)
          << (restored.files.size() == 1 ? " as it was" : " as they were") << " before the apply of "
          << restored.made.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\n';
    return 0;
}

} // namespace

// Returns 0 for no findings and 1 for some; unreadable goes to Refuse when the folder could not be
// checked at all. Unlike apply and restore, it falls back on the configured UO2DPath when --game
// is missing.
int VerifyGameFolder(const QCommandLineParser& parser, int unreadable)
{
    const QString game = parser.isSet(kGame) ? parser.value(kGame) : UO().UO2DPath;
    if (game.isEmpty()) Refuse(QStringLiteral("name the game's folder with --game DIR"), unreadable);
    const mGameVerify::Findings findings = mGameVerify::VerifyFolder(game);
    if (!findings.readable) Refuse(QStringLiteral("%1: %2").arg(game, findings.reason), unreadable);
    // Without this, a folder with nothing to check would have no findings either and pass with 0.
    if (findings.checked.isEmpty())
        Refuse(QStringLiteral("%1: holds none of the files the clients read").arg(game), unreadable);
    for (const QString& line : findings.lines)
        Out() << line << '\n';
    return findings.lines.isEmpty() ? 0 : 1;
}

Command ApplyCommand()
{
    return {QStringLiteral("apply PATCH.muo --game DIR [--out DIR2]"),
            QStringLiteral("Writes the patch's blocks into the game's own files, those the clients read for "
                           "each kind (a container before a MUL and its index); restore undoes it."),
            [](QCommandLineParser& p) {
                // Both must be registered, since Apply asks the parser for them: for an unknown
                // option isSet warns and returns false.
                p.addOptions({kGame, kOut});
            },
            1,
            1,
            Apply};
}

Command RestoreCommand()
{
    return {QStringLiteral("restore --game DIR"),
            QStringLiteral("Puts the files the last apply into DIR changed back as they were; run again, it "
                           "goes one apply further back."),
            [](QCommandLineParser& p) { p.addOption(kGame); },
            0,
            0,
            Restore};
}
