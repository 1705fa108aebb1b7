#pragma once
#include <QString>

// Read-only access to HKEY_LOCAL_MACHINE. On Windows that is the registry;
// elsewhere the game runs under Wine, whose prefix keeps the same tree in
// the text file system.reg.
class cRegistery
{
  public:
    static constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;

    // The text of value valueName under subKey, cut at its first zero
    // character; defaultValue when the key or the value cannot be read.
    QString GetValue(const QString& subKey, const QString& valueName, const QString& defaultValue,
                     quint32 key = HKEY_LOCAL_MACHINE) const;

    // A path as the game's own programs write it, made a path of this
    // machine (unchanged on Windows; through the Wine drive links elsewhere).
    QString LocalPath(const QString& windowsPath) const;

    static QString TrimAtNull(const QString& text);
};
