// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The soak's one source of chance, seeded the same every run, so a run's
// choices differ from another's only by timing.

#include <cstddef>
#include <random>
#include <string>

class Randomness {
public:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_generator); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_generator); }

    // Bytes that never hold 0x10, so no read of them can pass for a card report.
    std::string bytesWithoutReportLength(std::size_t count);

private:
    std::mt19937 m_generator{20261214};
};
