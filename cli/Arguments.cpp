/*
 * Turns what the user typed into checked values, and ends the command with one line of text when a
 * value will not do. Refuse throws CliError, so a function here that returns has a value its
 * caller may use without testing again. WholeNumber does the reading of numbers for blocks, ranges
 * and kinds, and the option functions add the limits of the table FileTypes to it. Results go
 * through the one stream of Out(), whose write errors show after a flush.
 */
#include "cli/Arguments.h"
#include "core/BlockRow.h"
#include "core/FileTypes.h"
#include "support/Services.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cctype>

void Refuse(const QString& text, int exitCode)
{
    throw CliError{text, exitCode};
}

// Built at the first call and shared by all callers, so their text keeps its order and an error
// stays visible in status().
QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

// Text still in the stream's buffer has not failed yet, so flush Out() before calling this where
// the answer matters.
void RequireOutput()
{
    if (Out().status() != QTextStream::Ok) Refuse(QStringLiteral("cannot write to standard output"));
}

void ReportDone(const QString& line)
{
    Out() << line << '\n';
    // The flush comes before the test of the status: a full disk shows when the buffer is written,
    // not when the line is added to it.
    Out().flush();
    if (Out().status() != QTextStream::Ok)
        Refuse(QStringLiteral("cannot write to standard output, but this is done: %1").arg(line));
}

QString Reason(const Status& status)
{
    return status.reason;
}

// Gives no value for malformed text and for numbers outside qint64. "0xFA0" gives 4000 and "-12"
// gives -12, while "-0x5", "0x-5" and " 5" give nothing.
std::optional<qint64> WholeNumber(const QString& text)
{
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const QString digits = hex ? text.mid(2) : text;
    const auto isDigit = [hex](QChar c) { return hex ? isxdigit(c.unicode()) : c.isDigit(); };
    // The bool serves as an index: 1 skips a sign, 0 starts at the first character. After 0x no
    // sign is skipped, so one there fails the digit test.
    const qsizetype first = !hex && (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')));
    // The size test catches "", "-" and "0x": all_of is true for an empty range and would let them
    // through.
    if (digits.size() == first || !std::all_of(digits.begin() + first, digits.end(), isDigit)) return {};
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok, hex ? 16 : 10);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// The extern declaration in the header gives this const external linkage; without it the name
// would be private to this file.
const QString kNumberForms = QStringLiteral("decimal, or hexadecimal after 0x as the lists show them");

qint32 ParseBlockNumber(const QString& text, const QString& what)
{
    const std::optional<qint64> number = WholeNumber(text);
    // The limits are tested on the 64-bit number, before the cast: 0x80000000 is refused here
    // instead of turning negative in a qint32.
    if (!number || *number < 0 || *number > INT32_MAX)
        Refuse(QStringLiteral("%1 wants a block number (%2) from 0 to 0x7FFFFFFF, not '%3'")
                   .arg(what, kNumberForms, text));
    return qint32(*number);
}

namespace
{

// A range whose first number lies past its last would take nothing.
void RequireForwards(const QString& option, const QStringList& parts, qint64 from, qint64 to)
{
    // Equal ends pass, as 5:5 is one block. The message shows the parts swapped, so 9:3 is
    // answered with 3:9.
    if (from > to)
        Refuse(QStringLiteral("--%1 %2 runs backwards: the first number goes first (%3:%4)")
                   .arg(option, parts.join(QLatin1Char(':')), parts[1], parts[0]));
}

} // namespace

Range ParseRange(const QString& text, const QString& option, qint64 lowest, qint64 highest)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // value() gives an empty string for a part that is not there, so "5" without a colon is
    // refused below instead of read past the list's end.
    const std::optional<qint64> from = WholeNumber(parts.value(0)), to = WholeNumber(parts.value(1));
    // One limit is tested for each end; RequireForwards then closes the gap. With 0 to 255,
    // 300:400 fails here by its end and 300:7 fails there, so both ends of a returned range lie
    // within the limits.
    if (parts.size() != 2 || !from || !to || *from < lowest || *to > highest)
        Refuse(QStringLiteral("--%1 wants A:B with whole numbers (%2) from %3 to %4, not '%5'")
                   .arg(option, kNumberForms)
                   .arg(lowest)
                   .arg(highest)
                   .arg(text));
    RequireForwards(option, parts, *from, *to);
    return {*from, *to};
}

// Text that reads as a number is compared with FileIDs alone, other text with Names alone, so "4"
// and "0x4" mean the same kind.
int ParseKind(const QString& text)
{
    const std::optional<qint64> number = WholeNumber(text);
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        const QString& name = FileTypes[size_t(fileId)].Name;
        // A FileID without a Name is no kind: its number is refused too, and empty text cannot
        // match it.
        if (name.isEmpty()) continue;
        if ((number && *number == fileId) || (!number && name.compare(text, Qt::CaseInsensitive) == 0))
            return fileId;
    }
    Refuse(
        QStringLiteral("'%1' is no kind of game file (a Name such as Art, or a FileID such as 4)").arg(text));
}

void RequireFile(const QString& fileName)
{
    // QFileInfo follows links, so a link to a regular file passes. One that leads nowhere does not
    // exist for it, which is why isSymLink() is asked after exists().
    const QFileInfo info(fileName);
    if (info.isFile()) return;
    if (info.exists()) Refuse(QStringLiteral("%1: not a regular file").arg(fileName));
    if (info.isSymLink()) Refuse(QStringLiteral("%1: a symbolic link that leads to no file").arg(fileName));
    Refuse(QStringLiteral("%1: no such file").arg(fileName));
}

