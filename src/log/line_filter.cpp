#include "line_filter.h"

#include "ipv4_text.h"
#include "line_text.h"

namespace {
bool partOfAddress(QChar c)
{
    return c.isDigit() || c == u'.';
}
}  // namespace

bool namesAddress(QStringView text, QStringView address)
{
    if (address.isEmpty())
        return false;
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(address, from);
        if (at < 0)
            return false;
        const qsizetype end = at + address.size();
        if ((at == 0 || !partOfAddress(text[at - 1])) && (end == text.size() || !partOfAddress(text[end])))
            return true;
        from = at + 1;
    }
}

QString lineAddress(const LogLine &line)
{
    if (line.isFrame())
        return line.origin.peerAddress;
    const QString text = shownText(line);
    for (qsizetype i = 0; i < text.size();) {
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
        i = end;
    }
    return {};
}

bool LineFilter::accepts(const LogLine &line) const
{
    switch (kind) {
    case Kind::Device:
        if (line.isFrame())
            return line.origin.peerAddress == address;
        return !line.typed && namesAddress(shownText(line), address);
    case Kind::Received: return line.kind == LogLineKind::Received;
    case Kind::Sent: return line.kind == LogLineKind::Sent;
    case Kind::Events: return !line.isFrame() && !line.typed;
    }
    return false;
}

QString LineFilter::description() const
{
    switch (kind) {
    case Kind::Device: return address;
    case Kind::Received: return QStringLiteral("Received Frames");
    case Kind::Sent: return QStringLiteral("Sent Frames");
    case Kind::Events: return QStringLiteral("Events");
    }
    return {};
}
