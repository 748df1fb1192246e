#pragma once
// A line as a handler appends it to a log: text, or the raw bytes of a frame
// received or sent, with the time it was appended and, for frames, the
// connection's address and list position at that moment.

#include <QString>

#include <cstdint>
#include <string_view>

enum class LogLineKind : std::uint8_t { Text, Received, Sent };

struct LineOrigin {
    QString peerAddress;
    int position = -1;
};

struct LogLine {
    LogLineKind kind = LogLineKind::Text;
    QString text;             // Text lines
    std::string_view bytes;   // frame lines: the bytes, borrowed for the call
    qint64 timeMs = 0;        // milliseconds since the epoch
    LineOrigin origin;        // frame lines

    bool isFrame() const { return kind != LogLineKind::Text; }
    // The line as the window shows it ("     Re: 02 10 ...").
    QString rendered() const;
};

// "     Re: " or "Send-->: ": what precedes a frame's hex dump text.
std::string_view framePrefix(LogLineKind kind);

// A frame's line as the window shows it ("     Re: 02 10 ... "), added to out.
void appendFrameText(std::string &out, LogLineKind kind, std::string_view bytes);

// Local ISO 8601 time to the millisecond, worked out once per millisecond:
// lines come far faster than the clock moves.
class LineTimeText {
public:
    const std::string &of(qint64 timeMs);

private:
    qint64 m_timeMs = -1;
    std::string m_text;
};
