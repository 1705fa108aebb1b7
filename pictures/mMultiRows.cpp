/*
 * Splits a multis block into component rows, in block order, and refuses a block that ends inside
 * a component.
 */
#include "pictures/mMultiRows.h"
#include "support/LittleEndian.h"

namespace mMultiRows
{

DecodedRows<Component> Decode(QByteArrayView block)
{
    // The pointer loop below relies on this to land exactly on the block's end. An empty block
    // passes and gives no rows and no reason.
    if (block.size() % kComponentSize != 0)
        return {{},
                QStringLiteral("multi components have %1 bytes each; the block has %2, which leaves %3")
                    .arg(kComponentSize)
                    .arg(block.size())
                    .arg(block.size() % kComponentSize)};
    DecodedRows<Component> decoded;
    decoded.rows.reserve(block.size() / kComponentSize);
    for (const char* p = block.data(); p < block.data() + block.size(); p += kComponentSize)
        decoded.rows.push_back(
            {le::GetU16(p), le::GetI16(p + 2), le::GetI16(p + 4), le::GetI16(p + 6), le::GetU32(p + 8)});
    return decoded;
}

} // namespace mMultiRows
