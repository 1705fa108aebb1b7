/*
 * Carries out the commands that inspect, change, install and verify patch and verdata files.
 * Commands() ties each name to its help, options, argument counts and handler; a handler returns
 * the exit code or leaves through Refuse. The handlers here that rewrite an existing patch take a
 * WriterLock, load the file into a fresh Patch, change that in memory, save it and then report.
 * The lock has to come before the load, or a second run could save in between and lose its blocks
 * to this one. WithBlocksOf lets info and list treat the loadable formats alike.
 */
#include "cli/Commands.h"
#include "cli/ApplyCommands.h"
#include "cli/Arguments.h"
#include "cli/ContainerFiles.h"
#include "cli/DiffCommand.h"
#include "cli/ExportImages.h"
#include "cli/GameFileInfo.h"
#include "cli/ImportImages.h"
#include "cli/ManifestCommand.h"
#include "cli/SetExtra.h"
#include "cli/Sniffing.h"
#include "core/BlockCommands.h"
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "core/cMUO.h"
#include "core/cUOP.h"
#include "gamefiles/cVerdata.h"
#include "gamefiles/mGameBlocks.h"
#include "gamefiles/mImport.h"
#include "gamefiles/mVerdata.h"
#include "gamefiles/mVerify.h"
#include "support/Counts.h"
#include "support/Services.h"
#include "support/UserInterface.h"
#include "support/WriterLock.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>

namespace
{

// The patch of one command, made only by the commands that need one.
std::unique_ptr<Patch> NewPatch()
{
    // A patch is handed out after InitPatch has succeeded; on failure the exception from Refuse
    // frees it.
    auto patch = std::make_unique<Patch>();
    const Status created = patch->InitPatch();
    if (!created) Refuse(created.reason);
    return patch;
}

int SourceOf(FileKind kind)
{
    // With no default label, a compiler can warn when a new FileKind is missing here. Container
    // and Unknown would come out as verdata, so LoadAnyPatchFile deals with both before it asks.
    switch (kind) {
    case FileKind::Muo:
        return mImport::kMUOSource;
    case FileKind::Uop:
        return mImport::kUOPSource;
    case FileKind::Container:
    case FileKind::Verdata:
    case FileKind::Unknown:
        break;
    }
    return mImport::kVerdataSource;
}

// Loads a MUO, UOP or verdata file into the empty patch, as Open does, or
// the kind a game's container holds.
void LoadAnyPatchFile(Patch& patch, const QString& fileName)
{
    RequireFile(fileName);
    const FileKind kind = Detect(fileName);
    // Has to be refused before SourceOf, which would have the file read as a verdata table.
    if (kind == FileKind::Unknown)
        Refuse(QStringLiteral("%1: neither a MUO or UOP patch file nor a verdata file").arg(fileName));
    if (kind == FileKind::Container) {
        LoadContainerFile(patch, fileName);
        return;
    }
    const Status loaded = mImport::Import(patch, SourceOf(kind), fileName, QString(), mPatch::kOpenLimits);
    if (!loaded) Refuse(QStringLiteral("%1: cannot be read completely (%2)").arg(fileName, Reason(loaded)));
}

// use(blocks, count) with the blocks of a MUO, UOP or verdata file as Open
// loads them (blocks.ForEachPresent, count(blocks, fileId)); a MUO's come
// from its record heads alone.
template <class Use> void WithBlocksOf(const QString& fileName, Use use)
{
    // Use is called with one of two types, MuoHeads or Patch, so it has to be generic, as a lambda
    // with auto parameters is. The count function passed along hides that the two keep their
    // counts in different places. The blocks live until use returns, so it must not keep
    // references to them.
    RequireFile(fileName);
    if (Detect(fileName) == FileKind::Muo) {
        mPatch::MuoHeads heads;
        const Status read = mPatch::ReadMuoHeads(fileName, heads);
        if (!read) Refuse(QStringLiteral("%1: cannot be read completely (%2)").arg(fileName, Reason(read)));
        use(heads, [](const mPatch::MuoHeads& muo, int fileId) { return muo.Count(fileId); });
        return;
    }
    const auto patch = NewPatch();
    LoadAnyPatchFile(*patch, fileName);
    use(*patch, [](const Patch& loaded, int fileId) { return loaded.Patches[size_t(fileId)].Count; });
}

// The patch of the command; with mustExist false a missing file starts an
// empty one. A name that is there but cannot be read (a folder, a link that
// leads nowhere) is never overwritten.
void OpenPatch(Patch& patch, const QString& fileName, bool mustExist)
{
    // A link that leads nowhere does not exist for QFileInfo, so isSymLink() is asked as well.
    // Without it such a name would count as missing and start an empty patch.
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink()) {
        if (mustExist) Refuse(QStringLiteral("%1: no such file").arg(fileName));
        return;
    }
    RequireFile(fileName);
    const Status loaded =
        mImport::Import(patch, mImport::kMUOSource, fileName, QString(), mPatch::kOpenLimits);
    if (!loaded)
        Refuse(QStringLiteral("%1: cannot be opened as a MUO patch (%2)").arg(fileName, Reason(loaded)));
}

