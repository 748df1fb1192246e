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

void appendFrameText(std::string &out, LogLineKind kind, std::string_view bytes)
{
    out += framePrefix(kind);
    const std::size_t at = out.size();
    out.resize(at + bytes.size() * 3);
    writeHexDumpText(bytes, out.data() + at);
}

const std::string &LineTimeText::of(qint64 timeMs)
{
    if (timeMs != m_timeMs) {
        m_timeMs = timeMs;
        m_text = QDateTime::fromMSecsSinceEpoch(timeMs).toString(Qt::ISODateWithMs).toStdString();
    }
    return m_text;
}
