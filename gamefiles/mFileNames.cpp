/*
 * Turns file names into kinds, and kinds back into file names, from the one table of name patterns
 * below. Going from a name, each pattern is matched as a regular expression and yields the number
 * in it; going to a name, the number is put back into the pattern and the folder is searched for
 * the result without regard to case. Files are judged by name alone and never opened.
 */
#include "gamefiles/mFileNames.h"
#include "core/FileTypes.h"
#include "gamefiles/mImport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

namespace mFileNames
{

namespace
{

// The game's names of a kind's files; %1 stands for the number of a map
// (map0.mul, statics1.mul, staidx1.mul) or of an animation file (anim2.mul).
struct KindNames {
    int fileId;
    const char* data;
    const char* index; // nullptr: the kind has no index file
};

const KindNames kKindNames[] = {
    {FileId::Map, "map%1.mul", nullptr},           {FileId::Statics, "statics%1.mul", "staidx%1.mul"},
    {FileId::Art, "art.mul", "artidx.mul"},        {FileId::Anim, "anim%1.mul", "anim%1.idx"},
    {FileId::Sound, "sound.mul", "soundidx.mul"},  {FileId::Texmaps, "texmaps.mul", "texidx.mul"},
    {FileId::Gumps, "gumpart.mul", "gumpidx.mul"}, {FileId::Multis, "multi.mul", "multi.idx"},
    {FileId::Skills, "skills.mul", "skills.idx"},  {FileId::Tiledata, "tiledata.mul", nullptr},
    {FileId::Animdata, "animdata.mul", nullptr},   {FileId::Hues, "hues.mul", nullptr},
    {FileId::Light, "light.mul", "lightidx.mul"},  {FileId::Radarcol, "radarcol.mul", nullptr},
};

// The number the name holds in place of %1 ("" for none), or no match.
std::optional<QString> NumberIn(const char* pattern, const QString& name)
{
    // Kinds without an index file pass their nullptr here, so callers need not test kind.index
    // first.
    if (!pattern) return std::nullopt;
    QStringList parts = QString::fromLatin1(pattern).split(QStringLiteral("%1"));
    // Escaped so that the dot of art.mul matches only a dot.
    for (QString& part : parts)
        part = QRegularExpression::escape(part);
    const QRegularExpression names(QRegularExpression::anchoredPattern(parts.join(QStringLiteral("(\\d*)"))),
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = names.match(name);
    if (!match.hasMatch()) return std::nullopt;
    // An empty text inside the optional is still a match, as for art.mul or anim.mul, so callers
    // must test the optional and not the text.
    return match.lastCapturedIndex() >= 1 ? match.captured(1) : QString();
}

QString Named(const char* pattern, const QString& number)
{
    return QString::fromLatin1(pattern).replace(QStringLiteral("%1"), number);
}

// The number in a kind's names: map0.mul and statics0.mul always have one,
// anim.mul has none for 0.
QString NumberText(int fileId, int number)
{
    return fileId == FileId::Anim && number == 0 ? QString() : QString::number(number);
}

} // namespace

QString FindInFolder(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    // QDir's name filters ignore case by default, so art.mul also finds ART.MUL, and the path
    // returned keeps the spelling on disk.
    const QStringList found = dir.entryList({name}, QDir::Files);
    return found.isEmpty() ? QString() : dir.filePath(found.first());
}

KindFiles FilesInFolder(int fileId, const QString& folder, int number)
{
    for (const KindNames& kind : kKindNames) {
        if (kind.fileId != fileId) continue;
        const QString digits = NumberText(fileId, number);
        KindFiles files;
        files.data = FindInFolder(folder, Named(kind.data, digits));
        if (kind.index) files.index = FindInFolder(folder, Named(kind.index, digits));
        return files;
    }
    return {};
}

int ImportSourceOf(const QString& fileName)
{
    const QFileInfo file(fileName);
    const QString suffix = file.suffix().toLower();
    if (suffix == QLatin1String("muo")) return mImport::kMUOSource;
    if (suffix == QLatin1String("uop")) return mImport::kUOPSource;
    if (suffix == QLatin1String("mul") &&
        file.fileName().contains(QLatin1String("verdata"), Qt::CaseInsensitive))
        return mImport::kVerdataSource;
    // The FileId itself serves as the source code, so mImport's codes for patches and verdata must
    // stay distinct from the FileIds.
    for (const KindNames& kind : kKindNames)
        if (NumberIn(kind.data, file.fileName()) || NumberIn(kind.index, file.fileName())) return kind.fileId;
    return -1;
}

KindFiles FilesOfKind(int fileId, const QString& fileName)
{
    const QFileInfo file(fileName);
    for (const KindNames& kind : kKindNames) {
        if (kind.fileId != fileId) continue;
        // For staidx1.mul the data pattern fails and the index pattern gives 1, so statics1.mul is
        // looked for in the same folder, while the given path is kept as the index.
        const std::optional<QString> number = NumberIn(kind.data, file.fileName());
        const std::optional<QString> indexNumber = NumberIn(kind.index, file.fileName());
        // A name that is not one of the kind's own is taken as its data file, without an index.
        if (!number && !indexNumber) break;
        const QString digits = number ? *number : *indexNumber;
        const QString folder = file.path();
        KindFiles files;
        files.data = number ? file.filePath() : FindInFolder(folder, Named(kind.data, digits));
        if (kind.index)
            files.index = indexNumber ? file.filePath() : FindInFolder(folder, Named(kind.index, digits));
        return files;
    }
    return {file.filePath(), QString()};
}

} // namespace mFileNames
