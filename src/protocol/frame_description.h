#pragma once
// Reads bytes a device sent as a frame, for the firmware developer looking
// at them: what each field holds and whether the check value is right. The
// console itself never checks a received frame; this only describes it.

#include <string>
#include <string_view>
#include <vector>

// One line per finding, for example
//   length 0x10: 16 bytes follow
//   device ID "01", command "A1"
//   card number "1234567890"
//   check value "70": right
// or, for bytes that are not a frame, one line saying why.
std::vector<std::string> describeFrame(std::string_view bytes);
