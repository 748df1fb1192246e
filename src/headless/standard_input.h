// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard input as the event loop reads it: told when bytes may be there,
// then taken without waiting. On POSIX systems the descriptor itself, made
// non-blocking and watched (standard_input_posix.cpp); on Windows, where
// neither a pipe nor a console can be watched so, a thread of its own
// waits in the read and hands over what it got, never more than a bound
// ahead of the reader (standard_input_windows.cpp).

#include <QObject>

#include <memory>

class StandardInput : public QObject {
    Q_OBJECT
public:
    explicit StandardInput(QObject *parent = nullptr);
    ~StandardInput() override;

    // Bytes read into buffer (at most size), 0 at the end of the input,
    // -1 when nothing is there now.
    int read(char *buffer, int size);
    // While not watching, readable() is not emitted; input waits.
    void setWatching(bool watching);

    // What the system's side keeps (and on Windows shares with its thread).
    struct System;

signals:
    void readable();

private:
    std::shared_ptr<System> m_system;
};
