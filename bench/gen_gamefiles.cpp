// Writes full-size synthetic game files for the file benchmarks:
//
//   gen_gamefiles [--scale=F] DIR KIND...   KIND: map statics art anim sound texmaps
//                                                 gumps multis skills animdata light
//                                                 tiledata hues verdata, or all;
//                                                 art-uop gumps-uop sound-uop map-uop
//                                                 for the game's .uop containers
//
// --scale=F (0 < F <= 1, default 1) makes every file F of its full size:
// the map, the indexed kinds and verdata.mul get F of their blocks, records
// and entries, for measuring how an operation grows with the file.
//
// The bytes are random but the layouts and sizes are the game's: the map
// without index, the indexed kinds with one 12-byte record (offset, length,
// extra) per block number 0..MaxBlock and some empty records (-1, -1), their
// blocks laid out in block order as the game's files have them. Every kind
// has its own fixed seed, so a file comes out the same on every run. The
// containers hold today's counts as the converters lay them out: entries in
// id order, 100 to a table block, each block's table before its data.
#include "core/FileTypes.h"
#include "gamefiles/mGameFolder.h"
#include "support/LittleEndian.h"
#include "tests/ContainerEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{

// Appends through a large buffer: one system call per few MB.
class BufferedOutput
{
  public:
    static constexpr size_t kBufferSize = 8 << 20;

    explicit BufferedOutput(const QString& fileName) : m_file(fileName) { m_buffer.reserve(kBufferSize); }
    ~BufferedOutput() { Close(); }

    bool Open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered); }
    QString ErrorString() const { return m_file.errorString(); }

    void Append(const char* bytes, size_t size)
    {
        if (m_buffer.size() + size > kBufferSize) Flush();
        m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    }
    void AppendI32(qint32 value)
    {
        char bytes[4];
        le::PutI32(bytes, value);
        Append(bytes, 4);
    }
    bool Close()
    {
        if (!m_file.isOpen()) return m_ok;
        Flush();
        m_file.close();
        return m_ok;
    }
    bool Ok() const { return m_ok; }

  private:
    void Flush()
    {
        if (m_buffer.empty()) return;
        if (m_file.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size())) m_ok = false;
        m_buffer.clear();
    }

    QFile m_file;
    std::vector<char> m_buffer;
    bool m_ok = true;
};

// mt19937_64 gives the same numbers everywhere; the distributions of the
// standard library may not, so ranges are cut by hand.
class Random
{
  public:
    explicit Random(quint64 seed) : m_engine(seed) {}
    // A number in from..to, both inclusive.
    qint64 Between(qint64 from, qint64 to) { return from + qint64(m_engine() % quint64(to - from + 1)); }
    bool Chance(double probability) { return double(m_engine() >> 11) / double(1ULL << 53) < probability; }
    void Fill(char* bytes, size_t size)
    {
        size_t done = 0;
        for (; done + 8 <= size; done += 8) {
            const quint64 word = m_engine();
            std::memcpy(bytes + done, &word, 8);
        }
        const quint64 word = m_engine();
        std::memcpy(bytes + done, &word, size - done);
    }

  private:
    std::mt19937_64 m_engine;
};

// One indexed kind: how many records, how many of them are empty and how
// large a block is. Sizes are multiples of unit (statics: 7-byte items).
struct IndexedKind {
    const char* kind;
    const char* idxName;
    const char* mulName;
    qint32 records; // MaxBlock + 1
    double emptyShare;
    qint32 smallest; // in units
    qint32 largest;  // in units
    qint32 unit;
};

