// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads bytes a device sent as a frame, for the firmware developer looking
// at them: what each field holds and whether the check value is right. The
// console itself never checks a received frame; this only describes it.
// The description is data; each front writes it its own way (the log's
// tool tip as the lines below, the headless console as JSON).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FrameFieldName {
    Stx,
    Length,
    DeviceId,
    Command,
    CardNumber,
    CheckValue,
    Size,  // the bytes as a whole, when there are too few for a frame
};

// Unchecked: the protocol leaves the value free (device ID, command, card
// number), so nothing can be wrong with it.
enum class FrameVerdict { Unchecked, Right, Wrong };

struct FrameField {
    FrameFieldName name;
    std::size_t offset = 0;  // in the received bytes
    std::size_t length = 0;
    // STX and length: the byte as two uppercase hex digits ("10"). The
    // character fields: their bytes, each that is not printable ASCII (and
    // '"' and '\') as \xNN, so the value is plain ASCII whatever arrived.
    // Size: the number of bytes, in decimal.
    std::string value;
    FrameVerdict verdict = FrameVerdict::Unchecked;
    // What a right length says ("16 bytes follow"), what a wrong check value
    // should be ("should be \"60\""), or why the bytes are not a frame;
    // otherwise empty.
    std::string note;

    bool operator==(const FrameField &) const = default;
};

struct FrameDescription {
    // False when the bytes cannot be read as a frame: then the last field
    // (if any; none for no bytes) is the one that stops the reading.
    bool isFrame = false;
    std::vector<FrameField> fields;
};

FrameDescription describeFrame(std::string_view bytes);

// What describeFrame finds first wrong with the bytes, without describing
// them: cheap enough for every read of a stream.
enum class FrameProblem {
    None,        // a frame, its check value right
    StartByte,   // the first byte is not STX
    Length,      // fewer bytes than the shortest frame, or not as many as the length byte says
    CheckValue,  // a frame whose check value is wrong
};
// Nothing for no bytes.
std::optional<FrameProblem> frameProblem(std::string_view bytes);

// "STX", "length", "device ID", "command", "card number", "check value", "size".
const char *frameFieldName(FrameFieldName name);
// "unchecked", "right", "wrong".
const char *frameVerdictName(FrameVerdict verdict);

// The description as prose, one line per finding, for example
//   length 10: 16 bytes follow
//   device ID "01", command "A1"
//   card number "1234567890"
//   check value "60": right
// or, for bytes that are not a frame, one line saying why.
std::vector<std::string> frameDescriptionLines(const FrameDescription &description);
