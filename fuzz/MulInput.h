#pragma once
// The input of the MUL fuzz target: one byte string carries both files of
// an import and the kind they belong to.
//
//   +0 index length L (32-bit little-endian) | +4 kind selector (1 byte)
//   +5 L bytes of index file | the rest: the MUL file
//
// An L larger than what follows is cut to it; the selector picks one of
// kKinds (modulo its size), so every byte value names a kind.

#include "core/FileTypes.h"
#include "support/LittleEndian.h"

#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>

namespace MulInput
{

constexpr std::size_t kHeadSize = 5;

// The kinds with an index file, then those of fixed-size blocks (their
// index part is ignored), hues with its conversion among them.
constexpr std::array<quint8, 14> kKinds = {
    FileId::Statics, FileId::Art,      FileId::Anim,   FileId::Sound,    FileId::Texmaps,
    FileId::Gumps,   FileId::Multis,   FileId::Skills, FileId::Animdata, FileId::Light,
    FileId::Map,     FileId::Tiledata, FileId::Hues,   FileId::Radarcol};

struct Parts {
    quint8 fileId;
    const std::uint8_t* index;
    std::size_t indexSize;
    const std::uint8_t* mul;
    std::size_t mulSize;
};

inline Parts Split(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeadSize) return {kKinds[0], data, 0, data, 0};
    const auto claimed = static_cast<quint32>(le::GetI32(reinterpret_cast<const char*>(data)));
    const quint8 fileId = kKinds[data[4] % kKinds.size()];
    const std::size_t rest = size - kHeadSize;
    const std::size_t indexSize = claimed < rest ? claimed : rest;
    return {fileId, data + kHeadSize, indexSize, data + kHeadSize + indexSize, rest - indexSize};
}

inline quint8 SelectorOf(quint8 fileId)
{
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i] == fileId) return static_cast<quint8>(i);
    return 0;
}

// The inverse of Split, for the seeds.
inline QByteArray Join(quint8 fileId, const QByteArray& index, const QByteArray& mul)
{
    QByteArray bytes;
    le::AppendI32(bytes, static_cast<qint32>(index.size()));
    le::AppendU8(bytes, SelectorOf(fileId));
    return bytes + index + mul;
}

} // namespace MulInput
