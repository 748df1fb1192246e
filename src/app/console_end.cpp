// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_end.h"

#include "console_session.h"
#include "termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

ConsoleEnd::ConsoleEnd(ConsoleSession &session, QObject *parent) : QObject(parent), m_session(session)
{
    const int wakeups = terminationWakeupDescriptor();
    if (wakeups < 0) {
        m_installError = QStringLiteral("Termination signals cannot be caught (%1), and one would end the console "
                                        "with its output unwritten: not starting")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // installed() tests this pointer, so it stays null on the failure path above and the
    // destructor then releases nothing.
    m_notifier = new QSocketNotifier(qintptr(wakeups), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        drainTerminationWakeups();
        end();
    });
    // Caught last, once a wakeup already has a notifier connected to turn it into end().
    catchTerminationSignals();
}

ConsoleEnd::~ConsoleEnd()
{
    if (!installed())
        return;
    releaseTerminationSignals();
}

void ConsoleEnd::end()
{
    markTerminationRequested();
    if (m_ended)
        return;
    // Set before stopListening(), so a call to end() made while the connections close returns at
    // the check above and does not stop the session twice.
    m_ended = true;
    m_session.stopListening();
    QCoreApplication::quit();
}
