// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why cardsim refused what it was given (its command line, a capture), as a
// value: which refusal it is, a row of the refusing part's table (its kind
// and its text, %1 to %9 for the arguments), and the words it quotes. Only
// the front words it (refusalText), so the parts say which, never how.

#include <string>
#include <vector>

struct RefusalText {
    const char *kind;  // "unknown_option"
    const char *text;  // "unknown option %1"
};

struct Refusal {
    const RefusalText *what = nullptr;
    std::vector<std::string> arguments;
};

// The text with its arguments put in, in one pass (an argument that holds
// "%1" stays as it is).
std::string refusalText(const Refusal &refusal);
