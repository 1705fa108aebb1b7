#pragma once
// Reading the command line's arguments: ranges, kinds, files, options. A
// command that cannot go on throws CliError: one line on standard error and
// its exit code, 1 unless the command tells otherwise.

#include "support/Status.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QTextStream>
#include <optional>

// No command, an unknown one or option, too few or too many arguments.
constexpr int kUsageError = 2;

struct CliError {
    QString text;
    int exitCode = 1;
};

[[noreturn]] void Refuse(const QString& text, int exitCode = 1);

// Standard output, for every command's results.
QTextStream& Out();
// Refuses to go on once standard output cannot be written (its reader has
// gone, as head does; the disk is full).
void RequireOutput();
// The one line saying what a command has done to the user's files. Where
// standard output cannot take it, the refusal says that it is done all the
// same.
void ReportDone(const QString& line);

// Why an operation failed, in words; only the log line names the operation
// (module.operation), which tells the user nothing.
QString Reason(const Status& status);

struct Range {
    qint64 from;
    qint64 to;
};

// A whole number as users type it: decimal with an optional sign, or
// hexadecimal after 0x as the lists show block numbers (0xFA0 is 4000).
// Nothing else: no blanks, no leading 0 read as octal.
std::optional<qint64> WholeNumber(const QString& text);
// What the help and the refusals say about the numbers above.
extern const QString kNumberForms;
// A block number given as what (an option's or an argument's name), from 0
// to the largest a block table can have; refused otherwise.
qint32 ParseBlockNumber(const QString& text, const QString& what);

Range ParseRange(const QString& text, const QString& option, qint64 lowest, qint64 highest);
// A kind by its Name (any case) or its FileID.
int ParseKind(const QString& text);
// Only regular files: a device would stream forever and a pipe block.
void RequireFile(const QString& fileName);
// A folder to read from: a name that is missing or no folder would read as
// a folder without files.
void RequireFolder(const QString& folder, int exitCode = 1);

extern const QCommandLineOption kKind;
// --kind of export-wav and import-wav: Sound, the one kind of sounds, and
// their default.
extern const QCommandLineOption kSoundKind;
extern const QCommandLineOption kBlocks;
extern const QCommandLineOption kFileIds;
extern const QCommandLineOption kDir;
extern const QCommandLineOption kCompact;
extern const QCommandLineOption kAppend;
extern const QCommandLineOption kCreate;
extern const QCommandLineOption kGame;

// The game's folder: --game (refused with exitCode when it names no
// folder), else the library's one answer (the environment variable, the
// window's setting, the registry); empty when none is known.
QString GameOption(const QCommandLineParser& parser, int exitCode = 1);

// --blocks for the kind firstKind, or the kinds firstKind to lastKind:
// refused where it runs backwards or starts past the last block the kinds
// have (one that only ends past it, as the default does, is cut there by
// the kinds' tables).
Range BlocksOption(const QCommandLineParser& parser, int firstKind, int lastKind = -1);
// --dir, or defaultFolder when it is not given. An empty name is refused: it
// would mean the root or the working folder, neither of them asked for.
QString DirOption(const QCommandLineParser& parser, const QString& defaultFolder);
Range FileIdsOption(const QCommandLineParser& parser);
int RequiredKind(const QCommandLineParser& parser);
