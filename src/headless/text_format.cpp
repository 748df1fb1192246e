#include "text_format.h"

#include "line_text.h"

void TextFormat::appendLogLine(std::string &out, const LogLine &line, std::string_view log)
{
    out += m_time.of(line.timeMs);
    out += " [";
    out += log;
    out += "] ";
    appendFileText(out, line);
    out += '\n';
}

void TextFormat::appendList(std::string &out, const QStringList &entries, int count, qint64 timeMs)
{
    out += m_time.of(timeMs);
    out += " [list] count " + std::to_string(count) + '\n';
    for (const QString &entry : entries) {
        out += m_time.of(timeMs);
        out += " [list] " + entry.toStdString() + '\n';
    }
}

void TextFormat::appendListening(std::string &out, int port, qint64 timeMs)
{
    out += m_time.of(timeMs);
    out += " [listening] port " + std::to_string(port) + '\n';
}

std::string TextFormat::errorLine(const QString &shownMessage, qint64 timeMs)
{
    return (lineTime(timeMs) + QStringLiteral(" error: ") + shownMessage).toStdString() + '\n';
}
