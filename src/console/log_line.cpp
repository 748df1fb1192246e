/*
 * Turns log lines and their times into text; in appendShownText() a frame becomes its prefix and a
 * hex dump, while a text line stays as it is.
 */
#include "log_line.h"

#include "hex.h"
#include "log_lines.h"

#include <QDateTime>

std::string_view framePrefix(LogLineKind kind)
{
    return kind == LogLineKind::Sent ? std::string_view("Send-->: ") : std::string_view("     Re: ");
}

QString LogLine::rendered() const
{
    switch (kind) {
    case LogLineKind::Received: return LogLines::received(bytes);
    case LogLineKind::Sent: return LogLines::sent(bytes);
    case LogLineKind::Text: break;
    }
    return text;
}

void appendShownText(std::string &out, const LogLine &line)
{
    if (!line.isFrame()) {
        out += line.text.toStdString();
        return;
    }
    out += framePrefix(line.kind);
    // Kept as an index because resize() may move the buffer. The dump takes three characters a
    // byte.
    const std::size_t at = out.size();
    out.resize(at + line.bytes.size() * 3);
    writeHexDumpText(line.bytes, out.data() + at);
}

const std::string &LineTimeText::of(qint64 timeMs)
{
    // Lines of the same millisecond reuse the text. The returned reference shows another time
    // after a call with a different one.
    if (timeMs != m_timeMs) {
        m_timeMs = timeMs;
        m_text = QDateTime::fromMSecsSinceEpoch(timeMs).toString(Qt::ISODateWithMs).toStdString();
    }
    return m_text;
}
