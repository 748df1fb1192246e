// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the console ends, whatever asks for it: the window closed, the
// headless `quit`, SIGINT, SIGTERM, SIGHUP, or the reader of standard output
// gone (requestTermination()). Each goes through ConsoleEnd::end(), so each
// ends within moments however deep the handlers are nested, and each leaves
// through the normal shutdown (destructors run, recordings and standard
// output are flushed).

#include "termination_request.h"

#include <QObject>
#include <QString>

class QSocketNotifier;
class ConsoleSession;

class ConsoleEnd : public QObject {
    Q_OBJECT
public:
    // Catches SIGINT, SIGTERM and SIGHUP and ends on termination requests.
    // The console must not run when this fails (see installed()): a
    // termination signal would kill it with its output unwritten.
    explicit ConsoleEnd(ConsoleSession &session, QObject *parent = nullptr);
    ~ConsoleEnd() override;

    bool installed() const { return m_notifier != nullptr; }
    // Why the console does not start, when installed() is false: one line.
    QString installError() const { return m_installError; }

    // Marks the end as requested, closes the listener and every connection
    // so no device is read or accepted any more, and quits the event loop
    // and every loop nested in it. Later calls do nothing more.
    void end();

private:
    ConsoleSession &m_session;
    QSocketNotifier *m_notifier = nullptr;
    QString m_installError;
    bool m_ended = false;
};
