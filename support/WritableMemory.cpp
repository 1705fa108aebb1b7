/*
 * Asks Linux to make whole pages writable ahead of the stores; elsewhere it does nothing.
 */
#include "support/WritableMemory.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace WritableMemory
{

void Prepare(void* begin, std::size_t size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // The start rounds up and the end down: with 4096-byte pages, 5000 bytes from address 4000
    // give 4096 to 8192, one page.
    const std::uintptr_t first = (std::uintptr_t(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(begin) + size) & ~(page - 1);
    // Kernels before 5.14 refuse the advice; the stores then fault as usual.
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)size;
#endif
}

} // namespace WritableMemory
