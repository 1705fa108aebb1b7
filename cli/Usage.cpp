/*
 * Turns the program's arguments into the run of one command and an exit code. RunCli passes them
 * to Dispatch, which answers requests for help, the version or the command table itself and
 * otherwise finds the command by name; RunCommand then parses the options, checks the argument
 * count and calls it. Refusals travel up as CliError to RunCli, which makes them a line on
 * standard error and an exit code.
 */
#include "cli/Usage.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/CommandTable.h"
#include "support/Services.h"
#include "Version.h"

#include <QDir>
#include <QTextStream>
#include <cstdio>

namespace
{

QString WorkingFolderLine()
{
    // Reads the folder from FileIO(), so the services must have been created before a help text is
    // built.
    return QStringLiteral("Working folder (log, export/, import/, verdata.mul): %1")
        .arg(QDir::toNativeSeparators(FileIO().exepath));
}

QString Usage()
{
    QString text = QStringLiteral("Usage: mendkit-cli COMMAND ...\n\nCommands:\n");
    for (const auto& [name, command] : Commands())
        text += QStringLiteral("  %1\n      %2\n").arg(command.synopsis, command.description);
    return text +
           QStringLiteral("\nBlock numbers are %1: the ID column of list is hexadecimal, so its FA0 is "
                          "0xFA0 here (4000).\n'mendkit-cli COMMAND --help' tells more; 'mendkit-cli "
                          "--version' the version.\n")
               .arg(kNumberForms) +
           WorkingFolderLine() + QLatin1Char('\n');
}

QString VersionLine()
{
    return QStringLiteral("mendkit-cli %1.%2.%3\n")
        .arg(MENDKIT_VERSION_MAJOR)
        .arg(MENDKIT_VERSION_MINOR)
        .arg(MENDKIT_VERSION_PATCH);
}

bool AsksForHelp(const QString& argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h") ||
           argument == QLatin1String("--help-all");
}

// Qt's own help option would offer --help-all with Qt's options, which this
// program does not take: --help-all is only another name of --help.
void AddHelpOptions(QCommandLineParser& parser)
{
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Tells the options.")});
    QCommandLineOption helpAll(QStringLiteral("help-all"));
    // Hidden, so that the help text does not list a second name for the same thing.
    helpAll.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(helpAll);
}

int RunCommand(const Command& command, const QString& name, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(command.description + QLatin1Char('\n') + WorkingFolderLine());
    AddHelpOptions(parser);
    command.addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("arguments"), command.synopsis, command.synopsis);
    // The parser takes its first entry for the program's name and skips it, so program and command
    // are joined into one: "mendkit-cli", "manifest", "DIR" becomes "mendkit-cli manifest", "DIR".
    QStringList forParser = arguments.mid(2);
    forParser.prepend(QStringLiteral("mendkit-cli ") + name);
    // parse only reports an error, where process would print it and end the program itself, past
    // the flush and the exit codes of RunCli.
    if (!parser.parse(forParser)) Refuse(parser.errorText(), kUsageError);
    // Asked before the arguments are counted, so that COMMAND --help works without the ones the
    // command needs.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        // Qt's first line names the program by its full path.
        const QString help = parser.helpText();
        Out() << "Usage: mendkit-cli " << command.synopsis << help.mid(help.indexOf(QLatin1Char('\n')));
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    // Both bounds are included, and the command's own name is not counted. Past this check a
    // command may index its arguments up to its minimum without testing.
    if (positional.size() < command.minArguments || positional.size() > command.maxArguments)
        Refuse(QStringLiteral("usage: mendkit-cli %1").arg(command.synopsis), kUsageError);
    return command.run(parser, positional);
}

// The exit code of the command named first, or of the help or the version.
int Dispatch(const QStringList& arguments)
{
    const QString name = arguments.value(1);
    // The fixed names are tested before the table, so a command that bore one of them could not be
    // reached.
    if (AsksForHelp(name)) {
        Out() << Usage();
        return 0;
    }
    if (name == QLatin1String("--version")) {
        Out() << VersionLine();
        return 0;
    }
    if (name == kCommandTableArgument) {
        Out() << QString::fromUtf8(CommandTableJson());
        return 0;
    }
    const auto command = Commands().find(name);
    if (command == Commands().end())
        Refuse(QStringLiteral("unknown command '%1'; 'mendkit-cli --help' lists them").arg(name), kUsageError);
    return RunCommand(command->second, name, arguments);
}

} // namespace

int RunCli(const QStringList& arguments)
{
    // Without a command the usage text goes to standard error with an error code; --help prints
    // the same text to standard output and returns 0.
    if (arguments.size() < 2) {
        std::fputs(Usage().toLocal8Bit().constData(), stderr);
        return kUsageError;
    }
    try {
        const int code = Dispatch(arguments);
        // The flush comes first so that RequireOutput judges output that has really been sent.
        // Both stand inside the try, so a CliError thrown here is reported like one from the
        // command.
        Out().flush();
        RequireOutput();
        return code;
    } catch (const CliError& error) {
        // What the command wrote before it failed goes out ahead of the error line.
        Out().flush();
        std::fprintf(stderr, "mendkit-cli: %s\n", error.text.toLocal8Bit().constData());
        return error.exitCode;
    }
}
