// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a Windows test program runs under Wine, for the few behaviours in
// which Wine differs from Windows (each test that asks says which).

#ifdef _WIN32
#include <windows.h>

inline bool runningUnderWine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
#endif
