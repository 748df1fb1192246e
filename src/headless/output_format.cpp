// SPDX-License-Identifier: GPL-3.0-or-later
#include "output_format.h"

#include "json_format.h"
#include "text_format.h"

// Picks the implementation behind the common interface; each call returns a fresh object the
// caller owns.
std::unique_ptr<OutputFormat> OutputFormat::make(Kind kind)
{
    if (kind == Kind::Json)
        return std::make_unique<JsonFormat>();
    // Kinds other than Json end here.
    return std::make_unique<TextFormat>();
}
