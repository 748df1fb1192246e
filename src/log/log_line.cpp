// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_line.h"

// The result points into the line's bytes or into scratch, so both must outlive it.
std::string_view lineUtf8(const LogLine &line, std::string &scratch)
{
    if (!line.bytes.empty() || line.text.isEmpty())
        return line.bytes;
    scratch = line.text.toStdString();
    return scratch;
}
