#include "gamefiles/mGameVerify.h"
#include "core/FileTypes.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/mFileNames.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mHues.h"
#include "gamefiles/mMuls.h"
#include "support/LittleEndian.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mGameVerify
{

namespace
{

constexpr int kPlacesShown = 5;
// Maps, statics and animation files a folder may have: 0 .. 5.
constexpr int kNumbers = 6;
// animdata.mul: groups of a 4-byte header and 8 entries of 68 bytes.
constexpr qint64 kAnimdataGroupSize = 4 + 8 * 68;

QString Hex(qint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

// One finding of one file: how often, and the first few places.
class Tally
{
  public:
    void Add(const QString& place)
    {
        if (m_places.size() < kPlacesShown) m_places << place;
        ++m_count;
    }
    void AddLine(QStringList& lines, const QString& file, const QString& what) const
    {
        if (m_count == 0) return;
        const QString more = m_count > m_places.size() ? QStringLiteral(", ...") : QString();
        lines << QStringLiteral("%1: %2: %3 (%4%5)")
                     .arg(file, what)
                     .arg(m_count)
                     .arg(m_places.join(QStringLiteral(", ")), more);
    }

  private:
    qint64 m_count = 0;
    QStringList m_places;
};

QString NameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// 12 bytes, as the index's record: a full-size art index makes 1.5 MB of
// these twice over, and their pages are a good part of the check's time.
struct Block {
    qint32 offset;
    qint32 length;
    qint32 number;

    qint64 End() const { return qint64(offset) + length; }
    bool SameBytes(const Block& other) const { return offset == other.offset && length == other.length; }
};

// A few blocks that jumped ahead of the others (an apply's, appended behind
// the MUL's end) are set aside so that the blocks after them stay in order.
constexpr int kMostSetAside = 16;

bool FollowsOn(const std::vector<Block>& inOrder, size_t count, const Block& block)
{
    return count == 0 || block.offset >= inOrder[count - 1].End() || block.SameBytes(inOrder[count - 1]);
}

// The blocks, in block order, whose bytes overlap another's without being
// the same bytes (a shared block). A game file's blocks lie mostly in block
// order, and an apply's lie behind them: the blocks that follow each other
// without overlapping are taken in one pass, and only the few others are
// sorted and looked up among them. The blocks in order stay at the front of
// blocks, whose place they take (they are never more than the blocks read).
std::vector<qint32> OverlappingBlocks(std::vector<Block> blocks)
{
    std::vector<Block> others;
    size_t inOrder = 0;
    for (size_t next = 0; next < blocks.size(); ++next) {
        const Block block = blocks[next];
        if (FollowsOn(blocks, inOrder, block)) {
            blocks[inOrder++] = block;
            continue;
        }
        size_t keep = inOrder;
        while (keep > 0 && inOrder - keep < kMostSetAside && blocks[keep - 1].offset > block.offset)
            --keep;
        if (keep < inOrder && FollowsOn(blocks, keep, block)) {
            others.insert(others.end(), blocks.begin() + qint64(keep), blocks.begin() + qint64(inOrder));
            inOrder = keep;
            blocks[inOrder++] = block;
        } else {
            others.push_back(block);
        }
    }
    blocks.resize(inOrder);
    const auto byOffset = [](const Block& a, const Block& b) {
        return a.offset < b.offset || (a.offset == b.offset && a.length < b.length);
    };
    std::sort(others.begin(), others.end(), byOffset);
    std::vector<qint32> overlapping;
    qint64 reach = 0;
    for (size_t i = 0; i < others.size(); ++i) {
        const Block& block = others[i];
        const bool shared = i > 0 && block.SameBytes(others[i - 1]);
        // The blocks in order that begin before this one ends lie from the
        // one before its start on.
        auto near = std::upper_bound(blocks.begin(), blocks.end(), block, byOffset);
        if (near != blocks.begin()) --near;
        bool overlaps = !shared && block.offset < reach;
        for (; !overlaps && near != blocks.end() && near->offset < block.End(); ++near)
            overlaps = near->End() > block.offset && !near->SameBytes(block);
        if (overlaps) overlapping.push_back(block.number);
        reach = qMax(reach, block.End());
    }
    std::sort(overlapping.begin(), overlapping.end());
    return overlapping;
}

void CheckIndexed(const QString& mulName, const QString& indexName, QStringList& lines)
{
    QFile index(indexName);
    if (!index.open(QIODevice::ReadOnly)) {
        lines << QStringLiteral("%1: cannot be read (%2)").arg(NameOf(indexName), index.errorString());
        return;
    }
    const QByteArray records = index.readAll();
    const qint64 mulSize = QFileInfo(mulName).size();
    if (records.size() % cMUL::kIndexRecordSize != 0)
        lines << QStringLiteral("%1: ends inside a record (%2 bytes past the last whole one)")
                     .arg(NameOf(indexName))
                     .arg(records.size() % cMUL::kIndexRecordSize);
    std::vector<Block> blocks;
    blocks.reserve(size_t(records.size() / cMUL::kIndexRecordSize));
    Tally pastEnd, overlaps;
    for (qint64 at = 0; at + cMUL::kIndexRecordSize <= records.size(); at += cMUL::kIndexRecordSize) {
        const qint32 offset = le::GetI32(records.constData() + at);
        const qint32 length = le::GetI32(records.constData() + at + 4);
        const qint32 number = qint32(at / cMUL::kIndexRecordSize);
        if (offset == -1 || length <= 0) continue;
        if (offset < 0 || qint64(offset) + length > mulSize)
            pastEnd.Add(Hex(number));
        else
            blocks.push_back({offset, length, number});
    }
    for (const qint32 number : OverlappingBlocks(std::move(blocks)))
        overlaps.Add(Hex(number));
    pastEnd.AddLine(lines, NameOf(indexName),
                    QStringLiteral("records past the end of %1").arg(NameOf(mulName)));
    overlaps.AddLine(lines, NameOf(indexName), QStringLiteral("records whose blocks overlap others'"));
}

// The compression flags the clients read for the kind.
bool Readable(int fileId, quint16 compression)
{
    switch (fileId) {
    case FileId::Gumps:
        return compression == cMYP::Plain || compression == cMYP::ZlibTransformed;
    case FileId::Multis:
        return compression == cMYP::Zlib;
    default:
        return compression == cMYP::Plain;
    }
}

// The ids a container of the kind may name.
qint64 IdCount(int fileId, qint64 entries)
{
    if (fileId == FileId::Map)
        return FileTypes[size_t(fileId)].MaxBlock / mGameFolder::kMapBlocksPerEntry + 1;
    return qMax<qint64>(FileTypes[size_t(fileId)].MaxBlock + 1, entries + 0x4000);
}

// Which block each entry holds: known where the writer said so for the
// name hash the entry has, else by hashing the kind's names. The ids a
// container of the kind may name end at count; a writer's block past them
// is looked for as any other.
std::vector<qint32> IdsOf(int fileId, int number, const std::vector<cMYP::Entry>& entries, qint32 count,
                          const KnownEntries* known)
{
    std::vector<qint32> ids(entries.size(), -1);
    std::vector<quint64> unknownHashes;
    std::vector<size_t> unknown;
    const bool fits = known && known->hashes.size() == entries.size() && known->ids.size() == entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (fits && known->hashes[i] == entries[i].nameHash && known->ids[i] < count) {
            ids[i] = known->ids[i];
            continue;
        }
        unknownHashes.push_back(entries[i].nameHash);
        unknown.push_back(i);
    }
    if (unknown.empty()) return ids;
    const std::vector<qint32> found = mGameFolder::IdsOfEntries(fileId, unknownHashes, count, number);
    for (size_t k = 0; k < unknown.size(); ++k)
        ids[unknown[k]] = found[k];
    return ids;
}

void CheckContainer(int fileId, int number, const QString& fileName, const KnownEntries* known,
                    QStringList& lines)
{
    const QString name = NameOf(fileName);
    cMYP container;
    if (container.cOpen(fileName) != FileResult::Success) {
        lines << QStringLiteral("%1: cannot be read as the clients read it (%2)")
                     .arg(name, container.ErrorString());
        return;
    }
    const std::vector<cMYP::Entry>& entries = container.Entries();
    if (container.FileHeader().declaredEntries != entries.size())
        lines << QStringLiteral("%1: its header counts %2 entries, its tables hold %3")
                     .arg(name)
                     .arg(container.FileHeader().declaredEntries)
                     .arg(entries.size());
    const qint32 count = qint32(IdCount(fileId, qint64(entries.size())));
    const std::vector<qint32> ids = IdsOf(fileId, number, entries, count, known);
    const quint64 housing = cMYP::NameHash(mGameFolder::HousingEntryName());
    Tally foreign, twice, unreadable;
    // Where an entry is named in a finding: its block, or its place in the tables.
    const auto place = [&](size_t i) {
        return ids[i] >= 0 ? Hex(ids[i]) : QStringLiteral("entry %1").arg(i);
    };
    // A block's name has one hash: its first entry is found by the block.
    // Only an entry of no block (a name of another kind, or a name an
    // earlier entry has) needs every name's first entry by hash.
    std::vector<qint32> firstOfBlock(size_t(count), -1);
    std::unordered_map<quint64, size_t> firstOfName;
    for (size_t i = 0; i < entries.size(); ++i) {
        const cMYP::Entry& entry = entries[i];
        if (ids[i] >= 0) {
            qint32& first = firstOfBlock[size_t(ids[i])];
            if (first >= 0)
                twice.Add(place(size_t(first)));
            else
                first = qint32(i);
        } else {
            if (firstOfName.empty())
                for (size_t k = entries.size(); k-- > 0;)
                    firstOfName[entries[k].nameHash] = k;
            const size_t first = firstOfName[entry.nameHash];
            if (first < i)
                twice.Add(place(first));
            else if (fileId != FileId::Multis || entry.nameHash != housing)
                foreign.Add(QStringLiteral("%1").arg(entry.nameHash, 16, 16, QLatin1Char('0')));
        }
        if (!Readable(fileId, entry.compression))
            unreadable.Add(QStringLiteral("%1 flag %2").arg(place(i)).arg(entry.compression));
    }
    const QString kind = FileTypes[size_t(fileId)].Name;
    foreign.AddLine(lines, name, QStringLiteral("entries whose names are no %1 block's").arg(kind));
    twice.AddLine(lines, name, QStringLiteral("entries of a name an earlier entry has"));
    unreadable.AddLine(
        lines, name, QStringLiteral("entries compressed in a way the clients do not read for %1").arg(kind));
    container.cClose();
}

void CheckFixed(int fileId, const QString& fileName, QStringList& lines)
{
    const qint64 size = QFileInfo(fileName).size();
    if (fileId == FileId::Tiledata) {
        if (!mMuls::FitsOlderTiledataLayout(size) && !mMuls::FitsNewerTiledataLayout(size))
            lines << QStringLiteral("%1: its size (%2 bytes) fits neither tiledata layout")
                         .arg(NameOf(fileName))
                         .arg(size);
        return;
    }
    const qint64 blockSize = fileId == FileId::Hues       ? mHues::kGroupSize
                             : fileId == FileId::Animdata ? kAnimdataGroupSize
                                                          : FileTypes[size_t(fileId)].BlockSize;
    if (blockSize > 0 && size % blockSize != 0)
        lines << QStringLiteral("%1: ends inside a block (%2 bytes past the last whole block of %3)")
                     .arg(NameOf(fileName))
                     .arg(size % blockSize)
                     .arg(blockSize);
}

int NumbersOf(int fileId)
{
    return fileId == FileId::Map || fileId == FileId::Statics || fileId == FileId::Anim ? kNumbers : 1;
}

mGameFolder::KindFile FileToCheck(int fileId, const QString& folder, int number)
{
    mGameFolder::KindFile file = mGameFolder::FileOfKind(fileId, folder, number);
    if (file.form == mGameFolder::Form::Missing && fileId == FileId::Animdata) {
        const QString animdata = QDir(folder).filePath(QStringLiteral("animdata.mul"));
        if (QFileInfo(animdata).isFile()) file = {mGameFolder::Form::FixedMul, animdata, QString()};
    }
    return file;
}

// A kind's MUL without its index, or an index without its MUL: the clients
// find the kind but cannot read its blocks.
void CheckHalfAPair(int fileId, const QString& folder, int number, QStringList& lines)
{
    const mFileNames::KindFiles files = mFileNames::FilesInFolder(fileId, folder, number);
    if (FileTypes[size_t(fileId)].BlockSize > 0 || files.data.isEmpty() == files.index.isEmpty()) return;
    const QString& present = files.data.isEmpty() ? files.index : files.data;
    lines << QStringLiteral("%1: its %2 is missing, so the clients cannot read its blocks")
                 .arg(NameOf(present),
                      files.data.isEmpty() ? QStringLiteral("MUL") : QStringLiteral("index file"));
}

const KnownEntries* KnownFor(const QString& fileName, const std::vector<KnownEntries>& known)
{
    for (const KnownEntries& entries : known)
        if (entries.file == NameOf(fileName)) return &entries;
    return nullptr;
}

Findings Verify(const QString& folder, const QList<int>& fileIds, bool everyNumber,
                const std::vector<KnownEntries>& known = {})
{
    Findings findings;
    if (!QFileInfo(folder).isDir()) {
        findings.reason = QStringLiteral("no such folder");
        return findings;
    }
    findings.readable = true;
    for (const int fileId : fileIds) {
        for (int number = 0; number < (everyNumber ? NumbersOf(fileId) : 1); ++number) {
            const mGameFolder::KindFile file = FileToCheck(fileId, folder, number);
            if (file.form == mGameFolder::Form::Missing) {
                CheckHalfAPair(fileId, folder, number, findings.lines);
                continue;
            }
            findings.checked << NameOf(file.data);
            switch (file.form) {
            case mGameFolder::Form::Container:
                CheckContainer(fileId, number, file.data, number == 0 ? KnownFor(file.data, known) : nullptr,
                               findings.lines);
                break;
            case mGameFolder::Form::IndexedMul:
                findings.checked << NameOf(file.index);
                CheckIndexed(file.data, file.index, findings.lines);
                break;
            case mGameFolder::Form::FixedMul:
                CheckFixed(fileId, file.data, findings.lines);
                break;
            case mGameFolder::Form::Missing:
                break;
            }
        }
    }
    return findings;
}

} // namespace

Findings VerifyFolder(const QString& folder)
{
    QList<int> kinds;
    for (int fileId = 0; fileId < kFileIdCount; ++fileId)
        if (!FileTypes[size_t(fileId)].Name.isEmpty()) kinds << fileId;
    return Verify(folder, kinds, true);
}

Findings VerifyKinds(const QString& folder, const QList<int>& fileIds, const std::vector<KnownEntries>& known)
{
    return Verify(folder, fileIds, false, known);
}

} // namespace mGameVerify
