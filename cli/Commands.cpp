#include "cli/Commands.h"
#include "core/BlockCommands.h"
#include "core/BlockStore.h"
#include "core/PatchFiles.h"
#include "core/cMUO.h"
#include "core/cUOP.h"
#include "gamefiles/cVerdata.h"
#include "gamefiles/mMuls.h"
#include "gamefiles/mVerdata.h"
#include "support/LittleEndian.h"
#include "support/Services.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <map>

namespace
{

// A command that cannot go on: one line on standard error, exit code 1.
struct CliError {
    QString text;
};

[[noreturn]] void Refuse(const QString& text)
{
    throw CliError{text};
}

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

// The widest limits, as Open and the import dialog's defaults use them.
constexpr quint8 kAllFileIdsFrom = 0, kAllFileIdsTo = 255;
constexpr qint32 kAllBlocksFrom = 0, kAllBlocksTo = 400000;

struct Range {
    qint64 from;
    qint64 to;
};

Range ParseRange(const QString& text, const QString& option, qint64 lowest, qint64 highest)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    bool fromOk = false, toOk = false;
    const Range range{parts.value(0).toLongLong(&fromOk), parts.value(1).toLongLong(&toOk)};
    if (parts.size() != 2 || !fromOk || !toOk || range.from < lowest || range.to > highest)
        Refuse(QStringLiteral("--%1 wants A:B with whole numbers from %2 to %3, not '%4'")
                   .arg(option)
                   .arg(lowest)
                   .arg(highest)
                   .arg(text));
    return range;
}

// A kind by its Name (any case) or its FileID.
int ParseKind(const QString& text)
{
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        const QString& name = FileTypes[fileId].Name;
        if (name.isEmpty()) continue;
        if ((isNumber && number == fileId) || (!isNumber && name.compare(text, Qt::CaseInsensitive) == 0))
            return fileId;
    }
    Refuse(
        QStringLiteral("'%1' is no kind of game file (a Name such as Art, or a FileID such as 4)").arg(text));
}

// Only regular files: a device would stream forever and a pipe block.
void RequireFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (info.isFile()) return;
    if (info.exists()) Refuse(QStringLiteral("%1: not a regular file").arg(fileName));
    if (info.isSymLink()) Refuse(QStringLiteral("%1: a symbolic link that leads to no file").arg(fileName));
    Refuse(QStringLiteral("%1: no such file").arg(fileName));
}

// Why the last library operation failed, from its log line.
QString LastFailure()
{
    const QString failure = Error().LastFailure();
    return failure.isEmpty() ? QStringLiteral("see %1").arg(Error().LogFileName()) : failure;
}

enum class FileKind { Muo, Uop, Verdata, Unknown };

QByteArray FileHead(const QString& fileName, qint64 size)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

// A verdata table whose first entries name kinds and point inside the file.
bool LooksLikeVerdata(const QString& fileName)
{
    const qint64 size = QFileInfo(fileName).size();
    const QByteArray head = FileHead(fileName, cVerdata::kHeaderSize + 16 * cVerdata::kEntrySize);
    if (head.size() < cVerdata::kHeaderSize) return false;
    const qint64 count = le::GetI32(head.constData());
    if (count < 0 || cVerdata::kHeaderSize + count * cVerdata::kEntrySize > size) return false;
    for (qint64 i = 0; i < qMin<qint64>(count, 16); ++i) {
        const char* entry = head.constData() + cVerdata::kHeaderSize + i * cVerdata::kEntrySize;
        const qint64 fileId = le::GetI32(entry), position = le::GetI32(entry + 8),
                     length = le::GetI32(entry + 12);
        if (fileId < 0 || fileId > 255 || (length > 0 && (position < 0 || position + length > size)))
            return false;
    }
    return true;
}

FileKind Detect(const QString& fileName)
{
    const QByteArray head = FileHead(fileName, 4);
    if (head.startsWith("MUOP")) return FileKind::Muo;
    if (head.size() == 4 && head.startsWith("UOP") && (head[3] == 4 || head[3] == 5)) return FileKind::Uop;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("muo")) return FileKind::Muo;
    if (suffix == QLatin1String("uop")) return FileKind::Uop;
    if (QFileInfo(fileName).fileName().contains(QLatin1String("verdata"), Qt::CaseInsensitive) ||
        LooksLikeVerdata(fileName))
        return FileKind::Verdata;
    return FileKind::Unknown;
}

