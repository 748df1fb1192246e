// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_time.h"

#include <QDateTime>

#include <cstdlib>

// Writes millisecond times as local ISO 8601 text, with the offset from UTC on request. lineTime
// does the work; LineTimeText remembers its last result and LineTimeTable one result for each
// second.
QString lineTime(qint64 timeMs, TimeStyle style)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeMs);
    const QString text = local.toString(Qt::ISODateWithMs);  // no offset for local time
    if (style == TimeStyle::Local)
        return text;
    const int offset = local.offsetFromUtc();
    // The sign is taken off first and written separately: an offset of -12600 s is 210 minutes,
    // written "-03:30".
    const int minutes = std::abs(offset) / 60;
    return text + (offset < 0 ? u'-' : u'+')
         + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

// The reference is to m_text, which the next call with another time overwrites.
const std::string &LineTimeText::of(qint64 timeMs)
{
    if (timeMs != m_timeMs) {
        m_timeMs = timeMs;
        m_text = lineTime(timeMs, m_style).toStdString();
    }
    return m_text;
}

std::string LineTimeTable::of(qint64 timeMs)
{
    // Rounds down before the epoch too, so the millisecond stays within 0 to 999: -1 gives second
    // -1 and millisecond 999.
    const qint64 second = timeMs >= 0 ? timeMs / 1000 : -((-timeMs + 999) / 1000);
    const int millisecond = int(timeMs - second * 1000);
    std::string &secondText = m_secondText[second];
    if (secondText.empty())
        secondText = lineTime(second * 1000, m_style).toStdString();
    // "yyyy-MM-ddTHH:mm:ss.zzz", then the offset if any; a year of other
    // than four digits is worked out whole.
    constexpr std::size_t dot = 19;
    if (secondText.size() < dot + 4 || secondText[dot] != '.')
        return lineTime(timeMs, m_style).toStdString();
    std::string text = secondText;
    text[dot + 1] = char('0' + millisecond / 100);
    text[dot + 2] = char('0' + millisecond / 10 % 10);
    text[dot + 3] = char('0' + millisecond % 10);
    return text;
}