// One run at a time rewrites a patch file, from reading it to saving it;
// the lock lies beside the file its name finally leads to. A name that is
// there but is no regular file is refused first: nothing is made beside a
// device.
void HoldOrRefuse(WriterLock& lock, const QString& fileName)
{
    // The lock belongs to the caller, who has to keep it until the patch is saved. A name that is
    // not there yet passes, since import may make a new patch.
    const QFileInfo info(fileName);
    if (info.exists() || info.isSymLink()) RequireFile(fileName);
    if (!lock.Acquire()) Refuse(lock.Refusal());
}

void SavePatch(Patch& patch, const QString& fileName)
{
    const Status saved = mPatch::SaveMUO(patch, fileName);
    if (!saved)
        Refuse(
            QStringLiteral("%1: cannot be saved (%2); the file is unchanged").arg(fileName, Reason(saved)));
}

// A block as the block list shows it: kind, ID, Size and Flags.
// The lines of list as the block list's cells read (BlockCellText), put
// together in a buffer that Flush prints: a listing of a large patch
// prints hundreds of thousands of them.
class BlockLines
{
  public:
    // The Name is converted when the kind changes, not for each line. Blocks should therefore come
    // grouped by kind; in another order the lines would still be right, just slower to make. Block
    // 4000 is printed as FA0.
    void Add(int fileId, qint32 block, const BlockEntry& entry)
    {
        if (fileId != m_fileId) {
            m_fileId = fileId;
            m_name = FileTypes[size_t(fileId)].Name.toLatin1();
        }
        m_lines += m_name;
        m_lines += '\t';
        AppendHex(quint32(block));
        m_lines += '\t';
        // A Size of -1 is shown as 0; other negative sizes keep their sign.
        AppendDecimal(entry.Size == -1 ? 0 : entry.Size);
        m_lines += '\t';
        // The cast shows the 32 bits as they are, so -1 reads FFFFFFFF.
        AppendHex(quint32(entry.Extra));
        m_lines += '\n';
        // Tested after a whole line, so the buffer may pass the limit by part of a line but a line
        // is not split between two writes. What remains at the end waits for the caller's own
        // Flush; no destructor prints it.
        if (m_lines.size() >= kFlushSize) Flush();
    }

    // The bytes go to standard output as they are, behind what Out() has
    // written.
    void Flush()
    {
        // Out() and fwrite buffer separately though both end in stdout. Without this flush, text
        // written earlier through Out() could appear behind the lines.
        Out().flush();
        RequireOutput();
        // fwrite may just fill the C library's buffer, so a full disk can first show in fflush;
        // both are tested. An empty listing writes 0 of 0 bytes and passes.
        if (std::fwrite(m_lines.constData(), 1, size_t(m_lines.size()), stdout) != size_t(m_lines.size()) ||
            std::fflush(stdout) != 0)
            Refuse(QStringLiteral("cannot write to standard output"));
        m_lines.clear();
    }

  private:
    static constexpr qsizetype kFlushSize = 64 << 10;

    void AppendHex(quint32 value)
    {
        // Eight digits hold any 32-bit value.
        char digits[8];
        int count = 0;
        // The digits come out lowest first, and the loop below adds them in reverse: 0xFA0 is
        // stored as 0, A, F and printed as FA0. The body runs before the test, so the value 0
        // still prints one digit.
        do
            digits[count++] = "0123456789ABCDEF"[value & 0xF];
        while (value >>= 4);
        while (count > 0)
            m_lines += digits[--count];
    }

