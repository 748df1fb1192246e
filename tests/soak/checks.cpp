// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks.h"

#include <cstdio>

void Checks::check(bool ok, const std::string &what, const std::string &detail)
{
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    // A run that hangs later still shows what it had found.
    std::fflush(stdout);
    ++(ok ? m_passed : m_failed);
}

int Checks::abandon(const std::string &why, const std::string &consoleErrors)
{
    std::printf("FAIL %s\n%s", why.c_str(), consoleErrors.c_str());
    std::printf("0 passed, 1 failed\n");
    return 1;
}

int Checks::summarize() const
{
    std::printf("%d passed, %d failed\n", m_passed, m_failed);
    return m_failed == 0 ? 0 : 1;
}
