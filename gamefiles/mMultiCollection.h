#pragma once
// One multi as MultiCollection.uop holds it (the entry's data once
// inflated), and as multi.mul holds it: the rows of the patch's Multis.
//
//   entry:  u32 multi id (some readers take the id from here, not from the
//           entry's name), u32 count of pieces, then per piece
//           u16 item, i16 x, i16 y, i16 z, u16 flags, u32 count of cliloc
//           numbers, then that many u32 cliloc numbers
//   row:    u16 item, i16 x, i16 y, i16 z, u32 flags (12 bytes)
//
// The clients draw a piece whose entry flags are 0 or 0x100 and hide the
// others; they draw a row whose flags are not 0. A row therefore gets the
// flags 1 (drawn) or 0 (hidden), and a drawn row becomes a piece of flags 0,
// a hidden one a piece of flags 1, which reads back as the same row. Row
// flags other than 0 and 1 are drawn and read back as 1.
//
// A row has no place for cliloc numbers or for the other entry flags some
// servers tell apart (0x101): when a changed multi is written, a piece
// keeps its flags and its cliloc numbers where the multi's old entry has a
// piece of the same item, place and visibility; the pieces that are gone
// take theirs with them.

#include <QByteArray>
#include <QByteArrayView>

namespace mMultiCollection
{

constexpr qint64 kRowSize = 12;

// The rows of multi id from its entry's data; Failure with the reason where
// the data ends inside its pieces.
QByteArray RowsOf(QByteArrayView data, qint32 id);

struct Entry {
    QByteArray data;
    // Pieces of the old entry that carried cliloc numbers and have no piece
    // in the new one.
    qint64 clilocPiecesGone = 0;
};

// The entry's data of multi id holding rows (a whole number of rows), its
// pieces' flags and cliloc numbers taken from old (the entry's data before,
// empty for a new multi) as the header describes.
Entry EntryOf(qint32 id, QByteArrayView rows, QByteArrayView old);

} // namespace mMultiCollection
