#pragma once
// The input of the decoders' fuzz target: one byte string carries the
// layout, the block's extra, its block number and its bytes.
//
//   +0 layout selector (1 byte) | +1 extra (32-bit little-endian) |
//   +5 block number (32-bit little-endian) | +9 the block
//
// The selector picks one of Layout (modulo their count), so every byte value
// names a layout; a shorter input is an empty block of the first layout.

#include "support/LittleEndian.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace DecoderInput
{

enum class Layout : quint8 { Art, Gump, Texmap, Light, Anim, Hues, Tiledata, Skill, Multi, Sound, Count };

constexpr std::size_t kHeadSize = 9;

struct Parts {
    Layout layout;
    qint32 extra;
    qint32 blockNumber;
    const char* block;
    std::size_t blockSize;
};

inline Parts Split(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    if (size < kHeadSize) return {Layout::Art, 0, 0, bytes + size, 0};
    const auto layout = static_cast<Layout>(data[0] % static_cast<quint8>(Layout::Count));
    return {layout, le::GetI32(bytes + 1), le::GetI32(bytes + 5), bytes + kHeadSize, size - kHeadSize};
}

// The inverse of Split, for the seeds.
inline QByteArray Join(Layout layout, qint32 extra, qint32 blockNumber, const QByteArray& block)
{
    QByteArray bytes;
    le::AppendU8(bytes, static_cast<quint8>(layout));
    le::AppendI32(bytes, extra);
    le::AppendI32(bytes, blockNumber);
    return bytes + block;
}

} // namespace DecoderInput
