// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one use the log store makes of mmap, on Windows: private anonymous
// memory straight from the system (VirtualAlloc), given back whole.

#include <windows.h>

#include <cstddef>

inline constexpr int PROT_READ = 1;
inline constexpr int PROT_WRITE = 2;
inline constexpr int MAP_PRIVATE = 2;
inline constexpr int MAP_ANONYMOUS = 0x20;
inline void *const MAP_FAILED = reinterpret_cast<void *>(-1);

inline void *mmap(void *, std::size_t size, int, int, int, long)
{
    void *block = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    return block ? block : MAP_FAILED;
}

inline int munmap(void *block, std::size_t)
{
    return ::VirtualFree(block, 0, MEM_RELEASE) ? 0 : -1;
}

// glibc's malloc_trim, which gives the heap's free pages back after CLEAR:
// Windows' heap gives back large blocks on its own.
inline int malloc_trim(std::size_t)
{
    return 0;
}