bool LoadWithLimits(FileKind kind, const QString& fileName, Range fileIds, Range blocks)
{
    const quint8 firstId = quint8(fileIds.from), lastId = quint8(fileIds.to);
    const qint32 firstBlock = qint32(blocks.from), lastBlock = qint32(blocks.to);
    switch (kind) {
    case FileKind::Muo:
        return mPatch::LoadMUO(fileName, firstId, lastId, firstBlock, lastBlock);
    case FileKind::Uop:
        return mPatch::LoadUOP(fileName, firstId, lastId, firstBlock, lastBlock);
    case FileKind::Verdata:
        return mVerdata::LoadVerdata(fileName, firstId, lastId, firstBlock, lastBlock);
    case FileKind::Unknown:
        break;
    }
    return false;
}

const Range kAllFileIds{kAllFileIdsFrom, kAllFileIdsTo};
const Range kAllBlocks{kAllBlocksFrom, kAllBlocksTo};

// Loads a MUO, UOP or verdata file into the empty patch, as Open does.
FileKind LoadAnyPatchFile(const QString& fileName)
{
    RequireFile(fileName);
    const FileKind kind = Detect(fileName);
    if (kind == FileKind::Unknown)
        Refuse(QStringLiteral("%1: neither a MUO or UOP patch file nor a verdata file").arg(fileName));
    if (!LoadWithLimits(kind, fileName, kAllFileIds, kAllBlocks))
        Refuse(QStringLiteral("%1: cannot be read completely (%2)").arg(fileName, LastFailure()));
    return kind;
}

// The patch of the command; with mustExist false a missing file starts an
// empty one. A name that is there but cannot be read (a folder, a link that
// leads nowhere) is never overwritten.
void OpenPatch(const QString& fileName, bool mustExist)
{
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink()) {
        if (mustExist) Refuse(QStringLiteral("%1: no such file").arg(fileName));
        return;
    }
    RequireFile(fileName);
    if (!mPatch::LoadMUO(fileName, kAllFileIdsFrom, kAllFileIdsTo, kAllBlocksFrom, kAllBlocksTo))
        Refuse(QStringLiteral("%1: cannot be opened as a MUO patch (%2)").arg(fileName, LastFailure()));
}

void SavePatch(const QString& fileName)
{
    if (!mPatch::SaveMUO(fileName))
        Refuse(
            QStringLiteral("%1: cannot be saved (%2); the file is unchanged").arg(fileName, LastFailure()));
}

QString Hex(quint32 value)
{
    return QString::number(value, 16).toUpper();
}

// A block as the block list shows it: ID, Size ("0" for -1) and Flags.
QString BlockLine(int fileId, qint32 block)
{
    const BlockEntry& entry = Patches[fileId].Blocks[block];
    return FileTypes[fileId].Name + QLatin1Char('\t') + Hex(quint32(block)) + QLatin1Char('\t') +
           QString::number(entry.Size == -1 ? 0 : entry.Size) + QLatin1Char('\t') + Hex(quint32(entry.Extra));
}

// ---- the commands

struct Command {
    QString synopsis;
    QString description;
    std::function<void(QCommandLineParser&)> addOptions;
    int minArguments;
    int maxArguments;
    std::function<void(const QCommandLineParser&, const QStringList&)> run;
};

const QCommandLineOption kKind(QStringLiteral("kind"),
                               QStringLiteral("The kind: a Name (any case) or a FileID."),
                               QStringLiteral("K"));
const QCommandLineOption kBlocks(QStringLiteral("blocks"),
                                 QStringLiteral("Block numbers A to B (default 0:400000)."),
                                 QStringLiteral("A:B"), QStringLiteral("0:400000"));
const QCommandLineOption kFileIds(QStringLiteral("fileids"),
                                  QStringLiteral("FileIDs A to B of patch sources (default 0:255)."),
                                  QStringLiteral("A:B"), QStringLiteral("0:255"));
const QCommandLineOption kDir(QStringLiteral("dir"),
                              QStringLiteral("The folder to use instead of the default."),
                              QStringLiteral("DIR"));

Range BlocksOption(const QCommandLineParser& parser)
{
    return ParseRange(parser.value(kBlocks), kBlocks.names().first(), INT32_MIN, INT32_MAX);
}

int RequiredKind(const QCommandLineParser& parser)
{
    if (!parser.isSet(kKind)) Refuse(QStringLiteral("--kind is required"));
    return ParseKind(parser.value(kKind));
}

