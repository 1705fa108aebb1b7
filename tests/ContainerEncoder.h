#pragma once
// An encoder of the game's .uop containers, written from the format's
// description: the tests, the fuzz seeds and the benchmarks make their
// containers here. Entries go into table blocks of `capacity` slots in the
// order given, each block's table followed by its entries' data; an entry
// without a name is an empty slot.

#include "gamefiles/GumpTransform.h"
#include "gamefiles/cMYP.h"
#include "support/LittleEndian.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <numeric>
#include <vector>
#include <zlib.h>

namespace ContainerEncoder
{

struct Entry {
    QByteArray name; // empty: an empty slot
    QByteArray data; // as the readers get it back
    quint16 compression = cMYP::Plain;
    quint32 headerLength = 0;
};

struct Layout {
    quint32 version = 5;
    quint32 capacity = 100;
    qint64 firstTable = 0x200;
};

inline void AppendU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

inline void PutU64(char* at, quint64 value)
{
    qToLittleEndian(value, at);
}

inline void PutU32(char* at, quint32 value)
{
    qToLittleEndian(value, at);
}

inline QByteArray Zlib(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), 6);
    out.resize(qsizetype(size));
    return out;
}

// The symbol ranking of GumpTransform: counts, then per byte value (the most
// frequent first) its place in the starting queue and, after each of its
// occurrences but the last, how many other values come out before it again.
inline QByteArray RankSymbols(const QByteArray& plain)
{
    const qsizetype n = plain.size();
    std::array<qint32, 256> counts{};
    for (char c : plain)
        ++counts[quint8(c)];
    std::vector<qsizetype> nextTime(static_cast<size_t>(n));
    std::array<qsizetype, 256> upcoming;
    upcoming.fill(n);
    for (qsizetype i = n - 1; i >= 0; --i) {
        nextTime[size_t(i)] = upcoming[quint8(plain[i])];
        upcoming[quint8(plain[i])] = i;
    }
    std::vector<quint8> queue;
    for (int value = 0; value < 256; ++value)
        if (counts[size_t(value)] > 0) queue.push_back(quint8(value));
    std::sort(queue.begin(), queue.end(), [&](quint8 a, quint8 b) { return upcoming[a] < upcoming[b]; });
    std::array<QByteArray, 256> segments;
    for (size_t place = 0; place < queue.size(); ++place)
        segments[queue[place]].append(char(place));
    for (qsizetype t = 0; t < n; ++t) {
        const quint8 value = queue.front();
        queue.erase(queue.begin());
        const qsizetype next = nextTime[size_t(t)];
        if (next == n) continue;
        upcoming[value] = next;
        const auto at =
            std::find_if(queue.begin(), queue.end(), [&](quint8 q) { return upcoming[q] > next; });
        segments[value].append(char(at - queue.begin()));
        queue.insert(at, value);
    }
    QByteArray out;
    for (qint32 count : counts)
        le::AppendI32(out, count);
    std::array<quint8, 256> byFrequency;
    std::iota(byFrequency.begin(), byFrequency.end(), 0);
    std::stable_sort(byFrequency.begin(), byFrequency.end(),
                     [&](quint8 a, quint8 b) { return counts[a] > counts[b]; });
    for (quint8 value : byFrequency)
        out += segments[value];
    return out;
}

// The whole transform: a skipped head, the move-to-front indexes of the
// ranked symbols and one last byte that is no symbol.
inline QByteArray GumpTransformed(const QByteArray& plain)
{
    const QByteArray ranked = RankSymbols(plain);
    QByteArray out;
    AppendU32(out, quint32(ranked.size()));
    std::array<quint8, 256> order;
    std::iota(order.begin(), order.end(), 0);
    for (char c : ranked) {
        const auto at = std::find(order.begin(), order.end(), quint8(c));
        out.append(char(at - order.begin()));
        std::move_backward(order.begin(), at, at + 1);
        order[0] = quint8(c);
    }
    out.append('\0');
    return out;
}

// The bytes an entry stores and the size the table claims they decompress to.
inline QByteArray Stored(const Entry& entry, quint32& decompressedSize)
{
    switch (entry.compression) {
    case cMYP::Zlib:
        decompressedSize = quint32(entry.data.size());
        return Zlib(entry.data);
    case cMYP::ZlibTransformed: {
        const QByteArray transformed = GumpTransformed(entry.data);
        decompressedSize = quint32(transformed.size());
        return Zlib(transformed);
    }
    default:
        decompressedSize = quint32(entry.data.size());
        return entry.data;
    }
}

