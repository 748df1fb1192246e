// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Devices the allowed networks turn away, told without flooding the log:
// the first refusal of an address at once, then at most one line a minute
// for it, with how many more came meanwhile. The addresses kept for that
// are bounded: past the bound, refusals are only counted together, so a
// flood from any number of addresses costs no memory that grows.

#include "session_events.h"

#include <QHash>
#include <QObject>
#include <QTimer>

class RefusalLog : public QObject {
    Q_OBJECT
public:
    static constexpr int trackedAddresses = 4096;
    static constexpr qint64 windowMs = 60000;

    explicit RefusalLog(SessionEvents &events, QObject *parent = nullptr);

    void refused(const QString &peerAddress);

private:
    void endWindows();

    struct Seen {
        qint64 windowStartMs = 0;
        qint64 repeats = 0;  // refusals since the line that began the window
    };
    SessionEvents &m_events;
    QHash<QString, Seen> m_seen;
    qint64 m_untracked = 0;  // refusals of addresses past the bound, this window
    qint64 m_untrackedWindowStartMs = 0;
    QTimer m_windows;
};
