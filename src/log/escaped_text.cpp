// SPDX-License-Identifier: GPL-3.0-or-later
#include "escaped_text.h"

#include "hex.h"

namespace {
// U+0080 to U+009F (the C1 controls) in UTF-8 are C2 80 to C2 9F.
constexpr unsigned char c1Lead = 0xC2;

// The C2 lead byte is held back because only the byte after it tells a C1 control from a printable
// character such as C2 A9. Other bytes from 0x80 up are plain, so the rest of UTF-8 passes
// unchanged.
bool isPlain(unsigned char byte)
{
    return byte >= 0x20 && byte != 0x7F && byte != '\\' && byte != c1Lead;
}

void appendHexEscape(std::string &out, unsigned char value)
{
    const char escape[] = {'\\', 'x', hexDigit(value >> 4u), hexDigit(value)};
    // The array has no terminating zero, so its size is passed.
    out.append(escape, sizeof escape);
}
}  // namespace

void appendEscapedText(std::string &out, std::string_view utf8)
{
    std::size_t at = 0;
    while (at < utf8.size()) {
        // Plain runs go over whole; lines are mostly plain.
        std::size_t end = at;
        while (end < utf8.size() && isPlain(static_cast<unsigned char>(utf8[end])))
            ++end;
        out.append(utf8.substr(at, end - at));
        if (end == utf8.size())
            break;
        const auto byte = static_cast<unsigned char>(utf8[end]);
        at = end + 1;
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte == c1Lead) {
            // At the end of the text, 0 falls outside the C1 range and the lead byte is copied as
            // it is.
            const auto next = at < utf8.size() ? static_cast<unsigned char>(utf8[at]) : 0;
            if (next >= 0x80 && next <= 0x9F) {
                // Both bytes become one escape: C2 9B is written as \x9B.
                appendHexEscape(out, next);
                ++at;
            } else {
                out += char(byte);
            }
        } else {
            appendHexEscape(out, byte);
        }
    }
}