const IndexedKind kIndexedKinds[] = {
    {"statics", "staidx0.mul", "statics0.mul", 393216, 0.30, 1, 24, 7},
    {"art", "artidx.mul", "art.mul", 65537, 0.10, 200, 2800, 1},
    {"anim", "anim.idx", "anim.mul", 148810, 0.40, 512, 6144, 1},
    {"sound", "soundidx.mul", "sound.mul", 256, 0.10, 8192, 122880, 1},
    {"texmaps", "texidx.mul", "texmaps.mul", 4096, 0.30, 1, 4, 8192},
    {"gumps", "gumpidx.mul", "gumpart.mul", 65536, 0.50, 1024, 8192, 1},
    {"multis", "multi.idx", "multi.mul", 8183, 0.50, 1, 200, 12},
    {"skills", "skills.idx", "skills.mul", 256, 0.75, 10, 60, 1},
    {"animdata", "animdata.idx", "animdata.mul", 2001, 0.05, 548, 548, 1},
    {"light", "lightidx.mul", "light.mul", 100, 0.10, 400, 10000, 1},
};

// One file of fixed-size blocks, no index. Only the map scales: tiledata
// and hues have a layout of their own and are small anyway.
struct FixedKind {
    const char* kind;
    const char* fileName;
    qint64 size;
    qint64 scaledUnit; // 0: always full size
};

const FixedKind kFixedKinds[] = {
    {"map", "map0.mul", 393216LL * 196, 196},
    {"tiledata", "tiledata.mul", 428032LL + 512LL * 1188, 0},
    {"hues", "hues.mul", 375LL * 708, 0},
};

// One kind in the game's container: the ids, how many are absent, how large
// an entry's data is (gumps: and its width and height before it).
struct ContainerKind {
    const char* kind;
    const char* fileName;
    int fileId;
    qint32 ids;
    double emptyShare;
    qint32 smallest;
    qint32 largest;
};

const ContainerKind kContainerKinds[] = {
    {"art-uop", "artLegacyMUL.uop", FileId::Art, 0x14000, 0.10, 200, 2800},
    {"gumps-uop", "gumpartLegacyMUL.uop", FileId::Gumps, 0x10000, 0.50, 1024, 8192},
    {"sound-uop", "soundLegacyMUL.uop", FileId::Sound, 0x1000, 0.10, 8192, 122880},
    // 458,752 blocks in 112 entries of 4096, the last with the extra block
    // the official files carry.
    {"map-uop", "map0LegacyMUL.uop", FileId::Map, 112, 0.0, 4096 * 196, 4096 * 196},
};

// The verdata kinds (FileID, MaxBlock) that generated entries point at.
struct VerdataKind {
    qint32 fileId;
    qint32 maxBlock;
};
const VerdataKind kVerdataKinds[] = {{0, 393215}, {2, 393215}, {4, 65536},  {6, 148809},
                                     {8, 255},    {10, 4095},  {12, 65535}, {14, 8182},
                                     {16, 255},   {30, 1023},  {31, 2000},  {32, 374}};
constexpr qint32 kVerdataEntries = 100000;
constexpr qint64 kVerdataEntrySize = 20;
constexpr double kVerdataEmptyShare = 0.05;

quint64 SeedOf(const char* kind)
{
    quint64 seed = 1469598103934665603ULL; // FNV-1a of the kind's name
    for (const char* c = kind; *c; ++c)
        seed = (seed ^ quint8(*c)) * 1099511628211ULL;
    return seed;
}

QString PathIn(const QString& folder, const char* name)
{
    return QDir(folder).filePath(QString::fromLatin1(name));
}

bool Finish(BufferedOutput& output, const QString& path)
{
    if (!output.Close()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(output.ErrorString()));
        return false;
    }
    std::printf("%-14s %12lld bytes\n", qPrintable(QFileInfo(path).fileName()), QFileInfo(path).size());
    return true;
}

bool OpenOrSay(BufferedOutput& output, const QString& path)
{
    if (output.Open()) return true;
    std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(path), qPrintable(output.ErrorString()));
    return false;
}

// At least one of whatever is scaled.
qint64 Scaled(qint64 count, double scale)
{
    return qMax<qint64>(1, qint64(double(count) * scale));
}

