// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console's device connections as a capture: each connection a TCP
// conversation between the device's address and port and the console's,
// each read and each send one segment, written by a PcapRecorder.

#include "pcap_recorder.h"
#include "tcp_conversation.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

class TrafficCapture {
public:
    // A connection, by a number that names it for good.
    using Key = std::uint64_t;
    // How a connection ended, as the capture shows it.
    enum class Ending {
        DeviceClosed,   // FIN from the device, the console's FIN, the last ACK
        DeviceReset,    // RST from the device
        ConsoleClosed,  // FIN from the console, the device's ACK
        ConsoleReset,   // RST from the console
    };

    TrafficCapture();
    ~TrafficCapture();

    PcapRecorder &recorder() { return m_recorder; }
    // A new capture; connections open now join it at their next segment.
    bool start(const QString &path, QString *error);
    void stop();
    bool isRecording() const { return m_recorder.isRecording(); }

    // Whether the connection has a conversation in this capture.
    bool knows(Key connection) const { return m_conversations.count(connection) != 0; }
    // A connection just accepted: its handshake.
    void connected(Key connection, TcpEndpoint device, TcpEndpoint console);
    // A connection open before the capture began, from its next segment on.
    void joined(Key connection, TcpEndpoint device, TcpEndpoint console);
    // What the console read from, or sent to, a connection it knows.
    void received(Key connection, std::string_view bytes) { data(connection, TcpConversation::Side::Device, bytes); }
    void sent(Key connection, std::string_view bytes) { data(connection, TcpConversation::Side::Console, bytes); }
    // The connection's end; it leaves the capture.
    void ended(Key connection, Ending ending);
    // Every connection ends the same way (the listener closed, the program
    // ended).
    void endAll(Ending ending);

    // Now, in microseconds since the epoch.
    static std::int64_t now();

private:
    void data(Key connection, TcpConversation::Side from, std::string_view bytes);
    void add(Key connection, TcpEndpoint device, TcpEndpoint console, bool handshake);
    void end(TcpConversation &conversation, Ending ending, std::int64_t timeUs);

    PcapRecorder m_recorder;
    std::unordered_map<Key, TcpConversation> m_conversations;
};
