#pragma once
// The transform newer official gumps apply after zlib (compression flag 3
// of the game's containers), as the clients undo it:
//
//   +0  4 bytes the readers skip
//   +4  symbols, each a move-to-front index over the 256 byte values; the
//       stream's last byte is no symbol, its place reads as 0
//
// and the bytes the symbols stand for are:
//
//   +0     256 counts (32-bit), how often each byte value occurs in the result
//   +1024  one segment per byte value that occurs, the most frequent first
//          (ties: the lower value first), count bytes long: its first byte is
//          the value's place in the starting queue, each further byte how many
//          other values come out before this one comes out again.
//
// The result is as long as the counts add up to, which cannot exceed the
// input: no decompression bomb hides here.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace GumpTransform
{

constexpr qint64 kSkippedHead = 4;
constexpr qint64 kCountsSize = 256 * 4;

// False with the reason in why when in is no such stream; out then holds
// nothing of use.
bool Undo(QByteArrayView in, QByteArray& out, QString& why);

} // namespace GumpTransform