void Info(const QCommandLineParser&, const QStringList& args)
{
    const QString& fileName = args[0];
    RequireFile(fileName);
    QTextStream& out = Out();
    switch (Detect(fileName)) {
    case FileKind::Muo: {
        cMUO muo;
        if (muo.cOpen(fileName) != 0)
            Refuse(
                QStringLiteral("%1: cannot be opened as a MUO patch (%2)").arg(fileName, muo.ErrorString()));
        const cMUO::FileHeader& header = muo.Header();
        out << "MUO patch file, version " << header.Version << "\nName: " << header.Name
            << "\nDescription: " << header.Description << "\nAuthor: " << header.Author
            << "\nRecords: " << header.Count << '\n';
        muo.cClose();
        break;
    }
    case FileKind::Uop: {
        cUOP uop;
        if (uop.cOpen(fileName) != 0)
            Refuse(QStringLiteral("%1: cannot be opened as a UOP patch").arg(fileName));
        out << "UOP patch file, version " << uop.Header().Version << "\nRecords: " << uop.cCount() << '\n';
        uop.cClose();
        break;
    }
    case FileKind::Verdata: {
        cVerdata verdata;
        if (verdata.cOpen(fileName) != 0)
            Refuse(QStringLiteral("%1: cannot be opened as a verdata file").arg(fileName));
        out << "verdata file\nEntries: " << verdata.cCount() << '\n';
        verdata.cClose();
        break;
    }
    case FileKind::Unknown:
        out << "unknown kind of file\n";
        return;
    }
    LoadAnyPatchFile(fileName);
    for (int fileId = 0; fileId < kFileIdCount; ++fileId)
        if (!FileTypes[fileId].Name.isEmpty())
            out << FileTypes[fileId].Name << '\t' << fileId << '\t' << Patches[fileId].Count << '\n';
}

void List(const QCommandLineParser& parser, const QStringList& args)
{
    const int onlyKind = parser.isSet(kKind) ? ParseKind(parser.value(kKind)) : -1;
    LoadAnyPatchFile(args[0]);
    QTextStream& out = Out();
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        if (FileTypes[fileId].Name.isEmpty() || (onlyKind >= 0 && fileId != onlyKind)) continue;
        for (qint32 block = 0; block < qint32(Patches[fileId].Blocks.size()); ++block)
            if (Patches[fileId].Blocks[block].Offset != -1) out << BlockLine(fileId, block) << '\n';
    }
}

void ImportSource(const QString& source, const QStringList& files, const QCommandLineParser& parser)
{
    const Range blocks = BlocksOption(parser);
    const Range fileIds = ParseRange(parser.value(kFileIds), kFileIds.names().first(), 0, 255);
    const QString& fileName = files.value(0);
    RequireFile(fileName);
    static const std::map<QString, FileKind> patchSources{{QStringLiteral("muo"), FileKind::Muo},
                                                          {QStringLiteral("uop"), FileKind::Uop},
                                                          {QStringLiteral("verdata"), FileKind::Verdata}};
    const auto patchSource = patchSources.find(source.toLower());
    bool loaded = false;
    if (patchSource != patchSources.end()) {
        loaded = LoadWithLimits(patchSource->second, fileName, fileIds, blocks);
    } else {
        const int fileId = ParseKind(source);
        const qint32 from = qint32(blocks.from), to = qint32(blocks.to);
        if (fileId == FileId::Tiledata) {
            loaded = mMuls::LoadTiledata(fileName, from, to);
        } else {
            const QString index = files.value(1);
            if (FileTypes[fileId].BlockSize == 0) {
                if (index.isEmpty())
                    Refuse(QStringLiteral("%1 needs its index file as IDX").arg(FileTypes[fileId].Name));
                RequireFile(index);
            }
            loaded = mMuls::LoadMUL(fileName, index, quint8(fileId), from, to);
        }
    }
    if (!loaded)
        Refuse(QStringLiteral("%1: cannot be imported completely (%2); the patch is not saved")
                   .arg(fileName, LastFailure()));
}

void Import(const QCommandLineParser& parser, const QStringList& args)
{
    OpenPatch(args[0], false);
    ImportSource(args[1], args.mid(2), parser);
    SavePatch(args[0]);
}

void Delete(const QCommandLineParser& parser, const QStringList& args)
{
    const int fileId = RequiredKind(parser);
    const Range blocks = BlocksOption(parser);
    OpenPatch(args[0], true);
    const mBlocks::Outcome outcome = mBlocks::DeleteBlocks(fileId, qint32(blocks.from), qint32(blocks.to));
    if (!outcome.ok) Refuse(QStringLiteral("cannot delete blocks (%1)").arg(LastFailure()));
    SavePatch(args[0]);
    Out() << "deleted " << outcome.done << " blocks\n";
}

// The window offers .dat files for every kind but the map and the statics.
int DatKind(const QCommandLineParser& parser)
{
    const int fileId = RequiredKind(parser);
    if (fileId <= FileId::Statics)
        Refuse(QStringLiteral("%1 blocks have no .dat files").arg(FileTypes[fileId].Name));
    return fileId;
}

