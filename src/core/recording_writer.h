// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The writer thread behind a recording to a file (Record to File, Record
// Capture): the recording hands over chunks of records as the console
// appends; the thread turns them into the file's bytes and writes them, so
// the receive path only copies.

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Shared by the recording and its thread: the thread holds it too, so a
// writer the recording stopped waiting for can finish the write it is
// blocked in on its own, whatever became of the recording. What each kind
// of recording counts (lines, packets) lives in the subclass, guarded by
// the same lock (locked()).
class RecordingWriter {
public:
    // Called on the owner's thread, through its event loop, when writing
    // failed, unless the owner let the writer go meanwhile.
    using FailureNotice = std::function<void(const RecordingWriter *writer, const QString &reason)>;

    RecordingWriter(QObject *owner, FailureNotice notice);
    virtual ~RecordingWriter();
    RecordingWriter(const RecordingWriter &) = delete;
    RecordingWriter &operator=(const RecordingWriter &) = delete;

    static void startThread(const std::shared_ptr<RecordingWriter> &writer);

    // Hands a chunk over; `count` runs under the lock, for the subclass's
    // own counts.
    void hand(std::string chunk, const std::function<void()> &count = {});
    // Bytes handed over and not yet written.
    std::size_t backlog() const;
    // An emptied buffer whose pages are already in memory, or a new one of
    // `capacity`: fresh pages cost the busy path a fault each.
    std::string spareBuffer(std::size_t capacity);

    // Ends the writer, after writing everything handed over (writeAll) or
    // after the piece under way. True when it ended within `wait`; otherwise
    // it is left to end on its own and may still add to the file.
    bool end(bool writeAll, std::chrono::milliseconds wait);

protected:
    // On the thread: writes a chunk, calling written() as pieces of it reach
    // the file and stopping when stillWanted() says no; false when writing
    // failed (failed() told why) or it stopped.
    virtual bool write(std::string &chunk) = 0;
    // On the thread, after the last chunk: closes the file. When writing
    // had failed (afterFailure) the owner was told already; otherwise a
    // failure to close is told with failed().
    virtual void finish(bool afterFailure) = 0;

    // False once the recording abandoned the writer.
    bool stillWanted() const;
    // `bytes` of the chunk under way reached the file; `count` runs under
    // the lock.
    void written(std::size_t bytes, const std::function<void()> &count = {});
    // Tells the owner why writing failed; returns false.
    bool failed(const QString &reason);
    // Runs `read` under the lock, for what the subclass counts.
    template <typename Read>
    auto locked(Read read) const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return read();
    }

private:
    void run();

    std::thread m_thread;
    bool m_failed = false;  // the writer thread's own
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_endedSignal;
    // Guarded by m_mutex:
    QObject *m_owner;  // cleared when the owner lets the writer go
    FailureNotice m_notice;
    std::deque<std::string> m_chunks;
    std::vector<std::string> m_spares;  // written chunks' buffers, for the next ones
    bool m_stopping = false;
    bool m_ended = false;
    // Changed under m_mutex, read without it: the recording asks for the
    // backlog at every hand-over and the thread whether it is still wanted
    // at every piece, and neither should wait for the other's lock.
    std::atomic<std::size_t> m_backlog = 0;
    std::atomic<bool> m_abandoned = false;
};
