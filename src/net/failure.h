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

// Every failure text of the socket layer, built in one place.
namespace SocketFailure {
// "Windows socket error: <system text> (<code>), on API '<api>'": the wording
// operators of the original console know, kept on every platform.
Failure systemCall(int errorCode, const char *api);
Failure asynchronous(int errorCode);
Failure cannotCreateSocket();
Failure portChangeWhileActive();
}  // namespace SocketFailure

// Any positional lookup (connection list, client list) that misses.
Failure listIndexOutOfBounds(int index);
