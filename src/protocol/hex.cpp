// SPDX-License-Identifier: GPL-3.0-or-later
#include "hex.h"

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::uint8_t CharToHex(char c)
{
    const auto value = static_cast<std::uint8_t>(c);
    if (value >= '0' && value <= '9')
        return static_cast<std::uint8_t>(value - 0x30);
    // Wraps in 8 bits: 'a' (0x61) gives 0x2A, a space (0x20) gives 0xE9.
    return static_cast<std::uint8_t>(value - 0x37);
}

std::uint8_t DoubleHexCharToByte(char hi, char lo)
{
    // The cast drops what the shift pushes past 8 bits: 'a' gives 0x2A, then 0x2A0, kept as 0xA0.
    const auto high = static_cast<std::uint8_t>(CharToHex(hi) << 4);
    // A low character outside 0..15 spills into the high nibble: '1' and 'a' give 0x10 | 0x2A =
    // 0x3A.
    return static_cast<std::uint8_t>(high | CharToHex(lo));
}

std::string byteToHex(std::uint8_t value)
{
    return {hexDigit(value >> 4u), hexDigit(value)};
}

std::string hexDumpText(std::string_view bytes)
{
    // Sized in full beforehand, as writeHexDumpText writes through a bare pointer and adds no
    // terminator.
    std::string text(bytes.size() * hexDumpCharsPerByte, ' ');
    writeHexDumpText(bytes, text.data());
    return text;
}

void writeHexDumpText(std::string_view bytes, char *out)
{
    for (const char byte : bytes) {
        const auto value = static_cast<std::uint8_t>(byte);
        *out++ = hexDigit(value >> 4u);
        *out++ = hexDigit(value);
        *out++ = ' ';
    }
}

std::string deviceNumberText(std::uint8_t deviceNumber)
{
    // By hand: printf's format parsing cost more than the rest of a card line.
    const unsigned number = deviceNumber;
    // 26 gives 0, 2 and 6; a byte ends at 255, so three digits always suffice.
    return {char('0' + number / 100), char('0' + number / 10 % 10), char('0' + number % 10)};
}

std::optional<std::string> parseHexBytes(std::string_view text)
{
    std::string bytes;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        // The one successful way out, so empty or all-space text gives an empty string, not
        // nullopt.
        if (i == text.size())
            return bytes;
        // A lone last digit is refused here, which also keeps text[i + 1] in range below.
        if (i + 1 >= text.size())
            return std::nullopt;
        const int high = hexDigitValue(text[i]), low = hexDigitValue(text[i + 1]);
        // A pair must be followed by a space or the end, so "0205" fails at its third character.
        if (high < 0 || low < 0 || (i + 2 < text.size() && text[i + 2] != ' '))
            return std::nullopt;
        bytes += static_cast<char>(high << 4 | low);
        i += 2;
    }
}

std::optional<std::string> parseHexRuns(std::string_view text)
{
    std::string bytes;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i == text.size())
            return bytes;
        const int high = hexDigitValue(text[i]);
        // A missing second digit counts as a bad one, so "020" fails at its last 0.
        const int low = i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high << 4 | low);
        // What follows the pair is not checked, so "0205" goes straight on to 05.
        i += 2;
    }
}
