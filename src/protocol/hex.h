// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hexadecimal helpers shared by every frame and log line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One character to its digit value. '0'..'9' give 0..9; every other character
// is taken as c - 0x37 in 8 bits, so 'A'..'F' give 10..15 and anything that is
// not an uppercase hex digit gives a value outside 0..15 (devices rely on the
// exact arithmetic, not on validation).
std::uint8_t CharToHex(char c);

// Two characters to one byte: the low nibble of CharToHex(hi) becomes the high
// nibble, ORed with the whole (unmasked) CharToHex(lo).
std::uint8_t DoubleHexCharToByte(char hi, char lo);

// Each byte as two uppercase hex digits followed by one space ("02 05 " ...).
// Empty input gives empty text; otherwise the text ends with a space.
std::string hexDumpText(std::string_view bytes);
inline constexpr std::size_t hexDumpCharsPerByte = 3;
// The same text written to out (hexDumpCharsPerByte characters a byte), for
// writers that fill their own buffers.
void writeHexDumpText(std::string_view bytes, char *out);

// The one table of hexadecimal digits. A value from 0 to 15 (only its low
// four bits are read) as its digit: uppercase, as check values, dumps and
// escapes write them, or lowercase, as JSON Lines write bytes.
enum class HexLetters { Upper, Lower };
// At namespace scope, not in the function: a constexpr array local to a
// function is built on the stack at each call, on the hex dump's hot path.
inline constexpr char hexDigits[] = "0123456789ABCDEF"
                                    "0123456789abcdef";
constexpr char hexDigit(unsigned value, HexLetters letters = HexLetters::Upper)
{
    return hexDigits[(value & 0x0Fu) + (letters == HexLetters::Lower ? 16u : 0u)];
}
// A hex digit of either case to its value; -1 for any other character.
int hexDigitValue(char c);

// A byte as two uppercase hex digits, high nibble first.
std::string byteToHex(std::uint8_t value);

// "02 10 30" -> bytes. Strict: every token is exactly two hex digits (either
// case), tokens separated by spaces; anything else gives nothing rather than
// silently skipping what it cannot read.
std::optional<std::string> parseHexBytes(std::string_view text);
// The same, but a token may hold several bytes written together ("0205 30"
// or "020530"), as a developer pastes them from a capture. Still strict:
// each token an even number of hex digits, nothing skipped.
std::optional<std::string> parseHexRuns(std::string_view text);

// Device number for the card log: decimal, at least three digits (001, 026, 255).
std::string deviceNumberText(std::uint8_t deviceNumber);
