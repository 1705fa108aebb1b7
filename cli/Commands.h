#pragma once
// The commands of mendkit-cli: the window's library operations from scripts.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class Patch;

struct Command {
    QString synopsis;
    QString description;
    std::function<void(QCommandLineParser&)> addOptions;
    int minArguments;
    int maxArguments;
    // The exit code: 0, or what the command's result means (verify: 1 when
    // it found something). A command that cannot go on throws CliError.
    std::function<int(const QCommandLineParser&, const QStringList&)> run;
};

// By name, in the order the usage lists them.
const std::map<QString, Command>& Commands();

// The patch of a command that works on the MUO file fileName, which must
// exist; a file that cannot be opened ends the command.
std::unique_ptr<Patch> OpenExistingPatch(const QString& fileName);
// Runs change on the patch of the existing MUO file fileName and saves it,
// holding the file's lock from reading to saving; a change that throws
// CliError leaves the file as it was.
void ChangeExistingPatch(const QString& fileName, const std::function<void(Patch&)>& change);
