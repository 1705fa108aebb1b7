#pragma once
// Bytes from one file into another in large pieces by the system's own
// calls: inside the kernel (copy_file_range on Linux), or through one buffer
// by reads and writes of whole pages, as cp copies. Either saves a pass of
// every byte of a large import or install through the program's blocks.
//
// It is only ever a quicker way: where the system, the file systems or the
// devices cannot (another system, a device that is no file, a file system
// without it), nothing is promised and the caller moves the bytes through
// its own reads and writes, which also tell why a failing file fails.

#include <QIODevice>

namespace KernelCopy
{

// Below this many bytes a run of blocks goes block by block: a copy costs a
// few system calls, a block through memory a few hundred instructions.
constexpr qint64 kLeastWorthCopying = 64 << 10;
// A run is copied at 3 GB/s or more; the interface waits for no more
// than a fraction of a second before it breathes.
constexpr qint64 kMostAtOnce = 256 << 20;

// Copies size bytes of from, starting at fromPosition, to to at toPosition.
// True when every byte arrived; false leaves the bytes of to from toPosition
// on in any state. The devices' own positions do not move.
bool Copy(QIODevice& from, qint64 fromPosition, QIODevice& to, qint64 toPosition, qint64 size);

// As Copy, by reads into buffer and writes out of it, bufferSize bytes at
// a time, into blocks of the target taken for all of them first. Where the
// file systems copy through the system's cache either way (ext4), cached
// bytes move about a seventh quicker so than inside the kernel, as long as
// they have the same place in a page in both files: the pieces then end on
// pages of both.
bool CopyThrough(QIODevice& from, qint64 fromPosition, QIODevice& to, qint64 toPosition, qint64 size,
                 char* buffer, qint64 bufferSize);

// Takes the blocks of to for the size bytes from position on at once, its
// size unchanged (fallocate on Linux): ext4 then reserves none page by page
// as the bytes arrive, about a tenth of a copy's time. Where the file system
// cannot, the writes take them as usual.
void ReserveBlocks(QIODevice& to, qint64 position, qint64 size);

// Asks the system to start putting size bytes of to from position on
// onto the disk now, without waiting (sync_file_range on Linux), so that a
// sync at the end finds most of them written. Nothing where it cannot.
void StartWriteBack(QIODevice& to, qint64 position, qint64 size);

// Tests turn both copies off to take the plain path.
void SetAllowed(bool allowed);

} // namespace KernelCopy
