// SPDX-License-Identifier: GPL-3.0-or-later
#include "standard_input.h"

#include <QPointer>

#include <windows.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
// What the thread reads ahead of the event loop, at most: a writer that
// never stops waits in its pipe, as on Linux.
constexpr std::size_t readAheadBytes = 64 * 1024;
constexpr DWORD readPieceBytes = 16 * 1024;
}  // namespace

// Shared by the reader thread and the object, which may go first: the
// thread stays in its read until the program ends.
struct StandardInput::System {
    std::mutex mutex;
    std::condition_variable roomLeft;
    QByteArray waiting;
    bool ended = false;
    bool told = false;  // readable() is on its way for what waits
    bool watching = true;
    QPointer<StandardInput> owner;

    // With the lock held: tells the owner, once, that bytes or the end wait.
    void tellOwner()
    {
        if (told || !watching || !owner)
            return;
        told = true;
        QMetaObject::invokeMethod(owner.data(), &StandardInput::readable, Qt::QueuedConnection);
    }
};

namespace {
void readUntilTheEnd(std::shared_ptr<StandardInput::System> system)
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    char piece[readPieceBytes];
    for (;;) {
        DWORD got = 0;
        const bool read = input && input != INVALID_HANDLE_VALUE
                       && ::ReadFile(input, piece, sizeof piece, &got, nullptr);
        std::unique_lock<std::mutex> lock(system->mutex);
        if (!read || got == 0) {
            system->ended = true;
            system->tellOwner();
            return;
        }
        system->waiting.append(piece, qsizetype(got));
        system->tellOwner();
        system->roomLeft.wait(lock,
                              [&] { return system->waiting.size() < qsizetype(readAheadBytes) || !system->owner; });
    }
}
}  // namespace

StandardInput::StandardInput(QObject *parent) : QObject(parent)
{
    auto system = std::make_shared<System>();
    system->owner = this;
    m_system = system;
    std::thread(readUntilTheEnd, system).detach();
}

StandardInput::~StandardInput()
{
    std::lock_guard<std::mutex> lock(m_system->mutex);
    m_system->owner = nullptr;
    m_system->roomLeft.notify_all();
}

int StandardInput::read(char *buffer, int size)
{
    std::lock_guard<std::mutex> lock(m_system->mutex);
    m_system->told = false;
    if (m_system->waiting.isEmpty())
        return m_system->ended ? 0 : -1;
    const int taken = int(std::min<qsizetype>(size, m_system->waiting.size()));
    std::memcpy(buffer, m_system->waiting.constData(), std::size_t(taken));
    m_system->waiting.remove(0, taken);
    m_system->roomLeft.notify_all();
    return taken;
}

void StandardInput::setWatching(bool watching)
{
    std::lock_guard<std::mutex> lock(m_system->mutex);
    m_system->watching = watching;
    if (watching && (!m_system->waiting.isEmpty() || m_system->ended))
        m_system->tellOwner();
}
