// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_text.h"

#include "escaped_text.h"
#include "frame_text.h"

// Turns a log line into text for the view or for a file. Frames go through FrameText on both
// paths; text lines are escaped only on the file path.
QString shownText(const LogLine &line)
{
    if (line.isFrame()) {
        std::string text;
        FrameText::append(text, line.kind, line.bytes);
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    if (!line.text.isEmpty())
        return line.text;
    return QString::fromUtf8(line.bytes.data(), qsizetype(line.bytes.size()));
}

QString LogLine::rendered() const
{
    return shownText(*this);
}

void appendFileText(std::string &out, const LogLine &line)
{
    if (line.isFrame()) {
        FrameText::append(out, line.kind, line.bytes);
        return;
    }
    // The returned view may point into scratch, so scratch has to live until the append is done.
    std::string scratch;
    appendEscapedText(out, lineUtf8(line, scratch));
}

void appendFileLine(std::string &out, const LogLine &line, LineTimeText *times)
{
    if (times) {
        if (!line.typed)
            out += times->of(line.timeMs);
        out += '\t';
    }
    appendFileText(out, line);
    // Added after the escaping, so this line end stays a real one.
    out += '\n';
}