    void AppendDecimal(qint32 value)
    {
        if (value < 0) m_lines += '-';
        // Negated as an unsigned number, since -INT32_MIN does not fit a qint32. The result,
        // 2147483648, has ten digits, the most the array below has to hold.
        quint32 magnitude = value < 0 ? 0u - quint32(value) : quint32(value);
        char digits[10];
        int count = 0;
        do
            digits[count++] = char('0' + magnitude % 10);
        while (magnitude /= 10);
        while (count > 0)
            m_lines += digits[--count];
    }

    QByteArray m_lines;
    int m_fileId = -1;
    QByteArray m_name;
};

mBlocks::BlockRanges OneRange(const Range& blocks)
{
    // The casts lose nothing for a range from BlocksOption, whose ends ParseBlockNumber has held
    // to 0 to INT32_MAX.
    return {{qint32(blocks.from), qint32(blocks.to)}};
}

void InfoOfMuo(const QString& fileName)
{
    cMUO muo;
    if (muo.cOpen(fileName) != 0)
        Refuse(QStringLiteral("%1: cannot be opened as a MUO patch (%2)").arg(fileName, muo.ErrorString()));
    const cMUO::FileHeader& header = muo.Header();
    Out() << "MUO patch file, version " << header.Version << "\nName: " << header.Name
          << "\nDescription: " << header.Description << "\nAuthor: " << header.Author
          << "\nRecords: " << header.Count << '\n';
    muo.cClose();
}

void InfoOfUop(const QString& fileName)
{
    cUOP uop;
    if (uop.cOpen(fileName) != 0)
        Refuse(QStringLiteral("%1: cannot be opened as a UOP patch (%2)").arg(fileName, uop.ErrorString()));
    Out() << "UOP patch file, version " << uop.Header().Version << "\nRecords: " << uop.cCount() << '\n';
    uop.cClose();
}

void InfoOfVerdata(const QString& fileName)
{
    cVerdata verdata;
    if (verdata.cOpen(fileName) != 0)
        Refuse(QStringLiteral("%1: cannot be opened as a verdata file (%2)")
                   .arg(fileName, verdata.ErrorString()));
    Out() << "verdata file\nEntries: " << verdata.cCount() << '\n';
    verdata.cClose();
    // Verify opens the file by its name once more, after the reader above has closed it. If it
    // cannot read the file, the two counts are left out and info goes on.
    const mVerify::Findings findings = mVerify::Verify(fileName);
    if (findings.readable)
        Out() << "Duplicates: " << findings.duplicates << "\nWithout data: " << findings.withoutData << '\n';
}

// ---- the commands

int Info(const QCommandLineParser&, const QStringList& args)
{
    const QString& fileName = args[0];
    RequireFile(fileName);
    const FileKind kind = Detect(fileName);
    // An index's first record can look like the head of an empty verdata file.
    if (kind != FileKind::Muo && kind != FileKind::Uop && InfoOfGameFile(fileName)) return 0;
    switch (kind) {
    case FileKind::Muo:
        InfoOfMuo(fileName);
        break;
    case FileKind::Uop:
        InfoOfUop(fileName);
        break;
    case FileKind::Container:
        InfoOfContainer(fileName);
        break;
    case FileKind::Verdata:
        InfoOfVerdata(fileName);
        break;
    case FileKind::Unknown:
        break; // refused by the load
    }
    // The table of kinds comes from a second reading, this time of the blocks. A file that fails
    // there ends with a refusal below the header lines already written.
    WithBlocksOf(fileName, [](const auto& blocks, const auto& count) {
        Out() << "Kind\tFileID\tBlocks\n";
        for (int fileId = 0; fileId < kFileIdCount; ++fileId)
            if (!FileTypes[size_t(fileId)].Name.isEmpty())
                Out() << FileTypes[size_t(fileId)].Name << '\t' << fileId << '\t' << count(blocks, fileId)
                      << '\n';
    });
    return 0;
}

int List(const QCommandLineParser& parser, const QStringList& args)
{
    // -1 stands for all kinds.
    const int onlyKind = parser.isSet(kKind) ? ParseKind(parser.value(kKind)) : -1;
    WithBlocksOf(args[0], [&](const auto& blocks, const auto&) {
        BlockLines lines;
        for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
            if (FileTypes[size_t(fileId)].Name.isEmpty() || (onlyKind >= 0 && fileId != onlyKind)) continue;
            blocks.ForEachPresent(fileId, 0, INT32_MAX, [&](qint32 block, const BlockEntry& entry) {
                lines.Add(fileId, block, entry);
            });
        }
        // Prints what is left below the size at which Add flushes; without it a short listing
        // would print nothing.
        lines.Flush();
    });
    return 0;
}

