#pragma once
// Memory that is about to be written all over, made ready in one go.
//
// Fresh zeroed memory (a new block table) costs the system a page fault for
// every page on first touch, and two where a store reads the entry before
// it writes it. Where the system can (MADV_POPULATE_WRITE on Linux), the
// pages are made writable in one call instead. It changes no byte, and
// where it cannot, nothing happens and the faults come one by one.

#include <cstddef>

namespace WritableMemory
{

// The pages lying wholly inside the size bytes from begin on.
void Prepare(void* begin, std::size_t size);

} // namespace WritableMemory
