// SPDX-License-Identifier: GPL-3.0-or-later
#include "refusal.h"

// Fills a refusal's text in one scan.
std::string refusalText(const Refusal &refusal)
{
    if (!refusal.what)
        return {};
    std::string filled;
    for (const char *at = refusal.what->text; *at; ++at) {
        // One digit counts, so "%10" is argument 1 followed by "0".
        const int number = at[0] == '%' && at[1] >= '1' && at[1] <= '9' ? at[1] - '0' : 0;
        if (number >= 1 && std::size_t(number) <= refusal.arguments.size()) {
            filled += refusal.arguments[std::size_t(number) - 1];
            ++at;
        } else {
            // A number beyond the arguments stays as written.
            filled += *at;
        }
    }
    return filled;
}
