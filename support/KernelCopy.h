#pragma once
// Bytes from one file into another inside the kernel (copy_file_range on
// Linux), as cp copies: they never pass through the program, which saves a
// read and a write of every byte of a large import or install.
//
// It is only ever a quicker way: where the system, the file systems or the
// devices cannot (another system, a device that is no file, a file system
// without it), nothing is promised and the caller moves the bytes through
// its own reads and writes, which also tell why a failing file fails.

#include <QIODevice>

namespace KernelCopy
{

// Below this many bytes a run of blocks goes block by block: a copy in the
// kernel costs a system call, a block through memory a few hundred
// instructions.
constexpr qint64 kLeastWorthCopying = 64 << 10;
// The kernel copies a run at about 3 GB/s; the interface waits for no more
// than a fraction of a second before it breathes.
constexpr qint64 kMostAtOnce = 256 << 20;

// Copies size bytes of from, starting at fromPosition, to to at toPosition.
// True when every byte arrived; false leaves the bytes of to from toPosition
// on in any state. The devices' own positions do not move.
bool Copy(QIODevice& from, qint64 fromPosition, QIODevice& to, qint64 toPosition, qint64 size);

// Asks the system to start putting size bytes of to from position on
// onto the disk now, without waiting (sync_file_range on Linux), so that a
// sync at the end finds most of them written. Nothing where it cannot.
void StartWriteBack(QIODevice& to, qint64 position, qint64 size);

// Tests turn the kernel's copy off to take the plain path.
void SetAllowed(bool allowed);

} // namespace KernelCopy
