#include "cli/Arguments.h"
#include "core/FileTypes.h"

#include <QFileInfo>
#include <QStringList>

void Refuse(const QString& text, int exitCode)
{
    throw CliError{text, exitCode};
}

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

void RequireOutput()
{
    if (Out().status() != QTextStream::Ok) Refuse(QStringLiteral("cannot write to standard output"));
}

QString Reason(const Status& status)
{
    return status.logged ? status.operation + QStringLiteral(": ") + status.reason : status.reason;
}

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

int ParseKind(const QString& text)
{
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        const QString& name = FileTypes[size_t(fileId)].Name;
        if (name.isEmpty()) continue;
        if ((isNumber && number == fileId) || (!isNumber && name.compare(text, Qt::CaseInsensitive) == 0))
            return fileId;
    }
    Refuse(
        QStringLiteral("'%1' is no kind of game file (a Name such as Art, or a FileID such as 4)").arg(text));
}

void RequireFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (info.isFile()) return;
    if (info.exists()) Refuse(QStringLiteral("%1: not a regular file").arg(fileName));
    if (info.isSymLink()) Refuse(QStringLiteral("%1: a symbolic link that leads to no file").arg(fileName));
    Refuse(QStringLiteral("%1: no such file").arg(fileName));
}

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
const QCommandLineOption
    kCompact(QStringLiteral("compact"),
             QStringLiteral("One entry per block: the patch's, or the old file's last."));
const QCommandLineOption kGame(QStringLiteral("game"),
                               QStringLiteral("The game's folder (default: the one the registry or the Wine "
                                              "prefix names)."),
                               QStringLiteral("DIR"));

Range BlocksOption(const QCommandLineParser& parser)
{
    return ParseRange(parser.value(kBlocks), kBlocks.names().first(), INT32_MIN, INT32_MAX);
}

QString DirOption(const QCommandLineParser& parser, const QString& defaultFolder)
{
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
    if (!parser.isSet(kKind)) Refuse(QStringLiteral("--kind is required"));
    return ParseKind(parser.value(kKind));
}