void ExportDat(const QCommandLineParser& parser, const QStringList& args)
{
    const int fileId = DatKind(parser);
    const Range blocks = BlocksOption(parser);
    OpenPatch(args[0], true);
    const QString folder = parser.isSet(kDir) ? parser.value(kDir) : mBlocks::ExportFolder();
    const mBlocks::Outcome outcome =
        mBlocks::ExportDat(fileId, qint32(blocks.from), qint32(blocks.to), folder);
    if (!outcome.ok) Refuse(QStringLiteral("cannot export into %1 (%2)").arg(folder, LastFailure()));
    Out() << "exported " << outcome.done << " blocks to " << QDir::toNativeSeparators(folder) << '\n';
}

void ImportDat(const QCommandLineParser& parser, const QStringList& args)
{
    const int fileId = DatKind(parser);
    const Range blocks = BlocksOption(parser);
    OpenPatch(args[0], true);
    const QString folder = parser.isSet(kDir) ? parser.value(kDir) : mBlocks::ImportFolder();
    const mBlocks::Outcome outcome =
        mBlocks::ImportDat(fileId, qint32(blocks.from), qint32(blocks.to), folder);
    if (!outcome.ok)
        Refuse(
            QStringLiteral("cannot import from %1 (%2); the patch is not saved").arg(folder, LastFailure()));
    SavePatch(args[0]);
    Out() << "imported " << outcome.done << " blocks from " << QDir::toNativeSeparators(folder) << '\n';
}

void Install(const QCommandLineParser& parser, const QStringList& args)
{
    OpenPatch(args[0], true);
    QString folder = parser.isSet(kDir) ? parser.value(kDir) : FileIO().exepath;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    if (!mVerdata::ExportVerdata(folder))
        Refuse(QStringLiteral("%1verdata.mul: the patch was not installed").arg(folder));
}

const std::map<QString, Command>& Commands()
{
    auto none = [](QCommandLineParser&) {};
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
        {QStringLiteral("export-dat"),
         {QStringLiteral("export-dat PATCH.muo --kind K [--blocks A:B] [--dir DIR]"),
          QStringLiteral("Writes blocks as .dat files (default: export/ of the working folder)."),
          [](QCommandLineParser& p) {
              p.addOptions({kKind, kBlocks, kDir});
          },
          1, 1, ExportDat}},
        {QStringLiteral("import-dat"),
         {QStringLiteral("import-dat PATCH.muo --kind K [--blocks A:B] [--dir DIR]"),
          QStringLiteral(
              "Replaces blocks of the patch by .dat files (default: import/ of the working folder)."),
          [](QCommandLineParser& p) {
              p.addOptions({kKind, kBlocks, kDir});
          },
          1, 1, ImportDat}},
        {QStringLiteral("install"),
         {QStringLiteral("install PATCH.muo [--dir DIR]"),
          QStringLiteral("Installs the patch into DIR's verdata.mul (default: the working folder), keeping "
                         "verdata.bak."),
          [](QCommandLineParser& p) { p.addOption(kDir); }, 1, 1, Install}},
    };
    return commands;
}

QString WorkingFolderLine()
{
    return QStringLiteral("Working folder (log, export/, import/, verdata.mul): %1")
        .arg(QDir::toNativeSeparators(FileIO().exepath));
}

QString Usage()
{
    QString text = QStringLiteral("Usage: mendkit-cli COMMAND ...\n\nCommands:\n");
    for (const auto& [name, command] : Commands())
        text += QStringLiteral("  %1\n      %2\n").arg(command.synopsis, command.description);
    return text + QStringLiteral("\n'mendkit-cli COMMAND --help' tells more.\n") + WorkingFolderLine() +
           QLatin1Char('\n');
}

int RunCommand(const Command& command, const QString& name, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(command.description + QLatin1Char('\n') + WorkingFolderLine());
    parser.addHelpOption();
    command.addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("arguments"), command.synopsis, command.synopsis);
    QStringList forParser = arguments.mid(2);
    forParser.prepend(QStringLiteral("mendkit-cli ") + name);
    if (!parser.parse(forParser)) Refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        Out() << parser.helpText();
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < command.minArguments || positional.size() > command.maxArguments)
        Refuse(QStringLiteral("usage: mendkit-cli %1").arg(command.synopsis));
    command.run(parser, positional);
    return 0;
}

} // namespace

int RunCli(const QStringList& arguments)
{
    const QString name = arguments.value(1);
    try {
        if (name.isEmpty() || name == QLatin1String("--help") || name == QLatin1String("-h")) {
            Out() << Usage();
            return name.isEmpty() ? 2 : 0;
        }
        const auto command = Commands().find(name);
        if (command == Commands().end())
            Refuse(QStringLiteral("unknown command '%1'; 'mendkit-cli --help' lists them").arg(name));
        const int code = RunCommand(command->second, name, arguments);
        Out().flush();
        return code;
    } catch (const CliError& error) {
        Out().flush();
        std::fprintf(stderr, "mendkit-cli: %s\n", error.text.toLocal8Bit().constData());
        return 1;
    }
}
