// mendkit-cli's manual page and bash completion as the build writes them:
// the page tells the commands and options --help tells, and the completion
// answers partial command lines as bash asks it.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// These calls only print, so the system's temporary folder serves as the working folder.
ProcessRun Cli(const QStringList& arguments)
{
    return RunProcess(QStringLiteral(MENDKIT_CLI), arguments, QDir::tempPath(), 60000);
}

// The commands of the usage: the lines indented by two, before their
// descriptions indented further.
QStringList HelpCommands()
{
    const ProcessRun help = Cli({QStringLiteral("--help")});
    // MultilineOption lets ^ match at the start of each line, not just of the whole text. A
    // description indented deeper has a space in the third column, where \S fails, so it yields no
    // name.
    static const QRegularExpression command(QStringLiteral("^  (\\S+)"), QRegularExpression::MultilineOption);
    QStringList names;
    for (auto match = command.globalMatch(help.out); match.hasNext();)
        names.append(match.next().captured(1));
    return names;
}

// The long options a command's --help lists, without the help itself.
QStringList HelpOptions(const QString& command)
{
    const ProcessRun help = Cli({command, QStringLiteral("--help")});
    // The short form is skipped without being captured: a line "  -k, --kind <name>" yields
    // "--kind", and so does "  --kind <name>".
    static const QRegularExpression option(QStringLiteral("^  (?:-\\w, )?(--[\\w-]+)"),
                                           QRegularExpression::MultilineOption);
    QStringList names;
    for (auto match = option.globalMatch(help.out); match.hasNext();) {
        const QString name = match.next().captured(1);
        // The prefix test drops --help-all as well as --help.
        if (!name.startsWith(QLatin1String("--help"))) names.append(name);
    }
    return names;
}

// A page that cannot be opened gives no lines. PageCommands() is then empty, and
// pageHasTheCommandsOfHelp fails on it.
QStringList PageLines()
{
    QFile page(QStringLiteral(MENDKIT_CLI_PAGE));
    if (!page.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(page.readAll()).split(QLatin1Char('\n'));
}

// Takes out the font switches first, then turns the escaped minus into a plain one, so that names
// compare equal to those of --help: "\fB\-\-kind\fR" becomes "--kind".
QString Unescaped(QString roff)
{
    return roff.remove(QRegularExpression(QStringLiteral("\\\\f[BIR]")))
        .replace(QStringLiteral("\\-"), QStringLiteral("-"));
}

// Each command of the page's COMMANDS section with the long options it
// lists: a command's tag is its name in bold, an option's tag begins with
// a bold minus.
QMap<QString, QStringList> PageCommands()
{
    const QStringList lines = PageLines();
    QMap<QString, QStringList> commands;
    QString current;
    bool inCommands = false;
    // A tag stands on the line after its .TP, so the loop stops one line early and lines[i + 1]
    // always exists.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String(".SH"))) inCommands = lines[i] == QLatin1String(".SH COMMANDS");
        if (!inCommands || lines[i] != QLatin1String(".TP")) continue;
        const QString tag = lines[i + 1];
        const QString firstWord = Unescaped(tag.section(QLatin1Char(' '), 0, 0));
        // This case must come before the plain bold one: an option's tag begins with \fB too and
        // would otherwise be taken for a command.
        if (tag.startsWith(QLatin1String("\\fB\\-"))) {
            // "\fB\-k\fR, \fB\-\-kind\fR \fIname\fR" splits into "-k", "--kind" and "name", of
            // which only "--kind" is kept. An option ahead of the first command would land under
            // an empty key, which the comparison with --help then shows.
            for (const QString& name : Unescaped(tag).split(QRegularExpression(QStringLiteral("[ ,]+"))))
                if (name.startsWith(QLatin1String("--"))) commands[current].append(name);
        } else if (tag.startsWith(QLatin1String("\\fB"))) {
            current = firstWord;
            // operator[] inserts an empty list, so a command without long options still has its
            // key.
            commands[current];
        }
    }
    return commands;
}

} // namespace

class CliDocsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;

    // What the completion offers for the words of a command line, the last
    // one being completed, as bash would call it.
    QStringList Completions(const QStringList& words) const
    {
        // With bash -c the first argument after the script is $0, here the completion file, and
        // the rest are "$@", beginning with the program's name. For the words list, a.muo, --
        // COMP_CWORD is 3, the current word is "--" and the previous one "a.muo". The function's
        // name is read back from complete -p, so the test need not know it.
        const QString script = QStringLiteral(
            "source \"$0\" || exit 3\n"
            "function=$(complete -p mendkit-cli | sed -n 's/.*-F \\([^ ]*\\) .*/\\1/p')\n"
            "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}\n"
            "\"$function\" mendkit-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\" || "
            "exit 4\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
        const ProcessRun run =
            RunProcess(QStringLiteral("bash"),
                       QStringList{QStringLiteral("--norc"), QStringLiteral("-c"), script,
                                   QStringLiteral(MENDKIT_CLI_COMPLETION), QStringLiteral("mendkit-cli")} +
                           words,
                       m_files.path(), 30000);
        // The failure is returned as an entry, because an empty list would let the rows that
        // expect no offer pass on a broken script. Output on stderr counts as failure even with
        // exit code 0.
        if (run.code != 0 || !run.err.isEmpty()) return {QStringLiteral("failed: ") + run.err};
        // With an empty COMPREPLY printf still writes one newline; skipping empty parts turns that
        // into an empty list.
        QStringList offered = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The order of the offers is not tested. Expected lists must be in QString order, where
        // capitals precede small letters: "B.MUL" before "a.muo".
        offered.sort();
        return offered;
    }

  private slots:
    // Completions() runs bash in this folder, so these names are what it can offer. They mix upper
    // and lower case, and one holds a space, to show that such a name stays one offer.
    void initTestCase()
    {
        const QDir files(m_files.path());
        for (const char* name :
             {"a.muo", "shard game.muo", "B.MUL", "artidx.mul", "c.uop", "notes.txt", "p.PNG", "s.wav"})
            QVERIFY(WriteBytes(files.filePath(QString::fromLatin1(name)), "x"));
        QVERIFY(files.mkdir(QStringLiteral("sub")));
    }

    void pageHasTheCommandsOfHelp()
    {
        const QStringList commands = HelpCommands();
        // Without this check, an empty help and an unreadable page would compare equal.
        QVERIFY(commands.contains(QStringLiteral("import")));
        // QMap returns its keys sorted, so this also requires --help to list the commands in that
        // order; their order on the page does not matter.
        QCOMPARE(PageCommands().keys(), commands);
    }

    void pageHasTheOptionsOfEachCommand_data()
    {
        QTest::addColumn<QString>("command");
        for (const QString& command : HelpCommands())
            QTest::newRow(qPrintable(command)) << command;
    }

    void pageHasTheOptionsOfEachCommand()
    {
        QFETCH(QString, command);
        // The lists must agree in order too. A command missing from the page gives an empty list
        // here, which pageHasTheCommandsOfHelp catches if the command has no options.
        QCOMPARE(PageCommands().value(command), HelpOptions(command));
    }

    // The argument that prints the table for the build stays out of sight.
    void helpHidesTheTableArgument()
    {
        for (const QString& help : {QStringLiteral("--help"), QStringLiteral("--help-all")})
            QVERIFY(!Cli({help}).out.contains(QLatin1String("command-table")));
        // Shows that the argument exists, without which its absence from the help would prove
        // nothing.
        QVERIFY(Cli({QStringLiteral("--command-table")}).out.contains(QLatin1String("\"commands\"")));
    }

    void completionOffersEveryCommand()
    {
        QStringList expected = HelpCommands() << QStringLiteral("--help") << QStringLiteral("--version");
        expected.sort();
        // The single empty word stands for a line with just the program's name and a space after
        // it.
        QCOMPARE(Completions({QString()}), expected);
    }

    void completionAnswers_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("offered");
        const QStringList kinds{"Anim",   "Animdata", "Art",    "Gumps", "Hues",    "Light",   "Map",
                                "Multis", "Radarcol", "Skills", "Sound", "Statics", "Texmaps", "Tiledata"};
        // What an argument taking MUO, MUL or UOP files offers: the endings count in either case,
        // and the folder is there to descend into.
        const QStringList patchFiles{"B.MUL", "a.muo", "artidx.mul", "c.uop", "shard game.muo", "sub"};
        QTest::newRow("commands by a prefix")
            << QStringList{"export-"} << QStringList{"export-dat", "export-image", "export-wav"};
        QTest::newRow("a command's options")
            << QStringList{"list", "a.muo", "--"} << QStringList{"--help", "--kind"};
        QTest::newRow("an option by its prefix")
            << QStringList{"install", "a.muo", "--a"} << QStringList{"--append"};
        QTest::newRow("every kind after --kind") << QStringList{"list", "a.muo", "--kind", ""} << kinds;
        QTest::newRow("kinds in any case")
            << QStringList{"delete", "a.muo", "--kind", "an"} << QStringList{"Anim", "Animdata"};
        // Bash splits a word at "=", so the previous word is "=" and the option stands one further
        // back.
        QTest::newRow("a kind after --kind=")
            << QStringList{"delete", "a.muo", "--kind", "=", "gu"} << QStringList{"Gumps"};
        QTest::newRow("nothing for a range")
            << QStringList{"delete", "a.muo", "--blocks", ""} << QStringList{};
        QTest::newRow("MUO, MUL and UOP files") << QStringList{"info", ""} << patchFiles;
        QTest::newRow("MUO files only")
            << QStringList{"delete", ""} << QStringList{"a.muo", "shard game.muo", "sub"};
        // "a.muo" begins with "a" as well, but has the wrong ending.
        QTest::newRow("MUL files by a prefix") << QStringList{"compact", "a"} << QStringList{"artidx.mul"};
        // "Art" and "1:2" are values of options and must not count as arguments; otherwise "s"
        // would no longer be taken for the patch.
        QTest::newRow("after options and values")
            << QStringList{"delete", "--kind", "Art", "--blocks", "1:2", "s"}
            << QStringList{"shard game.muo", "sub"};
        QTest::newRow("folders after --dir")
            << QStringList{"export-dat", "a.muo", "--dir", ""} << QStringList{"sub"};
        QTest::newRow("folders after --game")
            << QStringList{"verify", "B.MUL", "--game", "s"} << QStringList{"sub"};
        QTest::newRow("import's source") << QStringList{"import", "a.muo", "u"} << QStringList{"uop"};
        QTest::newRow("import's MUL file") << QStringList{"import", "a.muo", "Art", ""} << patchFiles;
        QTest::newRow("import's index file") << QStringList{"import", "a.muo", "Art", "B.MUL", ""}
                                             << QStringList{"B.MUL", "artidx.mul", "sub"};
        QTest::newRow("either side of a diff") << QStringList{"diff", "a.muo", ""} << patchFiles;
        QTest::newRow("a file to write, of any name")
            << QStringList{"manifest", "sub", "--out", "n"} << QStringList{"notes.txt"};
        QTest::newRow("a patch to write") << QStringList{"diff", "a.muo", "c.uop", "--save", ""}
                                          << QStringList{"a.muo", "shard game.muo", "sub"};
        // The value "1" is not the picture: the empty word after it is the second argument, after
        // a.muo.
        QTest::newRow("the picture of a block")
            << QStringList{"import-image", "a.muo", "--kind", "Art", "--block", "1", ""}
            << QStringList{"p.PNG", "sub"};
        QTest::newRow("the sound of a block")
            << QStringList{"import-wav", "a.muo", "--block", "1", ""} << QStringList{"s.wav", "sub"};
        QTest::newRow("nothing past the arguments") << QStringList{"list", "a.muo", ""} << QStringList{};
        QTest::newRow("nothing for an unknown command") << QStringList{"nosuch", ""} << QStringList{};
    }

    void completionAnswers()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        QCOMPARE(Completions(words), offered);
    }
};

// Needs no display, as the tests only run processes and read files. The .moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CliDocsTest)
#include "test_cli_docs.moc"
