// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console's answers, worked out here rather than by the console's code.

#include <string>

inline std::string twoHexDigits(int value)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

// STX, LEN 6, the ID, F and 1 or 2, and the XOR of LEN..command in hex.
inline std::string expectedReply(const std::string &id, bool approve)
{
    const char command = approve ? '1' : '2';
    const int check = 0x06 ^ id[0] ^ id[1] ^ 'F' ^ command;
    return std::string{'\x02', '\x06', id[0], id[1], 'F', command} + twoHexDigits(check);
}
