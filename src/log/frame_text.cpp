// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_text.h"

// Grows the string once by three characters a byte, then writes the dump in place behind the
// prefix.
void FrameText::append(std::string &out, LogLineKind kind, std::string_view bytes)
{
    out += prefix(kind);
    const std::size_t at = out.size();
    out.resize(at + hexDumpCharsPerByte * bytes.size());
    writeHexDumpText(bytes, out.data() + at);
}