void RequireFolder(const QString& folder, int exitCode)
{
    const QFileInfo info(folder);
    if (info.isDir()) return;
    Refuse(info.exists() ? QStringLiteral("%1: not a folder").arg(folder)
                         : QStringLiteral("%1: no such folder").arg(folder),
           exitCode);
}

const QCommandLineOption kKind(QStringLiteral("kind"),
                               QStringLiteral("The kind: a Name (any case) or a FileID."),
                               QStringLiteral("K"));
// Has the same option name as kKind, so one parser can take just one of the two.
const QCommandLineOption kSoundKind(QStringLiteral("kind"),
                                    QStringLiteral("Only Sound, the default: the one kind of sounds."),
                                    QStringLiteral("K"));
const QCommandLineOption kBlocks(QStringLiteral("blocks"),
                                 QStringLiteral("Block numbers A to B, each decimal or hexadecimal after 0x as "
                                                "the lists show them (0xFA0 is 4000; default 0:500000)."),
                                 QStringLiteral("A:B"), QStringLiteral("0:500000"));
const QCommandLineOption kFileIds(QStringLiteral("fileids"),
                                  QStringLiteral("FileIDs A to B of patch sources (default 0:255)."),
                                  QStringLiteral("A:B"), QStringLiteral("0:255"));
const QCommandLineOption kDir(QStringLiteral("dir"),
                              QStringLiteral("The folder to use instead of the default."),
                              QStringLiteral("DIR"));
const QCommandLineOption
    kCompact(QStringLiteral("compact"),
             QStringLiteral("One entry per block: the patch's, or the old file's last (what install does "
                            "unless --append is given)."));
const QCommandLineOption kAppend(QStringLiteral("append"),
                                 QStringLiteral("Keep the old entries as they were and put the patch's "
                                                "blocks behind them."));
const QCommandLineOption kCreate(QStringLiteral("create"),
                                 QStringLiteral("Make a verdata.mul where the folder has none."));
const QCommandLineOption kGame(QStringLiteral("game"),
                               QStringLiteral("The game's folder (default: $MENDKIT_GAME_DIR, else the one "
                                              "set in the window, else the one the registry or the Wine "
                                              "prefix names)."),
                               QStringLiteral("DIR"));

QString GameOption(const QCommandLineParser& parser, int exitCode)
{
    // The folder from the settings is returned unchecked and may be empty; the tests below are for
    // a folder the user named.
    if (!parser.isSet(kGame)) return UO().UO2DPath;
    const QString folder = parser.value(kGame);
    if (folder.trimmed().isEmpty())
        Refuse(QStringLiteral("--game wants the name of a folder, not an empty one"), exitCode);
    RequireFolder(folder, exitCode);
    return folder;
}

Range BlocksOption(const QCommandLineParser& parser, int firstKind, int lastKind)
{
    const QString text = parser.value(kBlocks);
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        Refuse(QStringLiteral("--blocks wants A:B, two block numbers (%1), not '%2'").arg(kNumberForms, text));
    // Braces evaluate from left to right, so with two bad numbers the first is the one named.
    const Range blocks{ParseBlockNumber(parts[0], QStringLiteral("--blocks")),
                       ParseBlockNumber(parts[1], QStringLiteral("--blocks"))};
    RequireForwards(QStringLiteral("blocks"), parts, blocks.from, blocks.to);
    // The default -1 means one kind.
    if (lastKind < firstKind) lastKind = firstKind;
    // The limit is the largest MaxBlock among the kinds. If two kinds end at 100 and 900, a start
    // of 500 passes for the sake of the second, and 901 is refused.
    qint32 last = 0;
    for (int fileId = firstKind; fileId <= lastKind; ++fileId)
        last = std::max(last, FileTypes[size_t(fileId)].MaxBlock);
    if (blocks.from > last) {
        const QString kinds = firstKind == lastKind
                                  ? FileTypes[size_t(firstKind)].Name + QStringLiteral(" blocks are")
                                  : QStringLiteral("the blocks of FileIDs %1 to %2 are").arg(firstKind).arg(lastKind);
        Refuse(QStringLiteral("--blocks %1 lies past the last block: %2 0x0 to %3")
                   .arg(text, kinds, mPatch::BlockNumberText(last)));
    }
    return blocks;
}

QString DirOption(const QCommandLineParser& parser, const QString& defaultFolder)
{
    // Whether the folder exists is left to the caller.
    if (!parser.isSet(kDir)) return defaultFolder;
    const QString folder = parser.value(kDir);
    if (folder.trimmed().isEmpty())
        Refuse(QStringLiteral("--dir wants the name of a folder, not an empty one"));
    return folder;
}

Range FileIdsOption(const QCommandLineParser& parser)
{
    return ParseRange(parser.value(kFileIds), kFileIds.names().first(), 0, 255);
}

int RequiredKind(const QCommandLineParser& parser)
{
    // Tested first, since a missing option would reach ParseKind as empty text and be refused as
    // an unknown kind.
    if (!parser.isSet(kKind)) Refuse(QStringLiteral("--kind is required"));
    return ParseKind(parser.value(kKind));
}
