// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic_capture.h"

#include <QRandomGenerator>

#include <ctime>
#include <utility>

TrafficCapture::TrafficCapture()
{
    // A capture the recorder stopped on its own (a full disk, a slow one)
    // keeps no conversations for the next one.
    QObject::connect(&m_recorder, &PcapRecorder::failed, &m_recorder, [this] {
        // A failure that leaves the recorder running keeps the conversations, so their sequence
        // continues in the same capture.
        if (!m_recorder.isRecording())
            m_conversations.clear();
    });
}

TrafficCapture::~TrafficCapture() = default;

std::int64_t TrafficCapture::now()
{
    timespec time;
    ::clock_gettime(CLOCK_REALTIME, &time);
    // Nanoseconds are cut to whole microseconds: 1 s and 2,500 ns give 1,000,002. The clock is the
    // system's wall clock, so a later call can return an earlier time if that clock is set back.
    return std::int64_t(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

bool TrafficCapture::start(const QString &path, QString *error)
{
    // Comes before the attempt, so a start that fails still ends the previous capture and forgets
    // its conversations.
    stop();
    return m_recorder.start(path, error);
}

// Writes no closing segments for connections still open; a caller that wants them calls endAll()
// first, while the recorder is running.
void TrafficCapture::stop()
{
    m_recorder.stop();
    m_conversations.clear();
}

void TrafficCapture::connected(Key connection, TcpEndpoint device, TcpEndpoint console)
{
    add(connection, device, console, true);
}

void TrafficCapture::joined(Key connection, TcpEndpoint device, TcpEndpoint console)
{
    add(connection, device, console, false);
}

void TrafficCapture::add(Key connection, TcpEndpoint device, TcpEndpoint console, bool handshake)
{
    if (!isRecording())
        return;
    // Initial sequence numbers drawn as a system draws them, so that two
    // captures of the same port pair never look like one connection.
    QRandomGenerator &random = *QRandomGenerator::global();
    // try_emplace leaves an existing entry alone, so without this a key used again would go on
    // with the old conversation and its sequence numbers.
    m_conversations.erase(connection);
    TcpConversation &conversation =
        m_conversations.try_emplace(connection, device, console, random.generate(), random.generate()).first->second;
    // A joined connection writes nothing yet; its first segment comes with its next data.
    if (handshake)
        conversation.open(now(), m_recorder);
}

void TrafficCapture::data(Key connection, TcpConversation::Side from, std::string_view bytes)
{
    if (!isRecording()) {
        // Makes knows() false for every connection, so that each has to join the next capture
        // afresh. While recording, bytes for an unknown key are dropped.
        m_conversations.clear();
        return;
    }
    const auto found = m_conversations.find(connection);
    if (found != m_conversations.end())
        found->second.data(now(), from, bytes, m_recorder);
}

void TrafficCapture::end(TcpConversation &conversation, Ending ending, std::int64_t timeUs)
{
    using Side = TcpConversation::Side;
    switch (ending) {
    case Ending::DeviceClosed: conversation.close(timeUs, Side::Device, m_recorder); break;
    case Ending::DeviceReset: conversation.reset(timeUs, Side::Device, m_recorder); break;
    case Ending::ConsoleClosed: conversation.close(timeUs, Side::Console, m_recorder); break;
    case Ending::ConsoleReset: conversation.reset(timeUs, Side::Console, m_recorder); break;
    }
}

void TrafficCapture::ended(Key connection, Ending ending)
{
    const auto found = m_conversations.find(connection);
    if (found == m_conversations.end())
        return;
    // Copied out and removed before anything is written, so the entry is gone whatever the
    // recorder does, and clearing the map cannot touch the conversation in use.
    TcpConversation conversation = found->second;
    m_conversations.erase(found);
    if (isRecording())
        end(conversation, ending, now());
}

void TrafficCapture::endAll(Ending ending)
{
    // Empties the map even when nothing is being recorded; the closing segments are then written
    // from the detached copy.
    const auto conversations = std::exchange(m_conversations, {});
    if (!isRecording())
        return;
    // Read once, so all the endings carry the same time.
    const std::int64_t timeUs = now();
    for (auto entry : conversations)
        end(entry.second, ending, timeUs);
}