// Calls write(bytes) piece by piece for count entries, entry i made by
// entryAt(i) once and in order, used of them with a name: a container of
// hundreds of megabytes needs no more memory than one table block's data.
template <class EntryAt, class Write>
void WriteEntries(size_t count, quint32 used, EntryAt entryAt, const Layout& layout, Write write)
{
    const qint64 tableSize = cMYP::kTableHeadSize + qint64(layout.capacity) * cMYP::kEntrySize;
    QByteArray head(qsizetype(layout.firstTable), '\0');
    PutU32(head.data(), cMYP::kMagic);
    PutU32(head.data() + 4, layout.version);
    PutU32(head.data() + 8, 0xFD23EC43);
    PutU64(head.data() + 12, count == 0 ? 0 : quint64(layout.firstTable));
    PutU32(head.data() + 20, layout.capacity);
    PutU32(head.data() + 24, used);
    write(head);
    qint64 position = layout.firstTable;
    for (size_t first = 0; first < count; first += layout.capacity) {
        const size_t last = qMin(count, first + layout.capacity);
        QByteArray table(qsizetype(tableSize), '\0');
        QByteArray data;
        const qint64 dataStart = position + tableSize;
        for (size_t i = first; i < last; ++i) {
            const Entry entry = entryAt(i);
            if (entry.name.isEmpty()) continue;
            quint32 decompressedSize = 0;
            const QByteArray stored = Stored(entry, decompressedSize);
            char* slot = table.data() + cMYP::kTableHeadSize + qint64(i - first) * cMYP::kEntrySize;
            PutU64(slot, quint64(dataStart + data.size()));
            PutU32(slot + 8, entry.headerLength);
            PutU32(slot + 12, quint32(stored.size()));
            PutU32(slot + 16, decompressedSize);
            PutU64(slot + 20, cMYP::NameHash(entry.name));
            PutU32(slot + 28, quint32(adler32(1, reinterpret_cast<const Bytef*>(stored.constData()),
                                              uInt(stored.size()))));
            qToLittleEndian(entry.compression, slot + 32);
            data += QByteArray(qsizetype(entry.headerLength), '\0');
            data += stored;
        }
        PutU32(table.data(), quint32(last - first));
        const qint64 next = last < count ? dataStart + data.size() : 0;
        PutU64(table.data() + 4, quint64(next));
        write(table);
        write(data);
        position = dataStart + data.size();
    }
}

inline quint32 UsedSlots(const std::vector<Entry>& entries)
{
    quint32 used = 0;
    for (const Entry& entry : entries)
        used += entry.name.isEmpty() ? 0 : 1;
    return used;
}

// The same for entries in memory.
template <class Write>
void WriteContainer(const std::vector<Entry>& entries, const Layout& layout, Write write)
{
    WriteEntries(
        entries.size(), UsedSlots(entries), [&](size_t i) { return entries[i]; }, layout, write);
}

inline QByteArray Container(const std::vector<Entry>& entries, const Layout& layout = {})
{
    QByteArray out;
    WriteContainer(entries, layout, [&](const QByteArray& bytes) { out += bytes; });
    return out;
}

// A multi in the container's layout: id, pieces, then per piece item, x,
// y, z, flags and its cliloc numbers.
struct Piece {
    quint16 item;
    qint16 x, y, z;
    quint16 flags;
    QList<quint32> clilocs;
};
inline QByteArray Multi(qint32 id, const QList<Piece>& pieces)
{
    QByteArray bytes;
    le::AppendI32(bytes, id);
    le::AppendI32(bytes, qint32(pieces.size()));
    for (const Piece& piece : pieces) {
        le::AppendU16(bytes, piece.item);
        le::AppendU16(bytes, quint16(piece.x));
        le::AppendU16(bytes, quint16(piece.y));
        le::AppendU16(bytes, quint16(piece.z));
        le::AppendU16(bytes, piece.flags);
        le::AppendI32(bytes, qint32(piece.clilocs.size()));
        for (quint32 cliloc : piece.clilocs)
            le::AppendI32(bytes, qint32(cliloc));
    }
    return bytes;
}
// The same piece as a row of multi.mul: item, x, y, z, 32-bit flags.
inline QByteArray MulRow(quint16 item, qint16 x, qint16 y, qint16 z, qint32 flags)
{
    QByteArray bytes;
    le::AppendU16(bytes, item);
    le::AppendU16(bytes, quint16(x));
    le::AppendU16(bytes, quint16(y));
    le::AppendU16(bytes, quint16(z));
    le::AppendI32(bytes, flags);
    return bytes;
}

} // namespace ContainerEncoder