bool WriteFixed(const QString& folder, const FixedKind& kind, double scale)
{
    const QString path = PathIn(folder, kind.fileName);
    BufferedOutput output(path);
    if (!OpenOrSay(output, path)) return false;
    Random random(SeedOf(kind.kind));
    std::vector<char> chunk(1 << 20);
    const qint64 size =
        kind.scaledUnit > 0 ? Scaled(kind.size / kind.scaledUnit, scale) * kind.scaledUnit : kind.size;
    for (qint64 left = size; left > 0; left -= qint64(chunk.size())) {
        const size_t size = size_t(qMin<qint64>(left, qint64(chunk.size())));
        random.Fill(chunk.data(), size);
        output.Append(chunk.data(), size);
    }
    return Finish(output, path);
}

// The index and the MUL in one pass: block n's bytes follow block n - 1's.
bool WriteIndexed(const QString& folder, const IndexedKind& kind, double scale)
{
    const QString idxPath = PathIn(folder, kind.idxName);
    const QString mulPath = PathIn(folder, kind.mulName);
    BufferedOutput idx(idxPath);
    BufferedOutput mul(mulPath);
    if (!OpenOrSay(idx, idxPath) || !OpenOrSay(mul, mulPath)) return false;
    Random random(SeedOf(kind.kind));
    std::vector<char> block;
    qint64 offset = 0;
    const qint64 records = Scaled(kind.records, scale);
    for (qint32 record = 0; record < records; ++record) {
        if (random.Chance(kind.emptyShare)) {
            idx.AppendI32(-1);
            idx.AppendI32(-1);
            idx.AppendI32(-1);
            continue;
        }
        const qint32 length = qint32(random.Between(kind.smallest, kind.largest)) * kind.unit;
        block.resize(size_t(length));
        random.Fill(block.data(), block.size());
        mul.Append(block.data(), block.size());
        idx.AppendI32(qint32(offset));
        idx.AppendI32(length);
        idx.AppendI32(qint32(random.Between(0, 0xFFFF)));
        offset += length;
    }
    return Finish(idx, idxPath) && Finish(mul, mulPath);
}

bool WriteContainer(const QString& folder, const ContainerKind& kind, double scale)
{
    const QString path = PathIn(folder, kind.fileName);
    BufferedOutput output(path);
    if (!OpenOrSay(output, path)) return false;
    Random sizes(SeedOf(kind.kind));
    const qint64 ids = Scaled(kind.ids, scale);
    std::vector<qint32> lengths(size_t(ids), 0);
    quint32 used = 0;
    for (qint64 id = 0; id < ids; ++id) {
        if (sizes.Chance(kind.emptyShare)) continue;
        lengths[size_t(id)] = qint32(sizes.Between(kind.smallest, kind.largest));
        ++used;
    }
    if (kind.fileId == FileId::Map) lengths.back() += 196;
    Random bytes(SeedOf(kind.kind) + 1);
    const auto entryAt = [&](size_t id) {
        ContainerEncoder::Entry entry;
        if (lengths[id] == 0) return entry;
        entry.name = mGameFolder::EntryName(kind.fileId, qint32(id));
        entry.data.resize(lengths[id]);
        bytes.Fill(entry.data.data(), size_t(entry.data.size()));
        if (kind.fileId == FileId::Gumps) {
            le::PutI32(entry.data.data(), qint32(bytes.Between(16, 800)));
            le::PutI32(entry.data.data() + 4, qint32(bytes.Between(16, 600)));
        }
        return entry;
    };
    ContainerEncoder::WriteEntries(
        size_t(ids), used, entryAt, ContainerEncoder::Layout{},
        [&](const QByteArray& piece) { output.Append(piece.constData(), size_t(piece.size())); });
    return Finish(output, path);
}

struct VerdataEntry {
    qint32 fileId;
    qint32 block;
    qint32 position;
    qint32 length;
    qint32 extra;
};

