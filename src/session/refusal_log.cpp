// SPDX-License-Identifier: GPL-3.0-or-later
#include "refusal_log.h"

#include <QDateTime>

namespace {
// Reports the first refusal from an address at once and folds later ones into a count, which a
// timer ticking each second turns into a summary when the window is over. refused() starts the
// timer, and endWindows() stops it once nothing is tracked or counted.
constexpr int windowCheckMs = 1000;
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
}  // namespace

RefusalLog::RefusalLog(SessionEvents &events, QObject *parent) : QObject(parent), m_events(events)
{
    m_windows.setInterval(windowCheckMs);
    connect(&m_windows, &QTimer::timeout, this, &RefusalLog::endWindows);
}

void RefusalLog::refused(const QString &peerAddress)
{
    const auto found = m_seen.find(peerAddress);
    if (found != m_seen.end()) {
        ++found->repeats;
        return;
    }
    if (m_seen.size() >= trackedAddresses) {
        if (m_untracked++ == 0)
            m_untrackedWindowStartMs = nowMs();
        m_windows.start();
        return;
    }
    m_seen.insert(peerAddress, Seen{nowMs(), 0});
    m_windows.start();
    m_events.tell(&SessionEvents::connectionRefused, {peerAddress, 0});
}

// A window that saw more refusals ends in one line and a new window; one
// that saw none ends with its address forgotten.
void RefusalLog::endWindows()
{
    const qint64 now = nowMs();
    for (auto seen = m_seen.begin(); seen != m_seen.end();) {
        if (now - seen->windowStartMs < windowMs) {
            ++seen;
            continue;
        }
        if (seen->repeats == 0) {
            seen = m_seen.erase(seen);
            continue;
        }
        const qint64 repeats = std::exchange(seen->repeats, 0);
        seen->windowStartMs = now;
        m_events.tell(&SessionEvents::connectionRefused, {seen.key(), repeats});
        ++seen;
    }
    if (m_untracked > 0 && now - m_untrackedWindowStartMs >= windowMs)
        m_events.tell(&SessionEvents::connectionRefused, {QString(), std::exchange(m_untracked, 0)});
    if (m_seen.isEmpty() && m_untracked == 0)
        m_windows.stop();
}
