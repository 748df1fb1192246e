// SPDX-License-Identifier: GPL-3.0-or-later
#include "block_memory.h"

#include <windows.h>

#include <malloc.h>

namespace BlockMemory {

char *reserve(std::size_t size)
{
    return static_cast<char *>(::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void release(char *block, std::size_t)
{
    ::VirtualFree(block, 0, MEM_RELEASE);
}

// The runtime's heap decommits its free pages (HeapCompact underneath).
void giveFreeHeapBack()
{
    ::_heapmin();
}

}  // namespace BlockMemory
