#pragma once
// Multis blocks: the items a house, a boat or another multi is built of,
// 12 bytes each.
//
//   item 2 | x 2 | y 2 | z 2 | flags 4
//
// x, y and z are signed offsets from the multi's centre; flags 0 marks a
// component the client does not draw.

#include "pictures/DecodedBlock.h"

#include <QByteArrayView>

namespace mMultiRows
{

constexpr int kComponentSize = 12;

struct Component {
    quint16 item;
    qint16 x;
    qint16 y;
    qint16 z;
    quint32 flags;
};

DecodedRows<Component> Decode(QByteArrayView block);

} // namespace mMultiRows
