#pragma once
// The command table as data: each command's synopsis, description and
// options as its --help shows them, and the kinds a --kind takes. The build
// writes the manual page and the shell completion from it, so that neither
// can drift from the program.

#include <QByteArray>
#include <QLatin1String>

// The hidden first argument that prints the table; no help text names it.
constexpr QLatin1String kCommandTableArgument("--command-table");

// {"commands": [{"name", "synopsis", "description", "options": [{"names",
// "value", "description"}]}], "kinds": [{"name", "fileId"}]}, commands in
// the order the usage lists them.
QByteArray CommandTableJson();
