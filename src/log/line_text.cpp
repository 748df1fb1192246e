#include "line_text.h"

#include "escaped_text.h"
#include "line_details.h"

void appendLineText(std::string &out, LogLineKind kind, std::string_view bytes)
{
    if (kind == LogLineKind::Text)
        appendEscapedText(out, bytes);
    else
        appendFrameText(out, kind, bytes);
}

QByteArray savedLine(const LogStore::Line &line, bool withTimes)
{
    std::string saved;
    if (withTimes) {
        if (!line.typed)
            saved += lineTime(line.timeMs).toStdString();
        saved += '\t';
    }
    appendLineText(saved, line.kind, line.bytes);
    saved += '\n';
    return QByteArray::fromStdString(saved);
}
