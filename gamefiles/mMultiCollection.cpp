#include "gamefiles/mMultiCollection.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"

#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

namespace mMultiCollection
{

namespace
{

constexpr qint64 kHead = 8;       // id, count of pieces
constexpr qint64 kPieceHead = 14; // item, x, y, z, flags, count of clilocs
constexpr qint64 kPlace = 8;      // item, x, y, z: what a piece and its row share

bool Drawn(quint16 flags)
{
    return flags == 0 || flags == 0x100;
}

// Calls each(piece, bytes) for every piece of the entry's data, bytes its
// head and its cliloc numbers.
template <class Each>
void ForEachPiece(QByteArrayView data, qint32 id, Each each)
{
    const auto refuse = [&](const QString& why) {
        Fail(QStringLiteral("multi %1 of the container %2").arg(id).arg(why));
    };
    const qint64 size = data.size();
    if (size < kHead) refuse(QStringLiteral("is too short for its count of pieces"));
    const qint64 pieces = le::GetI32(data.data() + 4);
    if (pieces < 0 || pieces > (size - kHead) / kPieceHead)
        refuse(QStringLiteral("claims %1 pieces in %2 bytes").arg(pieces).arg(size));
    qint64 at = kHead;
    for (qint64 piece = 0; piece < pieces; ++piece) {
        if (size - at < kPieceHead) refuse(QStringLiteral("ends inside piece %1").arg(piece));
        const char* p = data.data() + at;
        const qint64 clilocs = le::GetU32(p + 10);
        if (clilocs > (size - at - kPieceHead) / 4)
            refuse(QStringLiteral("ends inside the clilocs of piece %1").arg(piece));
        each(p, kPieceHead + clilocs * 4);
        at += kPieceHead + clilocs * 4;
    }
}

} // namespace

QByteArray RowsOf(QByteArrayView data, qint32 id)
{
    QByteArray rows;
    ForEachPiece(data, id, [&](const char* piece, qint64) {
        rows.append(piece, kPlace);
        le::AppendI32(rows, Drawn(le::GetU16(piece + 8)) ? 1 : 0);
    });
    return rows;
}

Entry EntryOf(qint32 id, QByteArrayView rows, QByteArrayView old)
{
    // The old pieces by item and place, in their order; a row takes the
    // first one not yet taken that is drawn as the row is.
    struct OldPiece {
        const char* at;
        qint64 bytes;
        bool drawn;
        bool taken;
    };
    std::vector<OldPiece> pieces;
    std::vector<std::pair<quint64, size_t>> byPlace;
    if (!old.isEmpty())
        ForEachPiece(old, id, [&](const char* piece, qint64 bytes) {
            byPlace.emplace_back(le::GetU64(piece), pieces.size());
            pieces.push_back({piece, bytes, Drawn(le::GetU16(piece + 8)), false});
        });
    std::sort(byPlace.begin(), byPlace.end());
    const qint64 count = rows.size() / kRowSize;
    Entry entry;
    entry.data.reserve(qsizetype(kHead + count * kPieceHead));
    le::AppendI32(entry.data, id);
    le::AppendI32(entry.data, qint32(count));
    for (qint64 row = 0; row < count; ++row) {
        const char* r = rows.data() + row * kRowSize;
        const bool drawn = le::GetU32(r + kPlace) != 0;
        const quint64 place = le::GetU64(r);
        const auto first = std::lower_bound(byPlace.begin(), byPlace.end(), std::make_pair(place, size_t(0)));
        const auto match = std::find_if(first, byPlace.end(), [&](const auto& at) {
            return at.first != place || (!pieces[at.second].taken && pieces[at.second].drawn == drawn);
        });
        if (match != byPlace.end() && match->first == place) {
            OldPiece& piece = pieces[match->second];
            piece.taken = true;
            entry.data.append(piece.at, piece.bytes);
            continue;
        }
        entry.data.append(r, kPlace);
        le::AppendU16(entry.data, drawn ? 0 : 1);
        le::AppendI32(entry.data, 0);
    }
    for (const OldPiece& piece : pieces)
        if (!piece.taken && piece.bytes > kPieceHead) ++entry.clilocPiecesGone;
    return entry;
}

} // namespace mMultiCollection
