/*
 * Writes a JSON manifest of a folder's files to standard output or to the file of --out. The
 * arguments are checked and the older manifest is read first, then the folder is scanned, the
 * result is cut down to the differences when --since is given, and writing comes last. A failed
 * step leaves through Refuse, so a return of 0 means that the manifest was handed over whole.
 */
#include "cli/ManifestCommand.h"
#include "cli/Arguments.h"
#include "gamefiles/mManifest.h"
#include "Version.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

const QCommandLineOption kOut(QStringLiteral("out"),
                              QStringLiteral("Write the manifest into FILE instead of standard output."),
                              QStringLiteral("FILE"));
const QCommandLineOption kSince(QStringLiteral("since"),
                                QStringLiteral("List only the files that differ from the manifest OLD.json."),
                                QStringLiteral("OLD.json"));

QString Generator()
{
    return QStringLiteral("mendkit-cli %1.%2.%3")
        .arg(MENDKIT_VERSION_MAJOR)
        .arg(MENDKIT_VERSION_MINOR)
        .arg(MENDKIT_VERSION_PATCH);
}

mManifest::Manifest OlderManifest(const QString& fileName)
{
    RequireFile(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(QStringLiteral("%1: cannot be read (%2)").arg(fileName, file.errorString()));
    mManifest::Manifest older;
    // FromJson reports malformed text through the status and fills older by reference, so older
    // may be used only once the status has been found good.
    const Status read = mManifest::FromJson(file.readAll(), older);
    if (!read) Refuse(QStringLiteral("%1: %2").arg(fileName, read.reason));
    return older;
}

void WriteManifest(const QString& fileName, const QByteArray& json)
{
    // QSaveFile writes to a temporary file and puts it in the target's place at commit. When a
    // step of the chain fails, a manifest that was there before stays as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        Refuse(QStringLiteral("%1: cannot be written (%2)").arg(fileName, file.errorString()));
}

int Manifest(const QCommandLineParser& parser, const QStringList& arguments)
{
    const QString folder = arguments[0];
    if (!QFileInfo(folder).isDir()) Refuse(QStringLiteral("%1: no such folder").arg(folder));
    const QString out = parser.value(kOut);
    // An empty name has to be refused here, because further down an empty out stands for standard
    // output.
    if (parser.isSet(kOut) && out.trimmed().isEmpty())
        Refuse(QStringLiteral("--out wants the name of a file, not an empty one"));
    // Read before the scan, so that a missing or malformed OLD.json ends the command before the
    // folder is gone through. As it is held in memory before anything is written, --since and
    // --out may name the same file.
    const mManifest::Manifest older =
        parser.isSet(kSince) ? OlderManifest(parser.value(kSince)) : mManifest::Manifest{};

    mManifest::Manifest manifest{Generator(), QDateTime::currentDateTimeUtc(), {}, {}};
    const Status scanned = mManifest::Scan(folder, manifest.files, out);
    if (!scanned) Refuse(scanned.reason);
    if (parser.isSet(kSince)) manifest = mManifest::Since(manifest, older);

    const QByteArray json = mManifest::ToJson(manifest);
    if (out.isEmpty()) {
        Out() << json;
        return 0;
    }
    WriteManifest(out, json);
    return 0;
}

} // namespace

Command ManifestCommand()
{
    return {QStringLiteral("manifest DIR [--out FILE] [--since OLD.json]"),
            QStringLiteral("A JSON manifest of the files in DIR (name, size, SHA-256 of each) for launchers; "
                           "with --since only the files that differ from OLD.json, and those removed."),
            [](QCommandLineParser& p) { p.addOptions({kOut, kSince}); },
            1,
            1,
            Manifest};
}
