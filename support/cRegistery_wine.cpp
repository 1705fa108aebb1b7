#include "support/cRegistery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

// Under Wine the machine hive is the text file system.reg of the prefix:
//
//   [Software\\Origin Worlds Online\\Ultima Online\\1.0] 1700000000
//   #time=1d9a...
//   "ExePath"="C:\\Games\\UO\\client.exe"
//
// Key names and strings escape backslashes and quotes; other characters may
// come as \xHHHH or octal. Key names compare without regard to case, as the
// registry does. A 64-bit prefix keeps 32-bit installs below Wow6432Node.
//
// Wine writes lines of a few hundred characters at most and a large prefix
// holds some tens of MB; a line or a file far beyond that is no registry
// of Wine's, and only its first kLargestRead bytes are looked at.

namespace
{

constexpr qint64 kLongestLine = 64 << 10;
constexpr qint64 kLargestRead = 64 << 20;

QString WinePrefix()
{
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    return prefix.isEmpty() ? QDir::homePath() + QStringLiteral("/.wine") : prefix;
}

bool IsHex(QChar c)
{
    return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}
bool IsOctal(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('7');
}

// Reads an escaped text up to the terminator (not included) from text[pos];
// pos is left behind the terminator.
QString Unescape(const QString& text, qsizetype& pos, QChar terminator)
{
    QString out;
    while (pos < text.size() && text[pos] != terminator) {
        QChar c = text[pos++];
        if (c != QLatin1Char('\\') || pos >= text.size()) {
            out += c;
            continue;
        }
        c = text[pos++];
        switch (c.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'x': {
            int digits = 0;
            uint code = 0;
            while (digits < 4 && pos < text.size() && IsHex(text[pos])) {
                code = code * 16 + QString(text[pos++]).toUInt(nullptr, 16);
                ++digits;
            }
            out += QChar(code);
            break;
        }
        default:
            if (IsOctal(c)) {
                uint code = c.unicode() - '0';
                for (int digits = 1; digits < 3 && pos < text.size() && IsOctal(text[pos]); ++digits)
                    code = code * 8 + (text[pos++].unicode() - '0');
                out += QChar(code);
            } else {
                out += c;
            }
        }
    }
    ++pos;
    return out;
}

// The key name of a "[...] stamp" line.
QString KeyOfLine(const QString& line)
{
    qsizetype pos = 1;
    return Unescape(line, pos, QLatin1Char(']'));
}

// The string data of a value line "name"=... when its name is valueName
// (case-insensitive, "@" for the default value); null otherwise.
QString StringValueOfLine(const QString& line, const QString& valueName, bool* found)
{
    qsizetype pos = 0;
    QString name;
    if (line.startsWith(QLatin1Char('@'))) {
        name = QStringLiteral("@");
        pos = 1;
    } else {
        pos = 1;
        name = Unescape(line, pos, QLatin1Char('"'));
    }
    if (name.compare(valueName, Qt::CaseInsensitive) != 0 || pos >= line.size() ||
        line[pos] != QLatin1Char('='))
        return QString();
    *found = true;
    QString data = line.mid(pos + 1);
    if (data.startsWith(QStringLiteral("str(2):"))) data = data.mid(7);
    if (!data.startsWith(QLatin1Char('"'))) return QString(); // not a string value
    qsizetype dataPos = 1;
    return Unescape(data, dataPos, QLatin1Char('"'));
}

// The next line without its line break; a longer line than kLongestLine
// comes back empty, with the rest of it read past. False at the end.
bool NextLine(QFile& file, QByteArray& line)
{
    if (file.pos() >= kLargestRead) return false;
    line = file.readLine(kLongestLine + 2); // at most kLongestLine + 1 bytes
    if (line.isEmpty()) return false;
    if (line.endsWith('\n')) {
        line.chop(line.endsWith("\r\n") ? 2 : 1);
        return true;
    }
    if (line.size() <= kLongestLine) return true; // the last line, without a break
    while (!file.atEnd() && file.pos() < kLargestRead && !file.readLine(kLongestLine + 1).endsWith('\n')) {
    }
    line.clear();
    return true;
}

// Looks up valueName under any of the keys in keyNames; null when absent.
QString ReadSystemReg(const QStringList& keyNames, const QString& valueName, bool* found)
{
    // A pipe or a device there would block the read or never end it.
    const QString fileName = WinePrefix() + QStringLiteral("/system.reg");
    if (!QFileInfo(fileName).isFile()) return QString();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    bool inKey = false;
    QByteArray bytes;
    while (NextLine(file, bytes)) {
        const QString line = QString::fromUtf8(bytes);
        if (line.startsWith(QLatin1Char('['))) {
            const QString key = KeyOfLine(line);
            inKey = std::any_of(keyNames.begin(), keyNames.end(), [&](const QString& wanted) {
                return key.compare(wanted, Qt::CaseInsensitive) == 0;
            });
        } else if (inKey && (line.startsWith(QLatin1Char('"')) || line.startsWith(QLatin1Char('@')))) {
            const QString value = StringValueOfLine(line, valueName, found);
            if (*found) return value;
        }
    }
    return QString();
}

// The entry of folder whose name matches component without regard to case.
QString MatchComponent(const QDir& folder, const QString& component)
{
    if (folder.exists(component)) return component;
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(component, Qt::CaseInsensitive) == 0) return entry;
    return component;
}

} // namespace

QString cRegistery::GetValue(const QString& subKey, const QString& valueName, const QString& defaultValue,
                             quint32 key) const
{
    if (key != HKEY_LOCAL_MACHINE) return defaultValue;
    QStringList keyNames{subKey};
    const QString software = QStringLiteral("Software\\");
    if (subKey.startsWith(software, Qt::CaseInsensitive))
        keyNames << software + QStringLiteral("Wow6432Node\\") + subKey.mid(software.size());
    bool found = false;
    const QString value = ReadSystemReg(keyNames, valueName, &found);
    if (!found || value.isNull()) return defaultValue;
    return TrimAtNull(value);
}

QString cRegistery::LocalPath(const QString& windowsPath) const
{
    if (windowsPath.size() < 2 || windowsPath[1] != QLatin1Char(':') || !windowsPath[0].isLetter())
        return windowsPath;
    QDir folder(WinePrefix() + QStringLiteral("/dosdevices/") + windowsPath.left(2).toLower());
    if (!folder.exists()) return windowsPath;
    QString local = folder.absolutePath();
    const QStringList components = windowsPath.mid(2).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // Below a component that is not there nothing can be matched: the rest
    // is taken as written, so that a path of many parts costs no more than
    // its length.
    bool matching = true;
    for (const QString& component : components) {
        const QString entry = matching ? MatchComponent(folder, component) : component;
        local += QLatin1Char('/') + entry;
        if (!matching) continue;
        folder.setPath(local);
        matching = folder.exists();
    }
    if (windowsPath.endsWith(QLatin1Char('\\'))) local += QLatin1Char('/');
    return local;
}
