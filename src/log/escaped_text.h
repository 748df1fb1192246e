// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text made safe for one line of a terminal or a file: every control
// character (C0, DEL and C1) as \xNN with uppercase digits, and the backslash
// doubled, so a card number holding a line feed stays on its line, ESC cannot
// drive the terminal, and "\x1B" sent as four characters cannot pass for an
// escaped ESC. Standard output, saved logs and recordings all write text
// lines through this one function.

#include <string>
#include <string_view>

// Adds `utf8` (valid UTF-8) to `out`, escaped.
void appendEscapedText(std::string &out, std::string_view utf8);
