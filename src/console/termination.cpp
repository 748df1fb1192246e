#include "termination.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int wakeupPipe[2] = {-1, -1};
std::atomic<bool> requestedFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written from a signal handler");

// Only async-signal-safe work here: the event loop does the rest.
void onTerminationSignal(int signalNumber)
{
    requestedFlag.store(true, std::memory_order_relaxed);
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(wakeupPipe[1], &number, 1);
}
}  // namespace

bool terminationRequested() { return requestedFlag.load(std::memory_order_relaxed); }

TerminationRequests::TerminationRequests(QObject *parent) : QObject(parent)
{
    if (wakeupPipe[0] < 0 && ::pipe2(wakeupPipe, O_CLOEXEC | O_NONBLOCK) < 0)
        return;
    m_notifier = new QSocketNotifier(qintptr(wakeupPipe[0]), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        while (::read(wakeupPipe[0], &number, 1) == 1)
            emit requested(number);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationRequests::~TerminationRequests()
{
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
}
