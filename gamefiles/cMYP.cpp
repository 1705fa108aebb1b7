/*
 * Opens a container, gathers the entries of its chained table blocks and hands out their bytes,
 * unpacked where needed. Both cOpen overloads clear the old state, then Start reads the header and
 * ReadTables walks the chain into m_entries. Find looks an entry up by name hash, and Data takes
 * an entry through m_input, zlib and GumpTransform as its compression asks. Failures while opening
 * go through Refuse, which empties the object and keeps the reason; failures while reading data
 * throw. A pointer from Data or Bytes may lie in the read window, so use it before the next read.
 */
#include "gamefiles/cMYP.h"
#include "gamefiles/GumpTransform.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"

#include <QSet>
#include <zlib.h>

using namespace FileResult;

namespace
{

constexpr quint32 kSignature = 0xFD23EC43;

quint64 GetU64(const char* p)
{
    return qFromLittleEndian<quint64>(p);
}

// bits must be 1 to 31, as a shift by 32 is undefined; the callers here use 4 to 25.
quint32 Rotate(quint32 value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// The mixing round of the public lookup3 hash. Later steps use the words just changed, so another
// order or rotation count gives other hashes for names above 12 bytes.
void Mix(quint32& a, quint32& b, quint32& c)
{
    a -= c, a ^= Rotate(c, 4), c += b;
    b -= a, b ^= Rotate(a, 6), a += c;
    c -= b, c ^= Rotate(b, 8), b += a;
    a -= c, a ^= Rotate(c, 16), c += b;
    b -= a, b ^= Rotate(a, 19), a += c;
    c -= b, c ^= Rotate(b, 4), b += a;
}

// The closing step of lookup3, run once on the last 1 to 12 bytes. It changes b and then c last,
// and these two form the result.
void Final(quint32& a, quint32& b, quint32& c)
{
    c ^= b, c -= Rotate(b, 14);
    a ^= c, a -= Rotate(c, 11);
    b ^= a, b -= Rotate(a, 25);
    c ^= b, c -= Rotate(b, 16);
    a ^= c, a -= Rotate(c, 4);
    b ^= a, b -= Rotate(a, 14);
    c ^= b, c -= Rotate(b, 24);
}

// Up to 4 bytes of a twelve-byte group as one little-endian word.
quint32 Word(const quint8* bytes, qsizetype available)
{
    // Goes from the highest byte down, so bytes 61 62 (hex) with 2 available give 0x6261. NameHash
    // may pass 0 or a negative number; the loop then does not run and the word is 0.
    quint32 word = 0;
    for (qsizetype i = qMin<qsizetype>(available, 4) - 1; i >= 0; --i)
        word = (word << 8) | bytes[i];
    return word;
}

QString Hex(qint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

} // namespace

quint64 cMYP::NameHash(QByteArrayView name)
{
    const auto* key = reinterpret_cast<const quint8*>(name.data());
    qsizetype length = name.size();
    // The full length enters the start value before the loop shortens it. An empty name skips
    // Final and returns this value in both halves.
    quint32 a = 0xDEADBEEF + quint32(length), b = a, c = a;
    // Above 12, not from 12, because the last full group belongs to Final. A name of 30 bytes is
    // mixed twice and leaves 6: a takes 4, b takes 2, c none.
    for (; length > 12; length -= 12, key += 12) {
        a += Word(key, 4), b += Word(key + 4, 4), c += Word(key + 8, 4);
        Mix(a, b, c);
    }
    if (length > 0) {
        a += Word(key, length);
        b += Word(key + 4, length - 4);
        c += Word(key + 8, length - 8);
        Final(a, b, c);
    }
    return (quint64(b) << 32) | c;
}

qint32 cMYP::cOpen(const QString& fileName, Tables tables)
{
    // QFile takes a new name only while closed, so Reset comes first; a container still open is
    // dropped without an error.
    Reset();
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Refuse(CannotOpen, QStringLiteral("cannot open %1: %2").arg(fileName, m_file.errorString()));
    return Start(&m_file, tables);
}

qint32 cMYP::cOpen(QIODevice* device, Tables tables)
{
    Reset();
    const QString unreadable = UnreadableReason(device);
    if (!unreadable.isEmpty())
        return Refuse(CannotOpen, QStringLiteral("cannot read the container: %1").arg(unreadable));
    return Start(device, tables);
}

qint32 cMYP::cClose()
{
    Reset();
    return Success;
}

void cMYP::Reset()
{
    // m_input lets go of the device before m_file is closed under it. Pointers that Find gave out
    // end with m_entries here.
    m_input.Close();
    m_file.close();
    m_header = Header();
    m_entries.clear();
    m_byHash.clear();
    m_tableBlocks = 0;
    m_error.clear();
}

qint32 cMYP::Refuse(qint32 code, const QString& reason)
{
    // reason may refer to text that Reset clears, such as m_error, so it is copied first.
    const QString kept = reason;
    Reset();
    m_error = kept;
    return code;
}

qint32 cMYP::Start(QIODevice* device, Tables tables)
{
    m_input.Open(device);
    const QString name = DeviceName(*device);
    char head[kHeaderSize];
    // The header and the table blocks are read exactly, each on its own:
    // the blocks lie their entries' data apart, so a read-ahead window
    // filled at one would serve none of the next.
    m_input.JumpTo(0);
    if (m_input.Size() < kHeaderSize || !m_input.ReadAt(0, head, kHeaderSize))
        return Refuse(CannotOpen, QStringLiteral("%1 is too short for a container header (%2 bytes)")
                                      .arg(name)
                                      .arg(m_input.Size()));
    if (le::GetU32(head) != kMagic)
        return Refuse(CannotOpen,
                      QStringLiteral("%1 does not begin with the container's magic \"MYP\"").arg(name));
    m_header.version = le::GetU32(head + 4);
    m_header.signature = le::GetU32(head + 8);
    const quint64 first = GetU64(head + 12);
    m_header.capacity = le::GetU32(head + 20);
    m_header.declaredEntries = le::GetU32(head + 24);
    // Compared unsigned, before the cast, because 2^63 or more would turn negative as qint64. An
    // offset of 0 passes: ReadTables then finds no block and the container opens without entries.
    if (first > quint64(m_input.Size()))
        return Refuse(CannotOpen,
                      QStringLiteral("%1: its first table block at %2 lies past the end of the file")
                          .arg(name, Hex(qint64(qMin<quint64>(first, INT64_MAX)))));
    m_header.firstTable = qint64(first);
    // ReadTables has already gone through Refuse, so m_error is set and the state is empty.
    if (!ReadTables(tables)) return CannotOpen;
    return Success;
}

// The whole chain: no block twice, none outside the file, and no more
// entries than the file could hold, so that neither a loop nor a lying
// count makes the table larger than the file.
bool cMYP::ReadTables(Tables tables)
{
    QSet<qint64> visited;
    const qint64 mostEntries = (m_input.Size() - kHeaderSize) / kEntrySize;
    // The declared count only sizes this reservation, limited by what the file has room for; the
    // real number comes from the slots.
    m_entries.reserve(size_t(qMin<qint64>(m_header.declaredEntries, mostEntries)));
    for (qint64 offset = m_header.firstTable; offset != 0 && (tables == Tables::All || m_tableBlocks == 0);) {
        if (visited.contains(offset)) {
            Refuse(CannotOpen, QStringLiteral("%1: the chain of table blocks comes back to the block at %2")
                                   .arg(DeviceName(*m_input.Device()), Hex(offset)));
            return false;
        }
        visited.insert(offset);
        qint64 next = 0;
        if (!ReadTable(offset, next)) return false;
        if (qint64(m_entries.size()) > mostEntries) {
            Refuse(CannotOpen, QStringLiteral("%1: its tables name more entries than the file could hold")
                                   .arg(DeviceName(*m_input.Device())));
            return false;
        }
        ++m_tableBlocks;
        offset = next;
    }
    return true;
}

// The block's head and slots in one read: a table read in two would make the
// second look like a read in order and fill the whole read-ahead window.
bool cMYP::ReadTable(qint64 offset, qint64& next)
{
    const auto where = [&] {
        return QStringLiteral("%1: the table block at %2").arg(DeviceName(*m_input.Device()), Hex(offset));
    };
    const qint64 remaining = m_input.Size() - offset;
    if (offset < kHeaderSize || remaining < kTableHeadSize) {
        Refuse(CannotOpen, QStringLiteral("%1 lies outside the file").arg(where()));
        return false;
    }
    // The used count is unknown before this read, so it takes as many slots as the capacity
    // allows, up to kSlotsReadAtOnce and the end of the file.
    const qint64 firstRead =
        qMin(remaining, kTableHeadSize + qMin<qint64>(m_header.capacity, kSlotsReadAtOnce) * kEntrySize);
    m_input.JumpTo(offset);
    const char* block = m_input.View(offset, firstRead, m_tableBytes);
    if (!block) {
        Refuse(CannotOpen, QStringLiteral("%1 cannot be read: %2").arg(where(), m_input.ErrorString()));
        return false;
    }
    // Both head fields are taken now, because the second View below may refill the memory block
    // points into.
    const quint32 used = le::GetU32(block);
    const quint64 following = GetU64(block + 4);
    if (used > m_header.capacity) {
        Refuse(CannotOpen,
               QStringLiteral("%1 uses %2 slots of %3").arg(where()).arg(used).arg(m_header.capacity));
        return false;
    }
    if (following > quint64(m_input.Size())) {
        Refuse(CannotOpen, QStringLiteral("%1 points to a next block past the end of the file").arg(where()));
        return false;
    }
    next = qint64(following);
    const qint64 tableBytes = qint64(used) * kEntrySize;
    // Either the used slots came with the first read, or they need a second, longer one, or the
    // file ends before them, which gives null.
    const char* table = tableBytes <= firstRead - kTableHeadSize ? block + kTableHeadSize
                        : m_input.Holds(offset + kTableHeadSize, tableBytes)
                            ? m_input.View(offset + kTableHeadSize, tableBytes, m_tableBytes)
                            : nullptr;
    if (!table) {
        Refuse(CannotOpen, QStringLiteral("%1 is cut short by the end of the file").arg(where()));
        return false;
    }
    for (quint32 slot = 0; slot < used; ++slot) {
        const char* bytes = table + slot * kEntrySize;
        const quint64 at = GetU64(bytes);
        // An offset of 0 marks an empty slot. It may stand between filled ones, so an index in
        // m_entries is no slot number.
        if (at == 0) continue;
        Entry entry;
        entry.offset = qint64(qMin<quint64>(at, INT64_MAX));
        entry.headerLength = le::GetU32(bytes + 8);
        entry.storedSize = le::GetU32(bytes + 12);
        entry.decompressedSize = le::GetU32(bytes + 16);
        entry.nameHash = GetU64(bytes + 20);
        entry.dataHash = le::GetU32(bytes + 28);
        entry.compression = le::GetU16(bytes + 32);
        // The full 64-bit value is tested first, so an offset past the file is refused before
        // DataOffset and Holds work with it, and a kept entry is never one that was capped at
        // INT64_MAX.
        if (at > quint64(m_input.Size()) || !m_input.Holds(entry.DataOffset(), entry.StoredExtent())) {
            Refuse(
                CannotOpen,
                QStringLiteral("%1: slot %2 has its data past the end of the file").arg(where()).arg(slot));
            return false;
        }
        m_entries.push_back(entry);
    }
    return true;
}

// Builds m_byHash on the first call that finds entries, so although const it writes a member. Of
// several entries with the same hash the first in chain order wins.
const cMYP::Entry* cMYP::Find(quint64 nameHash) const
{
    if (m_byHash.isEmpty() && !m_entries.empty()) {
        m_byHash.reserve(qsizetype(m_entries.size()));
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (!m_byHash.contains(m_entries[i].nameHash)) m_byHash.insert(m_entries[i].nameHash, qint32(i));
    }
    const auto found = m_byHash.constFind(nameHash);
    return found == m_byHash.constEnd() ? nullptr : &m_entries[size_t(*found)];
}

const char* cMYP::Data(const Entry& entry, qint64& size, QByteArray& buffer)
{
    if (!m_input.IsOpen()) Fail(QStringLiteral("the container is not open"));
    if (entry.compression != Plain && entry.compression != Zlib && entry.compression != ZlibTransformed)
        ReadFailed(entry,
                   QStringLiteral("uses compression %1, which no client reads").arg(entry.compression));
    // Tested before the read because Inflate makes room for the whole claim at once; the limit
    // holds for plain entries too.
    if (entry.decompressedSize > m_largestEntry)
        ReadFailed(entry, QStringLiteral("claims %1 bytes, more than the %2 an entry may have")
                              .arg(entry.decompressedSize)
                              .arg(m_largestEntry));
    // A plain entry is the result itself and may spill into the caller's buffer. A packed one
    // spills into m_stored, since Inflate reads it while writing to buffer or m_inflated.
    const qint64 extent = entry.StoredExtent();
    const char* stored =
        m_input.View(entry.DataOffset(), extent, entry.compression == Plain ? buffer : m_stored);
    if (!stored) ReadFailed(entry, QStringLiteral("cannot be read: %1").arg(m_input.ErrorString()));
    if (entry.compression == Plain) {
        size = extent;
        return stored;
    }
    if (entry.compression == Zlib) {
        Inflate(entry, stored, buffer);
        size = buffer.size();
        return buffer.constData();
    }
    Inflate(entry, stored, m_inflated);
    QString why;
    // Undo gives fewer bytes than the entry claims: 5000 inflated bytes lose the skipped 4 and
    // 1024 of counts, leaving at most 3972. The size is therefore taken from buffer.
    if (!GumpTransform::Undo(m_inflated, buffer, why))
        ReadFailed(entry, QStringLiteral("cannot be transformed back: %1").arg(why));
    size = buffer.size();
    return buffer.constData();
}

// Gives the container's raw bytes at an absolute position, without decompression, and throws
// rather than return null.
const char* cMYP::Bytes(qint64 position, qint64 size, QByteArray& spill)
{
    if (!m_input.IsOpen()) Fail(QStringLiteral("the container is not open"));
    const char* bytes = m_input.View(position, size, spill);
    if (!bytes)
        Fail(QStringLiteral("%1: the %2 bytes at %3 cannot be read: %4")
                 .arg(DeviceName(*m_input.Device()))
                 .arg(size)
                 .arg(Hex(position), m_input.ErrorString()));
    return bytes;
}

// Exactly the claimed size, from exactly the stored bytes: a stream that
// ends early, runs on past the claim or needs more input lies about a size.
void cMYP::Inflate(const Entry& entry, const char* stored, QByteArray& out)
{
    out.resize(entry.decompressedSize);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        ReadFailed(entry, QStringLiteral("cannot be decompressed: zlib did not start"));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored));
    stream.avail_in = entry.storedSize;
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = entry.decompressedSize;
    int result = inflate(&stream, Z_FINISH);
    // With a claim of 100, out can be full before zlib has read the stream's end. The probe then
    // meets that end with total_out still 100, while a longer stream puts a byte into probe and
    // makes it 101.
    if (result != Z_STREAM_END && result != Z_DATA_ERROR && stream.avail_out == 0) {
        // Full: one byte more tells whether the stream goes on.
        char probe = 0;
        stream.next_out = reinterpret_cast<Bytef*>(&probe);
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
    }
    // Count and message are copied while the stream stands. inflateEnd must run before the checks
    // below, because ReadFailed throws and zlib's memory would stay allocated.
    const qint64 produced = qint64(stream.total_out);
    const QString message = stream.msg ? QString::fromLatin1(stream.msg) : QString();
    inflateEnd(&stream);
    // Goes before the Z_STREAM_END tests, since a stream may end right after the probe byte and
    // still be too long.
    if (produced > qint64(entry.decompressedSize))
        ReadFailed(
            entry,
            QStringLiteral("decompresses to more than the %1 bytes it claims").arg(entry.decompressedSize));
    if (result == Z_STREAM_END && produced == qint64(entry.decompressedSize)) return;
    if (result == Z_STREAM_END)
        ReadFailed(entry, QStringLiteral("decompresses to %1 bytes where it claims %2")
                              .arg(produced)
                              .arg(entry.decompressedSize));
    // There was still room for output, in out or in probe, so either code means that the input ran
    // out.
    if (result == Z_OK || result == Z_BUF_ERROR)
        ReadFailed(entry,
                   QStringLiteral("ends inside its zlib stream (%1 stored bytes)").arg(entry.storedSize));
    ReadFailed(entry, QStringLiteral("is no zlib stream%1")
                          .arg(message.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(message)));
}

// why carries on the sentence after the entry's offset, so callers begin it with a verb. The
// device must still be open, as its name is part of the text.
void cMYP::ReadFailed(const Entry& entry, const QString& why) const
{
    Fail(QStringLiteral("%1: the entry at %2 %3").arg(DeviceName(*m_input.Device()), Hex(entry.offset), why));
}
