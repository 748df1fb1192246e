// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Packets written to a pcap file as the console reads and sends (Record
// Capture), through the project's own pcap file writer (PcapFileWriter).

#include "tcp_conversation.h"

#include "recording.h"

#include <QString>

#include <cstdint>
#include <string>

// Writes IPv4 packets (link type RAW, microsecond times) to a new file:
// written at least once a second and when recording stops. The busy path
// only copies each packet's headers and bytes; a writer thread adds the
// checksums and writes them, so recording costs the console little.
// Bounded and ended as every Recording is; a file that falls behind is
// told how many packets it holds. A write error stops it with the system's
// reason.
class PcapRecorder : public Recording, public TcpPacketSink {
    Q_OBJECT
public:
    explicit PcapRecorder(QObject *parent = nullptr);
    // Writes what was handed over, waiting at most endWaitMs; what the file
    // did not take by then is told on standard error.
    ~PcapRecorder() override;

    // Starts a new file at path, replacing one that is there; false with the
    // reason when it cannot.
    bool start(const QString &path, QString *error);

    void write(std::int64_t timeUs, const TcpSegment &segment, std::string_view payload) override;

private:
    class Writer;
    void handOver(RecordingWriter &writer, std::string records) override;
    void forgetPending() override;
    QString notWritten(const RecordingWriter &writer) const override;
    QString overflowed(const RecordingWriter &writer, double waitingMb, bool ended) const override;
    QString endName() const override;

    std::int64_t m_pendingPackets = 0;
};
