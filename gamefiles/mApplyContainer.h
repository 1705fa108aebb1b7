#pragma once
// Writes a kind's blocks into the game's .uop container of that kind (art,
// gumps, sounds, map, multis), as the clients read it:
//
//   header, 40 bytes: magic "MYP\0", version, signature, u64 offset of the
//                     first table block, u32 capacity (100), u32 entries
//   table block:      u32 used slots, u64 offset of the next block (0: the
//                     last), 100 entries of 34 bytes, then their data
//   entry, 34 bytes:  u64 offset, u32 header length, u32 stored size,
//                     u32 size, u64 name hash, u32 Adler-32, u16 compression
//
// The container is rebuilt under a temporary name and renamed over the old
// one, which the restore point keeps under a second name: the clients read
// the old file or the new, never a mixture. The new one has its entries in
// rising block order, 100 to a table block, each table followed by its
// entries' data, and the exact total in its header. An entry the patch
// does not change keeps its bytes (its header and data, its hashes and its
// compression) exactly; the patch's blocks are stored uncompressed, as the
// official client needs art, gumps, maps and sounds, with the Adler-32 of
// their data. A block without data drops the block's entry. Map entries
// hold 4096 blocks of 196 bytes each: a changed block rewrites its entry
// with the other blocks as they were.
//
// Multis are stored zlib-compressed (flag 1), the only form in which the
// clients read the container's layout of a multi (mMultiCollection.h), with
// the Adler-32 of the compressed bytes. A multi whose old entry holds the
// patch's rows already keeps that entry. New and changed entries have no
// header of their own (length 0), as the converters write them; the
// 12-byte headers of the entries kept in newer (version 4) files stay as
// they are. housing.bin, which is no multi, stays as it is.

#include "gamefiles/mApplyFiles.h"

#include <memory>

namespace mApplyContainer
{

std::unique_ptr<mApplyFiles::FileWriter> Writer(Patch& patch, int fileId, const QString& containerName,
                                                const mApplyFiles::Place& place);

} // namespace mApplyContainer
