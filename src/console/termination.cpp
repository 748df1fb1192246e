/*
 * Turns termination signals into an orderly end of the event loop. The signal handler sets
 * requestedFlag and writes a byte to wakeupPipe; the socket notifier then wakes in the event loop,
 * empties the pipe and calls end(), which closes the server socket and quits. Closing the form
 * leads to the same end().
 */
#include "termination.h"

#include "Unit1.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int caughtSignals[] = {SIGINT, SIGTERM, SIGHUP};

int wakeupPipe[2] = {-1, -1};
std::atomic<bool> requestedFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written from a signal handler");

void onTerminationSignal(int) { requestTermination(); }
}  // namespace

bool terminationRequested() { return requestedFlag.load(std::memory_order_relaxed); }

// Only async-signal-safe work here: the event loop does the rest.
void requestTermination() noexcept
{
    requestedFlag.store(true, std::memory_order_relaxed);
    const int savedErrno = errno;  // a signal may land between a failed call and its errno check
    const unsigned char wake = 1;
    // The pipe does not block, so a full one cannot hang the handler, and the bytes already in it
    // wake the loop just as well. Before the pipe exists the descriptor is -1 and the write fails,
    // but the flag is set.
    [[maybe_unused]] const ssize_t written = ::write(wakeupPipe[1], &wake, 1);
    errno = savedErrno;
}

ConsoleEnd::ConsoleEnd(TForm1 &form, QObject *parent) : QObject(parent), m_form(form)
{
    if (wakeupPipe[0] < 0 && ::pipe2(wakeupPipe, O_CLOEXEC | O_NONBLOCK) < 0) {
        m_installError = QStringLiteral("Termination signals cannot be caught (%1), and one would end the console "
                                        "with its output unwritten: not starting")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_notifier = new QSocketNotifier(qintptr(wakeupPipe[0]), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char wake = 0;
        // Empties the pipe, so several signals lead to one end(). The read fails once nothing is
        // left, which ends the loop.
        while (::read(wakeupPipe[0], &wake, 1) == 1) {
        }
        end();
    });
    connect(&form, &TForm1::closed, this, &ConsoleEnd::end);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last, when the pipe and the notifier are ready to pass a signal on.
    for (const int signalNumber : caughtSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

ConsoleEnd::~ConsoleEnd()
{
    if (!installed())
        return;
    for (const int signalNumber : caughtSignals)
        ::signal(signalNumber, SIG_DFL);
}

void ConsoleEnd::end()
{
    requestedFlag.store(true, std::memory_order_relaxed);
    // A further signal or the form's closing may call this again; the socket is closed and quit()
    // called on the first call.
    if (m_ended)
        return;
    m_ended = true;
    m_form.ServerSocket1->close();
    QCoreApplication::quit();
}
