// SPDX-License-Identifier: GPL-3.0-or-later
#include "block_memory.h"

#include <malloc.h>
#include <sys/mman.h>

namespace BlockMemory {

// Maps private anonymous pages for each block and turns mmap's MAP_FAILED, which is not a null
// pointer, into nullptr.
char *reserve(std::size_t size)
{
    void *block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<char *>(block);
}

// munmap works by length, so size must be the one passed to reserve().
void release(char *block, std::size_t size)
{
    ::munmap(block, size);
}

void giveFreeHeapBack()
{
    ::malloc_trim(0);
}

}  // namespace BlockMemory
