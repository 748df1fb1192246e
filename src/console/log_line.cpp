#include "log_line.h"

#include "log_lines.h"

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
