// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_description.h"

#include "card_report.h"
#include "frame.h"
#include "hex.h"

#include <utility>

namespace {

// Device bytes as plain ASCII: anything that is not printable ASCII, and the
// quote and backslash that would make the prose ambiguous, as \xNN.
std::string printable(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        // Plain char may be signed, so a byte such as 0xB0 would compare as negative and reach
        // byteToHex only by conversion; the unsigned value keeps the range test plain.
        const auto value = static_cast<unsigned char>(c);
        if (value >= 0x20 && value < 0x7F && c != '"' && c != '\\')
            text += c;
        else
            text += "\\x" + byteToHex(value);
    }
    return text;
}

std::string quoted(const std::string &value)
{
    return '"' + value + '"';
}

FrameField byteField(FrameFieldName name, std::size_t offset, unsigned char value, FrameVerdict verdict,
                     std::string note = {})
{
    return {name, offset, 1, byteToHex(value), verdict, std::move(note)};
}

// Starts as Unchecked with no note; describeFrame overwrites both for the check value. The offset
// must lie within the bytes, because substr throws past the end.
FrameField characterField(FrameFieldName name, std::string_view bytes, std::size_t offset, std::size_t length)
{
    return {name, offset, length, printable(bytes.substr(offset, length)), FrameVerdict::Unchecked, {}};
}

}  // namespace

FrameDescription describeFrame(std::string_view bytes)
{
    using namespace FrameLayout;
    FrameDescription description;
    auto &fields = description.fields;
    if (bytes.empty())
        return description;
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first != STX) {
        fields.push_back(byteField(FrameFieldName::Stx, 0, first, FrameVerdict::Wrong,
                                   "it starts with " + byteToHex(first) + ", not STX (02)"));
        return description;
    }
    fields.push_back(byteField(FrameFieldName::Stx, 0, first, FrameVerdict::Right));
    if (bytes.size() < shortestFrameSize) {
        fields.push_back({FrameFieldName::Size, 0, bytes.size(), std::to_string(bytes.size()), FrameVerdict::Wrong,
                          std::to_string(bytes.size()) + " bytes, fewer than the 7 of the shortest"});
        return description;
    }
    const auto length = static_cast<unsigned char>(bytes[lengthAt]);
    if (frameSizeFor(length) != bytes.size()) {
        fields.push_back(byteField(FrameFieldName::Length, lengthAt, length, FrameVerdict::Wrong,
                                   "length " + byteToHex(length) + " says " + std::to_string(length)
                                       + " bytes follow, but " + std::to_string(bytes.size() - 2) + " do"));
        return description;
    }

    description.isFrame = true;
    fields.push_back(byteField(FrameFieldName::Length, lengthAt, length, FrameVerdict::Right,
                               std::to_string(length) + " bytes follow"));
    fields.push_back(characterField(FrameFieldName::DeviceId, bytes, deviceIdAt, deviceIdSize));
    const std::size_t checkOffset = bytes.size() - checkSize;
    if (length == CardReportLayout::lengthByte) {
        using namespace CardReportLayout;
        fields.push_back(characterField(FrameFieldName::Command, bytes, commandAt, commandSize));
        fields.push_back(characterField(FrameFieldName::CardNumber, bytes, cardNumberAt, cardNumberSize));
    } else {
        fields.push_back(characterField(FrameFieldName::Command, bytes, commandAt, checkOffset - commandAt));
    }
    // Every byte from LEN up to the check value, card number included, as
    // devices compute it.
    const std::string expected = checkValue(bytes.substr(lengthAt, checkOffset - lengthAt));
    FrameField check = characterField(FrameFieldName::CheckValue, bytes, checkOffset, checkSize);
    if (bytes.substr(checkOffset) == expected) {
        check.verdict = FrameVerdict::Right;
    } else {
        check.verdict = FrameVerdict::Wrong;
        check.note = "should be " + quoted(printable(expected));
    }
    fields.push_back(std::move(check));
    return description;
}

std::optional<FrameProblem> frameProblem(std::string_view bytes)
{
    using namespace FrameLayout;
    if (bytes.empty())
        return std::nullopt;
    if (static_cast<unsigned char>(bytes[0]) != STX)
        return FrameProblem::StartByte;
    if (bytes.size() < shortestFrameSize || frameSizeFor(static_cast<unsigned char>(bytes[lengthAt])) != bytes.size())
        return FrameProblem::Length;
    const std::size_t checkOffset = bytes.size() - checkSize;
    return bytes.substr(checkOffset) == checkValue(bytes.substr(lengthAt, checkOffset - lengthAt))
             ? FrameProblem::None
             : FrameProblem::CheckValue;
}

const char *frameFieldName(FrameFieldName name)
{
    switch (name) {
    case FrameFieldName::Stx: return "STX";
    case FrameFieldName::Length: return "length";
    case FrameFieldName::DeviceId: return "device ID";
    case FrameFieldName::Command: return "command";
    case FrameFieldName::CardNumber: return "card number";
    case FrameFieldName::CheckValue: return "check value";
    case FrameFieldName::Size: return "size";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

const char *frameVerdictName(FrameVerdict verdict)
{
    switch (verdict) {
    case FrameVerdict::Unchecked: return "unchecked";
    case FrameVerdict::Right: return "right";
    case FrameVerdict::Wrong: return "wrong";
    }
    return "";
}

std::vector<std::string> frameDescriptionLines(const FrameDescription &description)
{
    const auto &fields = description.fields;
    if (fields.empty())
        return {"no bytes"};
    // Depends on describeFrame adding nothing after the field that stopped it.
    if (!description.isFrame)
        return {"not a frame: " + fields.back().note};

    std::vector<std::string> lines;
    for (const FrameField &field : fields) {
        const std::string name = frameFieldName(field.name);
        switch (field.name) {
        case FrameFieldName::Stx:
        case FrameFieldName::Size: break;  // a frame always starts with STX; its size is what the length says
        case FrameFieldName::Length: lines.push_back(name + ' ' + field.value + ": " + field.note); break;
        // Needs a line to append to: the device ID must come earlier in the fields, as
        // lines.back() is undefined on an empty list.
        case FrameFieldName::Command:
            // Shares the device ID's line: together they say who asks what.
            lines.back() += ", " + name + ' ' + quoted(field.value);
            break;
        case FrameFieldName::DeviceId:
        case FrameFieldName::CardNumber: lines.push_back(name + ' ' + quoted(field.value)); break;
        case FrameFieldName::CheckValue:
            lines.push_back(name + ' ' + quoted(field.value) + ": "
                            + (field.verdict == FrameVerdict::Right ? "right" : "wrong, " + field.note));
            break;
        }
    }
    return lines;
}
