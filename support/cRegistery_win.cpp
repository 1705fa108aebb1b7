#include "support/cRegistery.h"

#include <QSettings>

// A 32-bit installer on 64-bit Windows writes below WOW6432Node, which the
// 32-bit registry view shows; look in the native view first.
QString cRegistery::GetValue(const QString& subKey, const QString& valueName, const QString& defaultValue,
                             quint32 key) const
{
    if (key != HKEY_LOCAL_MACHINE) return defaultValue;
    const QString path = QStringLiteral("HKEY_LOCAL_MACHINE\\") + subKey;
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::Registry32Format}) {
        QSettings settings(path, format);
        const QVariant value = settings.value(valueName);
        if (value.isValid()) return TrimAtNull(value.toString());
    }
    return defaultValue;
}

QString cRegistery::LocalPath(const QString& windowsPath) const
{
    return windowsPath;
}
