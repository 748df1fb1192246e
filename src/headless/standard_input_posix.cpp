// SPDX-License-Identifier: GPL-3.0-or-later
#include "standard_input.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Reads standard input without blocking: the constructor saves the descriptor's flags and adds
// O_NONBLOCK, a notifier turns readiness into readable(), and the destructor puts the flags back.
struct StandardInput::System {
    QSocketNotifier *notifier = nullptr;
    int flags = 0;  // restored at the end: a terminal's flags are the shell's too
};

StandardInput::StandardInput(QObject *parent) : QObject(parent), m_system(std::make_shared<System>())
{
    m_system->flags = ::fcntl(STDIN_FILENO, F_GETFL);
    ::fcntl(STDIN_FILENO, F_SETFL, m_system->flags | O_NONBLOCK);
    m_system->notifier = new QSocketNotifier(qintptr(STDIN_FILENO), QSocketNotifier::Read, this);
    connect(m_system->notifier, &QSocketNotifier::activated, this, &StandardInput::readable);
}

StandardInput::~StandardInput()
{
    ::fcntl(STDIN_FILENO, F_SETFL, m_system->flags);
}

int StandardInput::read(char *buffer, int size)
{
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, std::size_t(size));
        if (got >= 0)
            return int(got);
        // A read interrupted by a signal is tried again; an open but empty pipe gives EAGAIN, and
        // so -1.
        if (errno != EINTR)
            return -1;
    }
}

void StandardInput::setWatching(bool watching)
{
    // The notifier reports a state, not an arrival, so bytes left unread while it was off are
    // announced once it is on again.
    m_system->notifier->setEnabled(watching);
}
