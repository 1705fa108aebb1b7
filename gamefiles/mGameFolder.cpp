#include "gamefiles/mGameFolder.h"
#include "core/FileTypes.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/mFileNames.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

namespace mGameFolder
{

namespace
{

struct ContainerNames {
    int fileId;
    const char* file;  // %1: the map's number
    const char* entry; // printf-style id, %1 the map's number
    int digits;
};

const ContainerNames kContainers[] = {
    {FileId::Art, "artLegacyMUL.uop", "build/artlegacymul/", 8},
    {FileId::Gumps, "gumpartLegacyMUL.uop", "build/gumpartlegacymul/", 8},
    {FileId::Sound, "soundLegacyMUL.uop", "build/soundlegacymul/", 8},
    {FileId::Map, "map%1LegacyMUL.uop", "build/map%1legacymul/", 8},
    {FileId::Multis, "MultiCollection.uop", "build/multicollection/", 6},
};

// The maps a client folder may have: map0 .. map5.
constexpr int kMaps = 6;

const ContainerNames* ContainerOf(int fileId)
{
    for (const ContainerNames& names : kContainers)
        if (names.fileId == fileId) return &names;
    return nullptr;
}

QString WithNumber(const char* pattern, int number)
{
    return QString::fromLatin1(pattern).replace(QStringLiteral("%1"), QString::number(number));
}

QByteArray Suffix(int fileId)
{
    switch (fileId) {
    case FileId::Art:
    case FileId::Gumps:
        return QByteArrayLiteral(".tga");
    case FileId::Multis:
        return QByteArrayLiteral(".bin");
    default:
        return QByteArrayLiteral(".dat");
    }
}

// The highest entry id a kind's container may name.
qint32 LastEntryId(int fileId)
{
    const qint32 maxBlock = FileTypes[size_t(fileId)].MaxBlock;
    return fileId == FileId::Map ? maxBlock / kMapBlocksPerEntry + 1 : maxBlock;
}

// A kind (and map) whose names the walk tries, id after id.
struct Candidate {
    int fileId;
    int number;
    qint32 lastId;
    EntryNames names;
};

} // namespace

QString ContainerName(int fileId, int number)
{
    const ContainerNames* names = ContainerOf(fileId);
    return names ? WithNumber(names->file, number) : QString();
}

EntryNames::EntryNames(int fileId, int number)
{
    const ContainerNames* names = ContainerOf(fileId);
    if (!names) return;
    m_name = WithNumber(names->entry, number).toLatin1();
    m_digitsAt = m_name.size();
    m_digits = names->digits;
    m_name += QByteArray(m_digits, '0') + Suffix(fileId);
}

QByteArrayView EntryNames::Of(qint32 id)
{
    if (m_name.isEmpty()) return {};
    char* digits = m_name.data() + m_digitsAt;
    quint32 rest = quint32(id);
    for (int at = m_digits - 1; at >= 0; --at, rest /= 10)
        digits[at] = char('0' + rest % 10);
    return m_name;
}

quint64 EntryNames::HashOf(qint32 id)
{
    return cMYP::NameHash(Of(id));
}

QByteArray EntryName(int fileId, qint32 id, int number)
{
    return EntryNames(fileId, number).Of(id).toByteArray();
}

std::vector<qint32> IdsOfEntries(int fileId, const std::vector<quint64>& nameHashes, qint32 count, int number)
{
    std::vector<qint32> ids(nameHashes.size(), -1);
    const ContainerNames* names = ContainerOf(fileId);
    if (!names || nameHashes.empty()) return ids;
    // The entries in a table of their own hashes (random already), each
    // name's hash then looked up in it; a slot holds the hash beside its
    // entry, so that a look-up touches one place in memory.
    struct Slot {
        quint64 hash = 0;
        qint64 entry = -1;
    };
    size_t tableSize = 2;
    while (tableSize < 2 * nameHashes.size())
        tableSize *= 2;
    std::vector<Slot> table(tableSize);
    // The names are hashed only until every entry has its id: a smaller
    // file's entries end long before the kind's last id.
    qint64 unmatched = 0;
    for (size_t entry = 0; entry < nameHashes.size(); ++entry) {
        size_t slot = size_t(nameHashes[entry]) & (tableSize - 1);
        while (table[slot].entry >= 0 && table[slot].hash != nameHashes[entry])
            slot = (slot + 1) & (tableSize - 1);
        if (table[slot].entry >= 0) continue;
        table[slot] = {nameHashes[entry], qint64(entry)};
        ++unmatched;
    }
    // One name, its digits counted up from id 0 as an odometer does. The
    // table is larger than the caches and its slots are random: a batch of
    // names is hashed first and their first slots read together, so that
    // the waits for memory overlap instead of following one another.
    QByteArray name = EntryName(fileId, 0, number);
    char* digits = name.data() + name.size() - Suffix(fileId).size() - names->digits;
    constexpr qint32 kBatch = 16;
    quint64 hashes[kBatch];
    Slot first[kBatch];
    for (qint32 start = 0; start < count && unmatched > 0; start += kBatch) {
        const qint32 batch = qMin(kBatch, count - start);
        for (qint32 k = 0; k < batch; ++k) {
            hashes[k] = cMYP::NameHash(name);
            for (int place = names->digits - 1; place >= 0 && ++digits[place] > '9'; --place)
                digits[place] = '0';
        }
        for (qint32 k = 0; k < batch; ++k)
            first[k] = table[size_t(hashes[k]) & (tableSize - 1)];
        for (qint32 k = 0; k < batch; ++k) {
            size_t slot = size_t(hashes[k]) & (tableSize - 1);
            for (Slot at = first[k]; at.entry >= 0; at = table[slot = (slot + 1) & (tableSize - 1)])
                if (at.hash == hashes[k]) {
                    if (ids[size_t(at.entry)] < 0) --unmatched;
                    ids[size_t(at.entry)] = start + k;
                    break;
                }
        }
    }
    return ids;
}

QByteArray HousingEntryName()
{
    return QByteArrayLiteral("build/multicollection/housing.bin");
}

KindFile FileOfKind(int fileId, const QString& folder, int number)
{
    const QString container =
        ContainerOf(fileId) ? mFileNames::FindInFolder(folder, ContainerName(fileId, number)) : QString();
    if (!container.isEmpty()) return {Form::Container, container, QString()};
    if (fileId < 0 || fileId >= kFileIdCount) return {};
    const mFileNames::KindFiles files = mFileNames::FilesInFolder(fileId, folder, number);
    if (files.data.isEmpty()) return {};
    if (FileTypes[size_t(fileId)].BlockSize > 0) return {Form::FixedMul, files.data, QString()};
    if (files.index.isEmpty()) return {};
    return {Form::IndexedMul, files.data, files.index};
}

// The kinds are tried id after id: a container's first entry has a low id,
// so the walk ends after a few names instead of every kind's all.
int KindOfContainer(const cMYP& container, int* number)
{
    if (container.Entries().empty()) return -1;
    const quint64 hash = container.Entries().front().nameHash;
    if (hash == cMYP::NameHash(HousingEntryName())) {
        if (number) *number = 0;
        return FileId::Multis;
    }
    std::vector<Candidate> candidates;
    qint32 lastId = 0;
    for (const ContainerNames& names : kContainers)
        for (int map = 0; map < (names.fileId == FileId::Map ? kMaps : 1); ++map) {
            candidates.push_back(
                {names.fileId, map, LastEntryId(names.fileId), EntryNames(names.fileId, map)});
            lastId = qMax(lastId, candidates.back().lastId);
        }
    for (qint32 id = 0; id <= lastId; ++id)
        for (Candidate& candidate : candidates) {
            if (id > candidate.lastId || candidate.names.HashOf(id) != hash) continue;
            if (number) *number = candidate.number;
            return candidate.fileId;
        }
    return -1;
}

int KindOfContainerFile(const QString& fileName, int* number)
{
    cMYP container;
    return container.cOpen(fileName) == FileResult::Success ? KindOfContainer(container, number) : -1;
}

bool IsContainer(const QString& fileName)
{
    // A named pipe would block the open, and a device never end it.
    if (!QFileInfo(fileName).isFile()) return false;
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("MYP\0", 4);
}

} // namespace mGameFolder