// The three patch formats are tried first, then the kinds, so the result is one of the source
// codes or a FileID. Text that is neither is refused by ParseKind.
int SourceCode(const QString& source)
{
    const QString name = source.toLower();
    if (name == QLatin1String("muo")) return mImport::kMUOSource;
    if (name == QLatin1String("uop")) return mImport::kUOPSource;
    if (name == QLatin1String("verdata")) return mImport::kVerdataSource;
    return ParseKind(source);
}

// What an import takes from where, read from its arguments.
struct ImportRequest {
    // A patch format's code or a FileID, as SourceCode gives it; IsPatchFileSource tells them
    // apart.
    int code;
    QString file;
    // Empty when none was given; ImportRequestOf refuses that for a source that needs one.
    QString index;
    mPatch::ImportLimits limits;
};

ImportRequest ImportRequestOf(const QString& source, const QStringList& files,
                              const QCommandLineParser& parser)
{
    // Read for a single kind too, so a malformed --fileids is refused there as well, though its
    // range then plays no part.
    const Range fileIds = FileIdsOption(parser);
    const int code = SourceCode(source);
    // A patch file may hold many kinds, so the start of --blocks is measured against the largest
    // of the chosen FileIDs. For a MUL it is measured against that one kind.
    const Range blocks = mImport::IsPatchFileSource(code) ? BlocksOption(parser, int(fileIds.from), int(fileIds.to))
                                                          : BlocksOption(parser, code);
    const QString& fileName = files.value(0);
    RequireFile(fileName);
    const QString index = files.value(1);
    // An IDX given where none is needed is passed on without being looked at.
    if (mImport::NeedsIndexFile(code, fileName)) {
        if (index.isEmpty())
            Refuse(QStringLiteral("%1 needs its index file as IDX").arg(FileTypes[size_t(code)].Name));
        RequireFile(index);
    }
    const mPatch::ImportLimits limits =
        mImport::IsPatchFileSource(code)
            ? mPatch::ImportLimits{int(fileIds.from), int(fileIds.to), qint32(blocks.from), qint32(blocks.to)}
            : mPatch::ImportLimits{0, 0, qint32(blocks.from), qint32(blocks.to)};
    return {code, fileName, index, limits};
}

[[noreturn]] void RefuseImport(const ImportRequest& request, const Status& failure)
{
    Refuse(QStringLiteral("%1: cannot be imported completely (%2); the patch is not saved")
               .arg(request.file, Reason(failure)));
}

// Into the patch file as it is (or an empty patch), then saved: the blocks
// stored.
qint64 ImportIntoPatch(const ImportRequest& request, const QString& patchFile, mMuls::LeftOut& leftOut)
{
    const auto patch = NewPatch();
    OpenPatch(*patch, patchFile, false);
    // Counted after the patch is opened and before the import, so its own blocks are not reported
    // as imported. With 120 before and 150 after, the result is 30.
    const qint64 storedBefore = patch->StoredBlocks();
    const Status loaded =
        mImport::Import(*patch, request.code, request.file, request.index, request.limits, &leftOut);
    if (!loaded) RefuseImport(request, loaded);
    SavePatch(*patch, patchFile);
    return patch->StoredBlocks() - storedBefore;
}

// A MUL into a new patch file goes straight into it: its bytes are written
// once, not first into a patch's data file.
qint64 ImportIntoNewMuo(const ImportRequest& request, const QString& patchFile, mMuls::LeftOut& leftOut)
{
    qint64 blocks = 0;
    const Status saved =
        mMuls::SaveMULAsMUO(request.file, request.index, quint8(request.code), request.limits.blockFrom,
                            request.limits.blockTo, patchFile, blocks, &leftOut);
    // The operation's name tells a failed save from a source that could not be read. The string
    // has to match the one the saving code reports; otherwise a failed save would be put down to
    // the source file in RefuseImport.
    if (!saved && saved.operation == QLatin1String("mPatch.SaveMUO"))
        Refuse(QStringLiteral("%1: cannot be saved (%2); no file was made").arg(patchFile, Reason(saved)));
    if (!saved) RefuseImport(request, saved);
    return blocks;
}

// A link that leads nowhere is not new: the name is taken.
bool IsNewFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    return !info.exists() && !info.isSymLink();
}

