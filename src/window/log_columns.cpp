// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_columns.h"

#include "frame_description.h"
#include "frame_text.h"
#include "line_match.h"
#include "line_time.h"

#include <algorithm>

QString absoluteTimeText(const LogLine &line)
{
    // The tool tip's text after its date and 'T'.
    constexpr qsizetype dateChars = 11;
    return line.typed ? QString() : lineTime(line.timeMs).mid(dateChars);
}

QString deltaTimeText(const LogLine &line, std::optional<qint64> previousTimeMs)
{
    if (line.typed || !previousTimeMs)
        return {};
    const qint64 delta = line.timeMs - *previousTimeMs;
    const qint64 magnitude = delta < 0 ? -delta : delta;
    return QString(delta < 0 ? u'-' : u'+')
         + QStringLiteral("%1.%2").arg(magnitude / 1000).arg(magnitude % 1000, 3, 10, QChar(u'0'));
}

std::optional<qint64> previousLineTime(const LogStore &store, qsizetype line, qsizetype furthest)
{
    for (qsizetype before = std::min(line, store.size()) - 1; before >= 0 && before >= line - furthest; --before) {
        const LogLine earlier = store.at(before);
        if (!earlier.typed)
            return earlier.timeMs;
    }
    return std::nullopt;
}

// Beside an ASCII column of a characters and its space, the hex has
// c - a - 1 of the view's c columns.
int asciiColumnChars(qreal columns)
{
    const auto bytesBeside = [columns](int chars) { return int(FrameText::bytesFitting(columns - chars - 1)); };
    int chars = 1;
    while (chars < bytesBeside(chars))
        ++chars;
    return chars;
}

QString asciiText(const LogLine &line)
{
    if (!line.isFrame())
        return {};
    QString text;
    text.reserve(qsizetype(line.bytes.size()));
    for (const char c : line.bytes)
        text += QLatin1Char(asciiColumnChar(static_cast<unsigned char>(c)));
    return text;
}

// The bytes whose digits start within the row.
QString asciiOfRow(const LogLine &line, qsizetype start, qsizetype length)
{
    if (!line.isFrame() || length <= 0)
        return {};
    const auto count = qsizetype(line.bytes.size());
    const qsizetype first = FrameText::bytesStartingBefore(line.kind, start);
    const qsizetype end = std::min(count, FrameText::bytesStartingBefore(line.kind, start + length));
    return first < end ? asciiText(line).mid(first, end - first) : QString();
}

LineTint lineTint(const LogLine &line)
{
    switch (line.kind) {
    case LogLineKind::Received: return LineTint::Received;
    case LogLineKind::Sent: return LineTint::Sent;
    case LogLineKind::Text: break;
    }
    return LineTint::Plain;
}

// The console reads only what devices send; what it sends it built itself.
// The first field judged wrong is the reason, as the tool tip's first
// finding is.
FrameMark frameMark(const LogLine &line)
{
    if (line.kind != LogLineKind::Received)
        return FrameMark::None;
    for (const FrameField &field : describeFrame(line.bytes).fields) {
        if (field.verdict != FrameVerdict::Wrong)
            continue;
        switch (field.name) {
        case FrameFieldName::Stx: return FrameMark::NotStx;
        case FrameFieldName::Size: return FrameMark::TooShort;
        case FrameFieldName::Length: return FrameMark::WrongLength;
        case FrameFieldName::CheckValue: return FrameMark::WrongCheck;
        case FrameFieldName::DeviceId:
        case FrameFieldName::Command:
        case FrameFieldName::CardNumber: break;
        }
    }
    return FrameMark::None;
}
