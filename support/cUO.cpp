/*
 * Picks the game folder once, at construction, by trying the sources in turn and stopping at the
 * first that names one. Path and origin are stored together, so OriginText can word the choice
 * without looking anything up again. SavedFolder and SaveFolder share one settings key; saving
 * leaves existing objects as they are, and only a cUO built afterwards sees the new folder.
 */
#include "support/cUO.h"
#include "support/AppTitle.h"
#include "support/Numbers.h"
#include "support/cRegistery.h"

#include <QDir>
#include <QSettings>

namespace
{

const QString kSettingKey = QStringLiteral("Game/Folder");

QString WithSeparator(const QString& folder)
{
    // cleanPath drops a trailing slash except on a root: "/games/uo/" becomes "/games/uo" and gets
    // its slash back, while "/" is not doubled.
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

QString RegistryFolder(const cRegistery& registry)
{
    const QString exePath =
        registry.GetValue(QStringLiteral("SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0"),
                          QStringLiteral("ExePath"), QStringLiteral("-1"));
    // The empty result makes the constructor leave origin at None.
    if (LeadingNumber(exePath) == -1) return QString();
    // Only the exact spelling is cut: an installer that wrote Client.EXE
    // leaves the file name in the path, as the game's own tools do.
    return registry.LocalPath(QString(exePath).remove(QStringLiteral("client.exe"), Qt::CaseSensitive));
}

} // namespace

cUO::cUO(const cRegistery& registry)
{
    const QString named = qEnvironmentVariable(kEnvironmentVariable);
    const QString saved = SavedFolder();
    if (!named.trimmed().isEmpty()) {
        UO2DPath = WithSeparator(named);
        origin = Origin::Environment;
    } else if (!saved.isEmpty()) {
        UO2DPath = WithSeparator(saved);
        origin = Origin::Setting;
    } else {
        UO2DPath = RegistryFolder(registry);
        if (!UO2DPath.isEmpty()) origin = Origin::Registry;
    }
}

QString cUO::OriginText() const
{
    switch (origin) {
    case Origin::Environment:
        return QStringLiteral("named by %1").arg(QLatin1String(kEnvironmentVariable));
    case Origin::Setting:
        return QStringLiteral("set in the program");
    case Origin::Registry:
        return QStringLiteral("as the game's installer left it in the registry");
    case Origin::None:
        break;
    }
    return QStringLiteral("none is set, and the registry names none");
}

QString cUO::SavedFolder()
{
    // Trimming makes a stored value of blanks read as none, so the constructor goes on to the
    // registry.
    return QSettings(AppTitle(), QString()).value(kSettingKey).toString().trimmed();
}

void cUO::SaveFolder(const QString& folder)
{
    QSettings settings(AppTitle(), QString());
    if (folder.trimmed().isEmpty())
        settings.remove(kSettingKey);
    else
        settings.setValue(kSettingKey, QDir::cleanPath(folder.trimmed()));
}