int Import(const QCommandLineParser& parser, const QStringList& args)
{
    // Held until the function returns, so the test for a new file below, the reading and the
    // saving all fall under one lock.
    WriterLock lock(FinalTarget(args[0]));
    HoldOrRefuse(lock, args[0]);
    const ImportRequest request = ImportRequestOf(args[1], args.mid(2), parser);
    mMuls::LeftOut leftOut;
    // The straight way needs both: a patch name not yet taken, as there are no old blocks to keep,
    // and a source that allows it. Anything else is merged in memory through ImportIntoPatch.
    const qint64 imported = IsNewFile(args[0]) && mImport::WritesStraightIntoMUO(request.code, request.file)
                                ? ImportIntoNewMuo(request, args[0], leftOut)
                                : ImportIntoPatch(request, args[0], leftOut);
    // Empty when nothing was left out; the report then ends at the patch's name, without a
    // semicolon.
    const QString left = mImport::LeftOutText(leftOut);
    ReportDone(QStringLiteral("imported %1 from %2 into %3%4")
                   .arg(BlockCount(imported), QDir::toNativeSeparators(request.file),
                        QDir::toNativeSeparators(args[0]), left.isEmpty() ? QString() : QStringLiteral("; ") + left));
    return 0;
}

int Delete(const QCommandLineParser& parser, const QStringList& args)
{
    // The options are checked before the lock is taken, so a mistyped one is refused without
    // touching anything beside the patch.
    const int fileId = RequiredKind(parser);
    const Range blocks = BlocksOption(parser, fileId);
    WriterLock lock(FinalTarget(args[0]));
    HoldOrRefuse(lock, args[0]);
    const auto patch = NewPatch();
    // A missing patch is refused here, unlike in import: there would be nothing to delete from.
    OpenPatch(*patch, args[0], true);
    const mBlocks::Outcome outcome = mBlocks::DeleteBlocks(*patch, fileId, OneRange(blocks));
    if (!outcome.status) Refuse(QStringLiteral("cannot delete blocks (%1)").arg(Reason(outcome.status)));
    SavePatch(*patch, args[0]);
    ReportDone(QStringLiteral("deleted %1 from %2")
                   .arg(Counted(outcome.done, FileTypes[size_t(fileId)].Name + QStringLiteral(" block")),
                        QDir::toNativeSeparators(args[0])));
    return 0;
}

// The window offers .dat files for every kind but the map and the statics.
int DatKind(const QCommandLineParser& parser)
{
    const int fileId = RequiredKind(parser);
    // The comparison relies on the order of the FileIDs: those up to Statics are the ones refused.
    // A new kind numbered below it would be refused too.
    if (fileId <= FileId::Statics)
        Refuse(QStringLiteral("%1 blocks have no .dat files").arg(FileTypes[size_t(fileId)].Name));
    return fileId;
}

int ExportDat(const QCommandLineParser& parser, const QStringList& args)
{
    const int fileId = DatKind(parser);
    const Range blocks = BlocksOption(parser, fileId);
    const QString folder = DirOption(parser, mBlocks::ExportFolder());
    // Takes no lock, since the patch is read and not saved.
    const auto patch = NewPatch();
    OpenPatch(*patch, args[0], true);
    const mBlocks::Outcome outcome = mBlocks::ExportDat(*patch, fileId, OneRange(blocks), folder);
    if (!outcome.status)
        Refuse(QStringLiteral("cannot export into %1 (%2)").arg(folder, Reason(outcome.status)));
    ReportDone(QStringLiteral("exported %1 to %2").arg(BlockCount(outcome.done), QDir::toNativeSeparators(folder)));
    return 0;
}

int ImportDat(const QCommandLineParser& parser, const QStringList& args)
{
    const int fileId = DatKind(parser);
    const Range blocks = BlocksOption(parser, fileId);
    const QString folder = DirOption(parser, mBlocks::ImportFolder());
    // Needed for the default folder too, which DirOption returns unchecked; a missing one is
    // refused before the patch is locked and loaded.
    RequireFolder(folder);
    WriterLock lock(FinalTarget(args[0]));
    HoldOrRefuse(lock, args[0]);
    const auto patch = NewPatch();
    OpenPatch(*patch, args[0], true);
    const mBlocks::Outcome outcome = mBlocks::ImportDat(*patch, fileId, OneRange(blocks), folder);
    if (!outcome.status)
        Refuse(QStringLiteral("cannot import from %1 (%2); the patch is not saved")
                   .arg(folder, Reason(outcome.status)));
    // Nothing came in: the patch file stays as it is.
    if (outcome.done > 0) SavePatch(*patch, args[0]);
    // Warnings come after the save, so they describe an import that stands. They go to standard
    // error and leave standard output to the result line.
    for (const QString& warning : outcome.warnings)
        std::fprintf(stderr, "mendkit-cli: warning: %s\n", warning.toLocal8Bit().constData());
    ReportDone(QStringLiteral("imported %1 from %2").arg(BlockCount(outcome.done), QDir::toNativeSeparators(folder)));
    return 0;
}

