#include "frame_description.h"

#include "frame.h"
#include "hex.h"

namespace {

constexpr std::size_t shortestFrame = 7;  // STX LEN ID ID command check check
constexpr unsigned char cardReportLength = 0x10;

// Device bytes in quotes, with anything that is not printable ASCII as \xNN.
std::string quoted(std::string_view bytes)
{
    std::string text = "\"";
    for (const char c : bytes) {
        const auto value = static_cast<unsigned char>(c);
        if (value >= 0x20 && value < 0x7F && c != '"' && c != '\\')
            text += c;
        else
            text += "\\x" + byteToHex(value);
    }
    return text + '"';
}

}  // namespace

std::vector<std::string> describeFrame(std::string_view bytes)
{
    if (bytes.empty())
        return {"no bytes"};
    if (bytes[0] != STX)
        return {"not a frame: it starts with " + byteToHex(static_cast<unsigned char>(bytes[0])) + ", not STX (02)"};
    if (bytes.size() < shortestFrame)
        return {"not a frame: " + std::to_string(bytes.size()) + " bytes, fewer than the 7 of the shortest"};
    const auto length = static_cast<unsigned char>(bytes[1]);
    if (std::size_t(length) + 2 != bytes.size())
        return {"not a frame: length " + byteToHex(length) + " says " + std::to_string(length) + " bytes follow, but "
                + std::to_string(bytes.size() - 2) + " do"};

    std::vector<std::string> lines;
    lines.push_back("length " + byteToHex(length) + ": " + std::to_string(length) + " bytes follow");
    // Every byte from LEN up to the check value, card number included, as
    // devices compute it.
    const std::string_view checked = bytes.substr(1, bytes.size() - 3);
    if (length == cardReportLength) {
        lines.push_back("device ID " + quoted(bytes.substr(2, 2)) + ", command " + quoted(bytes.substr(4, 2)));
        lines.push_back("card number " + quoted(bytes.substr(6, 10)));
    } else {
        lines.push_back("device ID " + quoted(bytes.substr(2, 2)) + ", command " + quoted(bytes.substr(4, bytes.size() - 6)));
    }
    const std::string_view received = bytes.substr(bytes.size() - 2);
    const std::string expected = checkValue(checked);
    if (received == expected)
        lines.push_back("check value " + quoted(received) + ": right");
    else
        lines.push_back("check value " + quoted(received) + ": wrong, should be " + quoted(expected));
    return lines;
}
