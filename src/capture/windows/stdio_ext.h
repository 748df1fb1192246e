// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// glibc's __fpurge has no counterpart in Windows' C runtime: a capture cut
// back after a failed write (a full disk) may still have its stream's last
// buffered bytes written at its close, past the cut; the disk that refused
// them refuses them again.

#include <cstdio>

inline void __fpurge(std::FILE *) {}
