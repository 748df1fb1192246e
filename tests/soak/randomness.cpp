// SPDX-License-Identifier: GPL-3.0-or-later
#include "randomness.h"

// Fills a string with random bytes, stepping over 16: 15 stays 15, 16 becomes 17, 254 becomes 255.
std::string Randomness::bytesWithoutReportLength(std::size_t count)
{
    std::string bytes(count, '\0');
    for (char &b : bytes) {
        const int value = between(0, 254);
        b = char(value >= 0x10 ? value + 1 : value);
    }
    return bytes;
}