// The count, the table, then every entry's data in table order.
bool WriteVerdata(const QString& folder, double scale)
{
    const QString path = PathIn(folder, "verdata.mul");
    BufferedOutput output(path);
    if (!OpenOrSay(output, path)) return false;
    Random random(SeedOf("verdata"));
    const qint64 count = Scaled(kVerdataEntries, scale);
    std::vector<VerdataEntry> entries(size_t(count), VerdataEntry{});
    qint64 position = 4 + kVerdataEntrySize * count;
    for (VerdataEntry& entry : entries) {
        const VerdataKind& kind = kVerdataKinds[random.Between(0, std::size(kVerdataKinds) - 1)];
        entry.fileId = kind.fileId;
        entry.block = qint32(random.Between(0, kind.maxBlock));
        entry.extra = qint32(random.Between(0, 0xFFFF));
        const bool empty = random.Chance(kVerdataEmptyShare);
        entry.length = empty ? -1 : qint32(random.Between(100, 4000));
        entry.position = empty ? 0 : qint32(position);
        if (!empty) position += entry.length;
    }
    output.AppendI32(qint32(count));
    for (const VerdataEntry& entry : entries)
        for (qint32 field : {entry.fileId, entry.block, entry.position, entry.length, entry.extra})
            output.AppendI32(field);
    std::vector<char> data;
    for (const VerdataEntry& entry : entries) {
        if (entry.length <= 0) continue;
        data.resize(size_t(entry.length));
        random.Fill(data.data(), data.size());
        output.Append(data.data(), data.size());
    }
    return Finish(output, path);
}

std::vector<std::string> AllKinds()
{
    std::vector<std::string> kinds;
    for (const FixedKind& kind : kFixedKinds)
        kinds.push_back(kind.kind);
    for (const IndexedKind& kind : kIndexedKinds)
        kinds.push_back(kind.kind);
    kinds.push_back("verdata");
    for (const ContainerKind& kind : kContainerKinds)
        kinds.push_back(kind.kind);
    return kinds;
}

// False for an unknown kind as well as for a file that could not be written.
bool Generate(const QString& folder, const std::string& name, double scale, bool& known)
{
    known = true;
    for (const FixedKind& kind : kFixedKinds)
        if (name == kind.kind) return WriteFixed(folder, kind, scale);
    for (const IndexedKind& kind : kIndexedKinds)
        if (name == kind.kind) return WriteIndexed(folder, kind, scale);
    if (name == "verdata") return WriteVerdata(folder, scale);
    for (const ContainerKind& kind : kContainerKinds)
        if (name == kind.kind) return WriteContainer(folder, kind, scale);
    known = false;
    return false;
}

int Usage()
{
    std::string kinds;
    for (const std::string& kind : AllKinds())
        kinds += " " + kind;
    std::fprintf(stderr, "usage: gen_gamefiles [--scale=F] DIR KIND... | all\nkinds:%s\n", kinds.c_str());
    return 2;
}

// The F of --scale=F, 1 without it, 0 for anything else than 0 < F <= 1.
double ScaleOption(int& argc, char**& argv)
{
    const std::string prefix = "--scale=";
    if (argc < 2 || std::string(argv[1]).rfind(prefix, 0) != 0) return 1.0;
    const std::string value = std::string(argv[1]).substr(prefix.size());
    --argc;
    ++argv;
    char* end = nullptr;
    const double scale = std::strtod(value.c_str(), &end);
    return !value.empty() && *end == '\0' && scale > 0 && scale <= 1 ? scale : 0.0;
}

} // namespace

int main(int argc, char* argv[])
{
    const double scale = ScaleOption(argc, argv);
    if (scale == 0.0 || argc < 3) return Usage();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create the folder %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> kinds(argv + 2, argv + argc);
    if (kinds.size() == 1 && kinds.front() == "all") kinds = AllKinds();
    for (const std::string& kind : kinds) {
        bool known = false;
        if (Generate(folder, kind, scale, known)) continue;
        if (!known) return Usage();
        return 1;
    }
    return 0;
}