// A file in the working folder by its name from there, any other by its
// whole path.
QString ShownName(const QString& path)
{
    // A path outside the working folder comes back starting with "..", and is then shown whole.
    // From /a/b, the file /a/b/c.mul is shown as c.mul, but /a/d.mul keeps its full path.
    const QString relative = QDir::current().relativeFilePath(path);
    return QDir::toNativeSeparators(relative.startsWith(QLatin1String("..")) ? path : relative);
}

// Where the install kept the files before it.
QString KeptText(const mVerdata::InstallReport& report)
{
    const QString firstState = ShownName(report.firstState);
    // With no file before the install there is no backup to name, so the text mentions the first
    // state alone.
    if (report.created) return QStringLiteral(" (there was none before; %1 stands for that)").arg(firstState);
    return QStringLiteral("; the previous one is kept as %1, the first one as %2")
        .arg(ShownName(report.backup), firstState);
}

// The entries of the installed file that no client of the game takes: the
// folder installed into is the client's, unless it holds none of the game's
// files; then the game's folder the settings name.
QString NoClientTakesText(const QString& installed, const QString& folder)
{
    // Reads the folder after the install, since the entries counted are those of the finished
    // file. The text is a piece of the report line: it starts with its own semicolon, or is empty
    // when the count is 0.
    mGameBlocks::GameBlocks game = mGameBlocks::Read(folder);
    QString gameFolder = folder;
    // Falls back to the folder from the settings just when the target folder yields no kinds and
    // the settings name one. With neither, the count is made against the empty result of the first
    // reading.
    if (game.kinds.empty() && !UO().UO2DPath.isEmpty()) {
        gameFolder = UO().UO2DPath;
        game = mGameBlocks::Read(gameFolder);
    }
    const qint64 count = game.EntriesNoClientTakes(installed);
    if (count == 0) return QString();
    return QStringLiteral("; %1 no client of %2 takes (verify --game names them)")
        .arg(Counted(count, QStringLiteral("entry"), QStringLiteral("entries")), ShownName(gameFolder));
}

int Install(const QCommandLineParser& parser, const QStringList& args)
{
    const QString folder = DirOption(parser, FileIO().exepath);
    // --compact names what happens anyway, so its one effect here is to clash with --append,
    // refused before the patch is read.
    if (parser.isSet(kAppend) && parser.isSet(kCompact))
        Refuse(QStringLiteral("--append and --compact exclude each other"));
    const auto patch = NewPatch();
    OpenPatch(*patch, args[0], true);
    mVerdata::InstallOptions options;
    options.layout =
        parser.isSet(kAppend) ? mVerdata::InstallLayout::Appended : mVerdata::InstallLayout::OneEntryPerBlock;
    options.create = parser.isSet(kCreate);
    mVerdata::InstallReport report;
    const QFileInfo target(QDir(folder).absoluteFilePath(QStringLiteral("verdata.mul")));
    // Noted before the install, while the folder is still as the user left it. A link that leads
    // nowhere does not count as missing, so the hint about --create is not given for it.
    const bool missing = !target.exists() && !target.isSymLink();
    if (!mVerdata::ExportVerdata(*patch, folder, options, &report))
        Refuse(QStringLiteral("%1: the patch was not installed%2")
                   .arg(ShownName(target.filePath()),
                        missing && !options.create ? QStringLiteral(" (--create makes one)") : QString()));
    // The notes are shown once the install has succeeded and before the line that reports it.
    for (const QString& note : mVerdata::LeftOutNotes(report))
        ShowMessage(note);
    ReportDone(QStringLiteral("installed %1 of %2 into %3").arg(BlockCount(report.blocks),
                                                              QDir::toNativeSeparators(args[0]),
                                                              ShownName(report.file)) +
               KeptText(report) + NoClientTakesText(report.file, folder));
    return 0;
}

