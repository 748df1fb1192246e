// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_filter.h"

#include "frame_description.h"
#include "ipv4_text.h"
#include "line_text.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
// Decides whether a log line passes a filter, finds the device address a line is about, and puts
// the filter into words for the view. Addresses are matched as whole runs of digits and dots,
// which this test delimits for both the search for a known address and the scan for an unknown
// one. Frames are judged by their origin alone, text lines by their origin first and their shown
// text second.
bool partOfAddress(QChar c)
{
    return c.isDigit() || c == u'.';
}
}  // namespace

bool namesAddress(QStringView text, QStringView address)
{
    // indexOf finds an empty string at every position, so without this an empty address could
    // count as named.
    if (address.isEmpty())
        return false;
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(address, from);
        if (at < 0)
            return false;
        const qsizetype end = at + address.size();
        if ((at == 0 || !partOfAddress(text[at - 1])) && (end == text.size() || !partOfAddress(text[end])))
            return true;
        // A rejected place does not end the search; a later one may stand alone.
        from = at + 1;
    }
}

QString lineAddress(const LogLine &line)
{
    // A frame returns its origin even when that is empty; its hex dump is never searched for an
    // address.
    if (line.isFrame() || !line.origin.peerAddress.isEmpty())
        return line.origin.peerAddress;
    const QString text = shownText(line);
    for (qsizetype i = 0; i < text.size();) {
        // A candidate starts only where a run of digits and dots starts, never in its middle.
        if (!text[i].isDigit() || (i > 0 && partOfAddress(text[i - 1]))) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && partOfAddress(text[end]))
            ++end;
        const QStringView candidate = QStringView(text).mid(i, end - i);
        if (parseDottedDecimal(candidate))
            return candidate.toString();
        // A run that is no address, such as "12.5", is skipped whole.
        i = end;
    }
    return {};
}

bool isBadFrame(const LogLine &line)
{
    if (!line.isFrame())
        return false;
    const FrameDescription description = describeFrame(line.bytes);
    // Bytes that do not form a frame are bad outright; otherwise one wrong field is enough.
    return !description.isFrame || std::ranges::any_of(description.fields, [](const FrameField &field) {
        return field.verdict == FrameVerdict::Wrong;
    });
}

namespace {

// A line whose origin says which device it is about is that device's; one
// without, the device it names.
bool aboutDevice(const LogLine &line, const QString &address)
{
    if (line.isFrame() || !line.origin.peerAddress.isEmpty())
        return line.origin.peerAddress == address;
    // What the operator typed does not belong to a device, even if it names the address.
    return !line.typed && namesAddress(shownText(line), address);
}

bool ofKind(const LogLine &line, LineFilter::Kind kind)
{
    switch (kind) {
    case LineFilter::Kind::All: return true;
    case LineFilter::Kind::Received: return line.kind == LogLineKind::Received;
    case LineFilter::Kind::Sent: return line.kind == LogLineKind::Sent;
    case LineFilter::Kind::Events: return !line.isFrame() && !line.typed;
    }
    return false;
}

}  // namespace

// The cheap tests first: the frame description is read last.
bool LineFilter::accepts(const LogLine &line) const
{
    // badFramesOnly appears twice so that text lines drop out before any text search or frame
    // description. Combined with Events it lets nothing through, since events are never frames.
    return ofKind(line, kind) && (!badFramesOnly || line.isFrame()) && (address.isEmpty() || aboutDevice(line, address))
        && (!badFramesOnly || isBadFrame(line));
}

QString LineFilter::description() const
{
    // The lambda sees only a pointer, so each literal is marked with QT_TRANSLATE_NOOP for the
    // translation tools to collect it.
    const auto said = [](const char *text) { return QCoreApplication::translate("LineFilter", text); };
    QString lines;
    switch (kind) {
    case Kind::All: lines = badFramesOnly ? said(QT_TRANSLATE_NOOP("LineFilter", "Bad Frames")) : QString(); break;
    case Kind::Received:
        lines = badFramesOnly ? said(QT_TRANSLATE_NOOP("LineFilter", "Bad Received Frames"))
                              : said(QT_TRANSLATE_NOOP("LineFilter", "Received Frames"));
        break;
    case Kind::Sent:
        lines = badFramesOnly ? said(QT_TRANSLATE_NOOP("LineFilter", "Bad Sent Frames"))
                              : said(QT_TRANSLATE_NOOP("LineFilter", "Sent Frames"));
        break;
    // Events has no wording for bad frames; badFramesOnly does not change it.
    case Kind::Events: lines = said(QT_TRANSLATE_NOOP("LineFilter", "Events")); break;
    }
    if (address.isEmpty())
        return lines;
    // With every kind shown and no bad-frame condition, lines is empty and the address stands
    // alone, without a trailing comma.
    return lines.isEmpty() ? address : address + QStringLiteral(", ") + lines;
}
