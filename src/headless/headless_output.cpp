#include "headless_output.h"

#include "console_log.h"
#include "line_text.h"
#include "failure_text.h"
#include "frame_description.h"
#include "termination_request.h"

#include <QDateTime>

#include <cerrno>
#include <cstdio>

namespace {
// Standard output is the process's own: once its reader has gone, nothing
// more is written to it.
bool standardOutputGone = false;

// Received bytes are written in large pieces (when the event loop is about
// to wait, at least every 20 ms, or per 64 KiB), so a stream of device bytes
// costs one write per many lines; every other line is written at once.
constexpr std::size_t flushThreshold = 1 << 16;
constexpr qint64 flushIntervalMs = 20;

const char *kindName(LogLineKind kind) { return kind == LogLineKind::Sent ? "sent" : "received"; }

void appendLowerHex(std::string &out, std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        out += digits[value >> 4];
        out += digits[value & 15];
    }
}

// A received frame's fields, as the log's tool tip reads them, for a rig to
// check without parsing prose: ,"frame":{"fields":[{"name":"STX","offset":0,
// "length":1,"value":"02","verdict":"right","note":""},...]}. Every field has
// all six keys; bytes that are not a frame end with the field that stops the
// reading, verdict "wrong".
void appendFrameFields(std::string &out, std::string_view bytes)
{
    out += ",\"frame\":{\"fields\":[";
    const FrameDescription description = describeFrame(bytes);
    for (std::size_t i = 0; i < description.fields.size(); ++i) {
        const FrameField &field = description.fields[i];
        out += i ? ",{\"name\":\"" : "{\"name\":\"";
        out += frameFieldName(field.name);
        out += "\",\"offset\":" + std::to_string(field.offset) + ",\"length\":" + std::to_string(field.length);
        out += ",\"value\":" + jsonString(QString::fromLatin1(field.value)) + ",\"verdict\":\"";
        out += frameVerdictName(field.verdict);
        out += "\",\"note\":" + jsonString(QString::fromLatin1(field.note)) + '}';
    }
    out += "]}";
}
}  // namespace

std::string jsonString(const QString &text)
{
    std::string json = "\"";
    for (qsizetype i = 0; i < text.size();) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80) {
            // A run of non-ASCII characters in UTF-8, surrogate pairs whole.
            qsizetype end = i;
            while (end < text.size() && text[end].unicode() >= 0x80)
                ++end;
            json += QStringView(text).mid(i, end - i).toUtf8().toStdString();
            i = end;
            continue;
        }
        if (u == u'"' || u == u'\\') {
            json += '\\';
            json += char(u);
        } else if (u < 0x20 || u == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(u));
            json += escape;
        } else {
            json += char(u);
        }
        ++i;
    }
    return json + '"';
}

void HeadlessOutput::mirror(ConsoleLog &log)
{
    log.stopKeepingLines();
    QObject::connect(&log, &ConsoleLog::appended, [this, name = log.name().toStdString()](const LogLine &line) { write(line, name); });
}

// The local time to the millisecond; in JSON with its offset from UTC.
void HeadlessOutput::appendTime(qint64 timeMs)
{
    m_buffer += m_time.of(timeMs);
}

void HeadlessOutput::write(const LogLine &line, const std::string &log)
{
    if (m_format == Format::Text) {
        appendTime(line.timeMs);
        m_buffer += " [" + log + "] ";
        appendFileText(m_buffer, line);
    } else {
        m_buffer += "{\"time\":\"";
        appendTime(line.timeMs);
        m_buffer += "\",\"log\":\"" + log + "\",\"text\":" + jsonString(line.rendered());
        if (line.isFrame()) {
            m_buffer += ",\"kind\":\"";
            m_buffer += kindName(line.kind);
            m_buffer += "\",\"bytes\":\"";
            appendLowerHex(m_buffer, line.bytes);
            m_buffer += "\",\"peer\":" + jsonString(line.origin.peerAddress) + ",\"position\":" + std::to_string(line.origin.position);
            if (line.kind == LogLineKind::Received)
                appendFrameFields(m_buffer, line.bytes);
        }
        m_buffer += '}';
    }
    m_buffer += '\n';
    const bool canWait = line.kind == LogLineKind::Received && m_buffer.size() < flushThreshold
                      && line.timeMs - m_flushedAtMs < flushIntervalMs;
    if (!canWait)
        flush();
}

void HeadlessOutput::writeList(const QStringList &entries, const QString &counter)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_format == Format::Text) {
        appendTime(now);
        m_buffer += " [list] count " + counter.toStdString() + '\n';
        for (const QString &entry : entries) {
            appendTime(now);
            m_buffer += " [list] " + entry.toStdString() + '\n';
        }
    } else {
        m_buffer += "{\"time\":\"";
        appendTime(now);
        m_buffer += "\",\"log\":\"list\",\"count\":" + std::to_string(counter.toInt()) + ",\"entries\":[";
        for (qsizetype i = 0; i < entries.size(); ++i)
            m_buffer += (i ? "," : "") + jsonString(entries[i]);
        m_buffer += "]}\n";
    }
    flush();
}

void HeadlessOutput::writeError(const QString &message)
{
    flush();  // the lines before the failure come first
    const QString shown = failureBoxText(message);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QByteArray line;
    if (m_format == Format::Text) {
        line = (lineTime(now) + QStringLiteral(" error: ") + shown).toUtf8();
    } else {
        line = QByteArray::fromStdString("{\"time\":\"" + lineTime(now, TimeStyle::LocalWithOffset).toStdString()
                                         + "\",\"error\":" + jsonString(shown) + '}');
    }
    line += '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

void HeadlessOutput::flush()
{
    m_flushedAtMs = QDateTime::currentMSecsSinceEpoch();
    if (standardOutputGone) {
        m_buffer.clear();
        return;
    }
    errno = 0;
    bool written = m_buffer.empty() || std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) == m_buffer.size();
    m_buffer.clear();
    written = std::fflush(stdout) == 0 && written;
    if (!written && errno == EPIPE) {
        // The reader left (SIGPIPE is ignored): end as a termination signal
        // does, saying so once rather than at every write that follows.
        standardOutputGone = true;
        writeError(QStringLiteral("Standard output was closed by its reader: the console ends"));
        requestTermination();
    }
}
