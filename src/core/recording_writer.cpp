// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording_writer.h"

#include <csignal>
#include <pthread.h>

namespace {
// Buffers kept for reuse: enough for the writer to keep pace.
constexpr std::size_t keptSpares = 4;

// A failure notice reaches the owner's thread through Qt's event queue,
// whose lock lies inside Qt's library. ThreadSanitizer cannot see that lock,
// so it would take the notice's use there for a race with its making here.
// This lock, held while the notice is made and posted, and taken again
// before the notice is read or destroyed, puts the same order where the
// sanitizer sees it. Failures are rare; the records' path never takes it.
// Recursive: the copies Qt makes and drops while posting are destroyed
// under it.
std::recursive_mutex &noticeHandOver()
{
    static std::recursive_mutex lock;
    return lock;
}

// What a failure notice carries to the owner's thread.
class FailureDelivery {
public:
    FailureDelivery(RecordingWriter::FailureNotice notice, const RecordingWriter *writer, QString reason)
        : m_notice(std::move(notice)), m_writer(writer), m_reason(std::move(reason))
    {
    }
    FailureDelivery(const FailureDelivery &) = default;
    FailureDelivery &operator=(const FailureDelivery &) = delete;
    ~FailureDelivery() { waitForHandOver(); }

    void operator()() const
    {
        waitForHandOver();
        m_notice(m_writer, m_reason);
    }

private:
    static void waitForHandOver() { const std::lock_guard<std::recursive_mutex> order(noticeHandOver()); }

    RecordingWriter::FailureNotice m_notice;
    const RecordingWriter *m_writer;
    QString m_reason;
};
}  // namespace

// Moves chunks of bytes from the thread that calls hand() to a second thread running run(),
// through one queue guarded by the mutex. run() passes each chunk to the subclass's write() with
// the lock released, then keeps the emptied buffer for spareBuffer(). The backlog grows in hand()
// and shrinks in written(), so it still counts the unwritten part of the chunk under way.
// startThread() has to come before end(), which waits for the flag run() sets last and then joins
// or detaches the thread.
RecordingWriter::RecordingWriter(QObject *owner, FailureNotice notice) : m_owner(owner), m_notice(std::move(notice)) {}

RecordingWriter::~RecordingWriter() = default;

void RecordingWriter::startThread(const std::shared_ptr<RecordingWriter> &writer)
{
    // The lambda's own shared_ptr keeps the object alive until run() returns, even after end() has
    // detached the thread.
    writer->m_thread = std::thread([writer] { writer->run(); });
}

void RecordingWriter::hand(std::string chunk, const std::function<void()> &count)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Counted before the move below, which leaves the string's size unspecified.
        m_backlog += chunk.size();
        if (count)
            count();
        m_chunks.push_back(std::move(chunk));
    }
    m_wake.notify_one();
}

std::size_t RecordingWriter::backlog() const
{
    return m_backlog;
}

std::string RecordingWriter::spareBuffer(std::size_t capacity)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spares.empty()) {
            std::string spare = std::move(m_spares.back());
            m_spares.pop_back();
            return spare;
        }
    }
    std::string fresh;
    fresh.reserve(capacity);
    return fresh;
}

bool RecordingWriter::end(bool writeAll, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Cleared under the lock that failed() takes, so no new notice is posted to the owner from
    // here on.
    m_owner = nullptr;
    m_stopping = true;
    if (!writeAll)
        m_abandoned = true;
    m_wake.notify_one();
    const bool ended = m_endedSignal.wait_for(lock, wait, [this] { return m_ended; });
    if (!ended)
        m_abandoned = true;
    lock.unlock();
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
    return ended;
}

bool RecordingWriter::stillWanted() const
{
    return !m_abandoned;
}

void RecordingWriter::written(std::size_t bytes, const std::function<void()> &count)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_backlog -= bytes;
    if (count)
        count();
}

bool RecordingWriter::failed(const QString &reason)
{
    m_failed = true;
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_owner) {
        const std::lock_guard<std::recursive_mutex> order(noticeHandOver());
        QMetaObject::invokeMethod(m_owner, FailureDelivery(m_notice, this, reason), Qt::QueuedConnection);
    }
    return false;
}

void RecordingWriter::run()
{
#ifndef _WIN32
    // A pipe whose reader left fails the write with EPIPE instead of ending
    // the whole program. (Windows has no such signal.)
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
#endif

    for (;;) {
        std::string chunk;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_chunks.empty(); });
            if (m_abandoned || m_chunks.empty())
                break;
            chunk = std::move(m_chunks.front());
            m_chunks.pop_front();
        }
        if (!write(chunk))
            break;
        chunk.clear();
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spares.size() < keptSpares)
            m_spares.push_back(std::move(chunk));
    }
    finish(m_failed);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    m_endedSignal.notify_all();
}
