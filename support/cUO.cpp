#include "support/cUO.h"
#include "support/Numbers.h"
#include "support/cRegistery.h"

cUO::cUO(const cRegistery& registry)
{
    const QString exePath =
        registry.GetValue(QStringLiteral("SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0"),
                          QStringLiteral("ExePath"), QStringLiteral("-1"));
    if (LeadingNumber(exePath) == -1) return;
    // Only the exact spelling is cut: an installer that wrote Client.EXE
    // leaves the file name in the path, as the game's own tools do.
    UO2DPath = registry.LocalPath(QString(exePath).remove(QStringLiteral("client.exe"), Qt::CaseSensitive));
}
