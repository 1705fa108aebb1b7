/*
 * Undoes a two-layer byte transform held wholly in memory. Undo first turns move-to-front indexes
 * back into bytes, then reads counts and segments from that intermediate array and replays a queue
 * of byte values to build the result. The checks on the counts come before out is resized, and the
 * replay relies on them to stay inside the segments.
 */
#include "gamefiles/GumpTransform.h"
#include "support/LittleEndian.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace GumpTransform
{

namespace
{

// The move-to-front pass: every symbol of in after the skipped head but
// the last, and a zero in the last one's place.
QByteArray UndoMoveToFront(QByteArrayView in)
{
    std::array<quint8, 256> order;
    std::iota(order.begin(), order.end(), 0);
    QByteArray out(in.size() - kSkippedHead, '\0');
    char* next = out.data();
    for (qint64 i = kSkippedHead; i + 1 < in.size(); ++i) {
        const quint8 index = quint8(in[i]);
        const quint8 value = order[index];
        // Slides the entries in front of value up one place, over its old slot. Index 2 on 0 1 2 3
        // yields 2 and leaves 2 0 1 3.
        std::move_backward(order.begin(), order.begin() + index, order.begin() + index + 1);
        order[0] = value;
        *next++ = char(value);
    }
    return out;
}

// Drops place from the front part of the queue that is still in use.
void ShiftLeft(std::array<quint8, 256>& queue, int count)
{
    std::move(queue.begin() + 1, queue.begin() + count + 1, queue.begin());
}

} // namespace

bool Undo(QByteArrayView in, QByteArray& out, QString& why)
{
    if (in.size() < kSkippedHead + kCountsSize + 1) {
        why = QStringLiteral("its %1 bytes are too few for the symbol table of a transformed gump")
                  .arg(in.size());
        return false;
    }
    const QByteArray ranked = UndoMoveToFront(in);
    const char* bytes = ranked.constData();
    std::array<qint64, 256> counts{};
    qint64 total = 0;
    for (int value = 0; value < 256; ++value) {
        counts[size_t(value)] = le::GetI32(bytes + 4 * value);
        if (counts[size_t(value)] < 0) {
            why = QStringLiteral("its symbol table holds a negative count");
            return false;
        }
        total += counts[size_t(value)];
    }
    // The upper bound keeps the segment reads below inside ranked; a smaller total is accepted and
    // the bytes left over are ignored.
    if (total == 0 || total > ranked.size() - kCountsSize) {
        why = QStringLiteral("its symbol table counts %1 bytes where it holds %2")
                  .arg(total)
                  .arg(ranked.size() - kCountsSize);
        return false;
    }

    std::array<quint8, 256> byFrequency;
    std::iota(byFrequency.begin(), byFrequency.end(), 0);
    std::stable_sort(byFrequency.begin(), byFrequency.end(),
                     [&](quint8 a, quint8 b) { return counts[a] > counts[b]; });
    const char* segments = bytes + kCountsSize;
    std::array<quint8, 256> queue;
    std::iota(queue.begin(), queue.end(), 0);
    std::array<qint64, 256> next{}, end{};
    int inUse = 0;
    for (qint64 start = 0; inUse < 256 && counts[byFrequency[size_t(inUse)]] > 0; ++inUse) {
        const quint8 value = byFrequency[size_t(inUse)];
        queue[quint8(segments[start])] = value;
        next[value] = start + 1;
        start += counts[value];
        end[value] = start;
    }

    out.resize(total);
    quint8 value = queue[0];
    // With counts A=2, B=1 and segments A: 0 1, B: 1 the queue starts as A B. A comes out and goes
    // to place 1, B comes out and is used up, A comes out again: A B A.
    for (qint64 i = 0; i < total; ++i) {
        out[i] = char(value);
        // A value with count n has n - 1 further places, so its last appearance finds none left
        // and it leaves the queue.
        if (next[value] >= end[value]) {
            if (inUse-- > 0) ShiftLeft(queue, inUse);
        } else if (const quint8 place = quint8(segments[next[value]++]); place != 0) {
            ShiftLeft(queue, place);
            queue[place] = value;
        }
        value = queue[0];
    }
    return true;
}

} // namespace GumpTransform
