#include "cli/Usage.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "support/Services.h"

#include <QDir>
#include <QTextStream>
#include <cstdio>

namespace
{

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
    return command.run(parser, positional);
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
        RequireOutput();
        return code;
    } catch (const CliError& error) {
        Out().flush();
        std::fprintf(stderr, "mendkit-cli: %s\n", error.text.toLocal8Bit().constData());
        return error.exitCode;
    }
}
