// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The soak's verdicts: one PASS or FAIL line per check as it is made, and the
// "N passed, M failed" summary that decides the exit status.

#include <string>

class Checks {
public:
    void check(bool ok, const std::string &what, const std::string &detail);

    // The run could not get far enough to check anything; prints why and
    // what the console said on standard error. Returns the exit status.
    static int abandon(const std::string &why, const std::string &consoleErrors);

    // Prints the summary line; the exit status, 0 when nothing failed.
    int summarize() const;

private:
    int m_passed = 0, m_failed = 0;
};
