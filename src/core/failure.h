// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure the operator is told about. A step that throws it ends its event
// handler, and everything the handler was called from, up to the event
// dispatch that reports it (see event_dispatch.h).
class Failure : public std::exception {
public:
    explicit Failure(QString message);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Any positional lookup (connection list, client list) that misses.
Failure listIndexOutOfBounds(int index);
