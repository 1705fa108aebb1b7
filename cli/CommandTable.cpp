/*
 * Builds the JSON description of the commands by reading back Qt's own help text. For each command
 * a fresh parser gets the command's options, its help text is cut at the Options heading, and the
 * lines below it become objects with names, value and description. The kinds come from the table
 * FileTypes. The reading depends on the layout Qt gives that text, so a change there shows up in
 * OptionOf and OptionsOf.
 */
#include "cli/CommandTable.h"
#include "cli/Commands.h"
#include "core/FileTypes.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace
{

// One option's entry of Qt's help text: "  -h, --help  Text", "  --kind <K>
// Text", its text wrapped onto lines indented further. The parser tells its
// options only there; hidden ones are left out, as from --help.
QJsonObject OptionOf(const QString& line)
{
    // The names run to the value in angle brackets or to a gap of two or more blanks, behind which
    // the description starts. "  --kind <K>  Text" gives "--kind", "K" and "Text".
    static const QRegularExpression entry(QStringLiteral("^  (-[^<]*?)(?: <([^>]*)>)?(?:  +(.*))?$"));
    const QRegularExpressionMatch match = entry.match(line);
    QJsonArray names;
    for (QString name : match.captured(1).split(QStringLiteral(", ")))
        names.append(name.remove(QRegularExpression(QStringLiteral("^-+"))));
    return {{QStringLiteral("names"), names},
            {QStringLiteral("value"), match.captured(2)},
            {QStringLiteral("description"), match.captured(3)}};
}

QJsonArray OptionsOf(const Command& command)
{
    QCommandLineParser parser;
    command.addOptions(parser);
    const QString help = parser.helpText();
    const QString heading = QStringLiteral("\nOptions:\n");
    const qsizetype start = help.indexOf(heading);
    QJsonArray options;
    // A command that adds no options has no such heading and gets an empty array.
    if (start < 0) return options;
    QJsonObject option;
    for (const QString& line : help.mid(start + heading.size()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("  -"))) {
            // An option is complete when the next one starts, since wrapped lines may still add to
            // its description; the last one is appended after the loop.
            if (!option.isEmpty()) options.append(option);
            option = OptionOf(line);
        } else if (line.startsWith(QStringLiteral("   ")) && !option.isEmpty()) {
            const QString text = option.value(QStringLiteral("description")).toString();
            option[QStringLiteral("description")] = text + QLatin1Char(' ') + line.trimmed();
        } else {
            break;
        }
    }
    if (!option.isEmpty()) options.append(option);
    return options;
}

QJsonArray Kinds()
{
    QJsonArray kinds;
    for (int fileId = 0; fileId < kFileIdCount; ++fileId)
        if (!FileTypes[size_t(fileId)].Name.isEmpty())
            kinds.append(QJsonObject{{QStringLiteral("name"), FileTypes[size_t(fileId)].Name},
                                     {QStringLiteral("fileId"), fileId}});
    return kinds;
}

} // namespace

QByteArray CommandTableJson()
{
    QJsonArray commands;
    for (const auto& [name, command] : Commands())
        commands.append(QJsonObject{{QStringLiteral("name"), name},
                                    {QStringLiteral("synopsis"), command.synopsis},
                                    {QStringLiteral("description"), command.description},
                                    {QStringLiteral("options"), OptionsOf(command)}});
    return QJsonDocument(
               QJsonObject{{QStringLiteral("commands"), commands}, {QStringLiteral("kinds"), Kinds()}})
        .toJson();
}