// Gives 0 for a file that cannot be opened, since the number just serves the report of compact and
// is no reason to stop.
qint32 EntriesOf(const QString& fileName)
{
    cVerdata verdata;
    if (verdata.cOpen(fileName) != FileResult::Success) return 0;
    const qint32 entries = verdata.cCount();
    verdata.cClose();
    return entries;
}

// The other files verify and compact would read as tables of nonsense.
void RequireVerdata(const QString& fileName, int exitCode)
{
    // This test alone decides. Detect runs after it has failed, to say what the file is instead;
    // the cases need no break because Refuse does not return.
    if (IsVerdataToVerify(fileName)) return;
    switch (Detect(fileName)) {
    case FileKind::Muo:
        Refuse(QStringLiteral("%1: not a verdata file but a MUO patch file").arg(fileName), exitCode);
    case FileKind::Uop:
        Refuse(QStringLiteral("%1: not a verdata file but a UOP patch file").arg(fileName), exitCode);
    case FileKind::Container:
        Refuse(QStringLiteral("%1: not a verdata file but one of the game's .uop containers").arg(fileName),
               exitCode);
    case FileKind::Verdata:
    // A file whose head Detect takes for verdata can still have failed the test above, so it
    // shares the general refusal with the unknown ones.
    case FileKind::Unknown:
        break;
    }
    Refuse(QStringLiteral("%1: not a verdata file (its head is no verdata entry table)").arg(fileName),
           exitCode);
}

int Compact(const QCommandLineParser&, const QStringList& args)
{
    const QString& fileName = args[0];
    RequireFile(fileName);
    // Has to pass before anything is rewritten: CompactVerdata replaces the file, and another
    // format would be taken for an entry table.
    RequireVerdata(fileName, 1);
    // Read before the rewriting, which changes the number; the report sets it beside a fresh count
    // of the new file.
    const qint32 before = EntriesOf(fileName);
    if (!mVerdata::CompactVerdata(fileName)) Refuse(QStringLiteral("%1: not compacted").arg(fileName));
    ReportDone(QStringLiteral("%1: %2, now %3")
                   .arg(fileName, Counted(before, QStringLiteral("entry"), QStringLiteral("entries")))
                   .arg(EntriesOf(fileName)));
    return 0;
}


// Exit 0: nothing found; 1: findings on standard output, one per line; 2:
// the file (or the game's folder) cannot be read.
int Verify(const QCommandLineParser& parser, const QStringList& args)
{
    // Passed to each refusal below, because the default code 1 would tell a script that the file
    // was read and has findings.
    constexpr int kUnreadable = 2;
    if (args.isEmpty()) return VerifyGameFolder(parser, kUnreadable);
    const QString& fileName = args[0];
    // Tested here and not by RequireFile, whose refusals carry exit code 1.
    if (!QFileInfo(fileName).isFile()) Refuse(QStringLiteral("%1: no such file").arg(fileName), kUnreadable);
    RequireVerdata(fileName, kUnreadable);
    const QString game = GameOption(parser, kUnreadable);
    const mVerify::Findings findings = mVerify::Verify(fileName, game);
    if (!findings.readable)
        Refuse(QStringLiteral("%1: cannot be read (%2)").arg(fileName, findings.reason), kUnreadable);
    // What could not be checked is told to the user but does not count as a finding: with notes
    // and no lines the exit code is still 0.
    for (const QString& note : findings.notChecked)
        ShowMessage(note);
    for (const QString& line : findings.lines)
        Out() << line << '\n';
    return findings.lines.isEmpty() ? 0 : 1;
}

} // namespace

// Gives the caller a patch of its own, loaded under no lock. To save it again, use
// ChangeExistingPatch, which holds the lock from the reading on.
std::unique_ptr<Patch> OpenExistingPatch(const QString& fileName)
{
    auto patch = NewPatch();
    OpenPatch(*patch, fileName, true);
    return patch;
}

void ChangeExistingPatch(const QString& fileName, const std::function<void(Patch&)>& change)
{
    // Declared before the patch, so it is destroyed after it and covers the whole change. The
    // caller must not hold a lock on the same file already.
    WriterLock lock(FinalTarget(fileName));
    HoldOrRefuse(lock, fileName);
    const auto patch = OpenExistingPatch(fileName);
    // May call Refuse to give up: the exception passes SavePatch by, and the patch file stays as
    // it was.
    change(*patch);
    SavePatch(*patch, fileName);
}

