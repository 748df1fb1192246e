// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes the C runtime's heap has handed out and not had back: glibc's
// own count, or on Windows the runtime heap's blocks in use, walked.

#include <cstddef>
#include <malloc.h>

#ifdef _WIN32

inline std::size_t heapBytesInUse()
{
    std::size_t used = 0;
    _HEAPINFO entry{};
    while (::_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY)
            used += entry._size;
    }
    return used;
}
#else
inline std::size_t heapBytesInUse()
{
    return ::mallinfo2().uordblks;
}
#endif
