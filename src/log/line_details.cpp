// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_details.h"

#include "frame_description.h"

#include <QStringList>

// Builds the hover text as a list of strings joined by line ends, so a part that does not apply to
// a line leaves no blank line behind.
QString lineDetails(const LogLine &line)
{
    if (line.typed)
        return {};
    QStringList details{lineTime(line.timeMs)};
    if (line.kind == LogLineKind::Received)
        details
            << QStringLiteral("received from %1 at position %2").arg(line.origin.peerAddress).arg(line.origin.position);
    else if (line.kind == LogLineKind::Sent)
        details << QStringLiteral("sent to %1 at position %2").arg(line.origin.peerAddress).arg(line.origin.position);
    // Only received bytes are described; the text for a sent frame ends with its address and
    // position.
    if (line.kind == LogLineKind::Received) {
        for (const std::string &finding : frameDescriptionLines(describeFrame(line.bytes)))
            details << QString::fromStdString(finding);
    }
    return details.join(u'\n');
}