// Built at the first call and then shared. The map sorts by name, so a loop over it meets apply
// first, whatever the order of the entries below.
const std::map<QString, Command>& Commands()
{
    auto none = [](QCommandLineParser&) {};
    // Each entry gives synopsis, description, the function that adds the options, the fewest and
    // the most arguments, and the handler. The counts have to fit the handler: those here read
    // args[0] without a test, and just verify, which allows 0, asks whether args is empty.
    static const std::map<QString, Command> commands{
        {QStringLiteral("info"),
         {QStringLiteral("info FILE"), QStringLiteral("What FILE is, its header and its blocks per kind."),
          none, 1, 1, Info}},
        {QStringLiteral("list"),
         {QStringLiteral("list FILE [--kind K]"),
          QStringLiteral("The blocks of a MUO, UOP or verdata file: kind, ID, Size, Flags."),
          [](QCommandLineParser& p) { p.addOption(kKind); }, 1, 1, List}},
        {QStringLiteral("import"),
         {QStringLiteral("import PATCH.muo SOURCE FILE [IDX] [--fileids A:B] [--blocks A:B]"),
          QStringLiteral("Adds blocks to PATCH.muo (made when missing). SOURCE is muo, verdata, uop, or a "
                         "kind's Name or FileID, whose MUL is FILE and index IDX."),
          [](QCommandLineParser& p) {
              // The 3 and 4 below stand for PATCH, SOURCE and FILE, with IDX as the optional
              // fourth. Import reads the first two by index and hands on the rest as the files.
              p.addOptions({kFileIds, kBlocks});
          },
          3, 4, Import}},
        {QStringLiteral("delete"),
         {QStringLiteral("delete PATCH.muo --kind K [--blocks A:B]"),
          QStringLiteral("Takes blocks out of the patch."),
          [](QCommandLineParser& p) {
              p.addOptions({kKind, kBlocks});
          },
          1, 1, Delete}},
        {QStringLiteral("diff"), DiffCommand()},
        {QStringLiteral("export-dat"),
         {QStringLiteral("export-dat PATCH.muo --kind K [--blocks A:B] [--dir DIR]"),
          QStringLiteral("Writes blocks as .dat files (default: export/ of the working folder)."),
          [](QCommandLineParser& p) {
              p.addOptions({kKind, kBlocks, kDir});
          },
          1, 1, ExportDat}},
        {QStringLiteral("apply"), ApplyCommand()},
        {QStringLiteral("restore"), RestoreCommand()},
        {QStringLiteral("export-image"), ExportImageCommand()},
        {QStringLiteral("export-wav"), ExportWavCommand()},
        {QStringLiteral("manifest"), ManifestCommand()},
        {QStringLiteral("import-dat"),
         {QStringLiteral("import-dat PATCH.muo --kind K [--blocks A:B] [--dir DIR]"),
          QStringLiteral(
              "Replaces blocks of the patch by .dat files (default: import/ of the working folder)."),
          [](QCommandLineParser& p) {
              p.addOptions({kKind, kBlocks, kDir});
          },
          1, 1, ImportDat}},
        {QStringLiteral("import-image"), ImportImageCommand()},
        {QStringLiteral("import-wav"), ImportWavCommand()},
        {QStringLiteral("set-extra"), SetExtraCommand()},
        {QStringLiteral("install"),
         {QStringLiteral("install PATCH.muo [--dir DIR] [--append] [--create]"),
          QStringLiteral("Installs the patch into DIR's verdata.mul (default: the working folder), one entry "
                         "per block, keeping the previous file as verdata.bak and the first as "
                         "verdata.mul.orig."),
          [](QCommandLineParser& p) {
              // An option has to be added here before Install may ask for it: QCommandLineParser
              // knows no others and warns when asked about one.
              p.addOptions({kDir, kAppend, kCreate, kCompact});
          },
          1, 1, Install}},
        {QStringLiteral("compact"),
         {QStringLiteral("compact VERDATA"),
          QStringLiteral("Rewrites VERDATA with one entry per block (the last of each), keeping the previous "
                         "file as its .bak."),
          none, 1, 1, Compact}},
        {QStringLiteral("verify"),
         {QStringLiteral("verify [VERDATA] [--game DIR]"),
          QStringLiteral("What the game's clients would read otherwise than meant in VERDATA, or without it "
                         "in the game's own files, one line per finding. Exit 0: nothing found, 1: findings, "
                         "2: unreadable."),
          [](QCommandLineParser& p) { p.addOption(kGame); }, 0, 1, Verify}},
    };
    return commands;
}
