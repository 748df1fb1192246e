#include "line_time.h"

#include <QDateTime>

#include <cstdlib>

QString lineTime(qint64 timeMs, TimeStyle style)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeMs);
    const QString text = local.toString(Qt::ISODateWithMs);  // no offset for local time
    if (style == TimeStyle::Local)
        return text;
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return text + (offset < 0 ? u'-' : u'+')
         + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

const std::string &LineTimeText::of(qint64 timeMs)
{
    if (timeMs != m_timeMs) {
        m_timeMs = timeMs;
        m_text = lineTime(timeMs, m_style).toStdString();
    }
    return m_text;
}
