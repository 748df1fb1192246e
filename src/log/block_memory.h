// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory for the log store's blocks straight from the system rather than
// from the heap, and the heap's free pages given back: a log that held a
// gigabyte must hand it back whole at CLEAR, and the heap keeps what it
// frees for later. POSIX: mmap and glibc's malloc_trim
// (block_memory_posix.cpp); Windows: VirtualAlloc and the C runtime's
// _heapmin (block_memory_windows.cpp).

#include <cstddef>

namespace BlockMemory {

// `size` bytes, zeroed, readable and writable, of the process's own;
// nullptr when the system has none to give.
char *reserve(std::size_t size);
// Gives back a block reserve() gave, whole.
void release(char *block, std::size_t size);
// Hands the pages the heap holds free back to the system.
void giveFreeHeapBack();

}  // namespace BlockMemory
