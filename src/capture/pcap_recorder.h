#pragma once
// Packets written to a pcap file as the console reads and sends (Record
// Capture), through libpcap's own file writer.

#include "tcp_conversation.h"

class RecordingWriter;

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Writes IPv4 packets (link type RAW, microsecond times) to a new file:
// written at least once a second and when recording stops. The busy path
// only copies each packet's headers and bytes; a writer thread adds the
// checksums and writes them, so recording costs the console little.
//
// Bounded as the log's recorder is: a file that takes packets more slowly
// than they come stops the capture once backlogLimit bytes wait, and says
// how many packets the file holds. A write error stops it with the system's
// reason. Stopping, and the recorder's end with the program, wait at most
// endWaitMs for the writer, then tell what it did not write.
class PcapRecorder : public QObject, public TcpPacketSink {
    Q_OBJECT
public:
    static constexpr std::size_t backlogLimit = std::size_t(32) << 20;
    static constexpr int endWaitMs = 1000;

    explicit PcapRecorder(QObject *parent = nullptr);
    // Writes what was handed over, waiting at most endWaitMs; what the file
    // did not take by then is told on standard error.
    ~PcapRecorder() override;

    // Starts a new file at path, replacing one that is there (see
    // openForWriting: a new file is the owner's alone, a symbolic link is
    // refused); false with the reason when it cannot.
    bool start(const QString &path, QString *error);
    // Like the destruction, but what was not written is told by failed().
    void stop();
    bool isRecording() const { return m_writer != nullptr; }
    QString path() const { return m_path; }

    void write(std::int64_t timeUs, const TcpSegment &segment, std::string_view payload) override;

signals:
    void failed(const QString &error);

private:
    class Writer;
    enum class Ending { Stopped, ProgramEnd };
    void flush();
    void handOver();
    void end(Ending ending);
    void stopOverflowing();
    void writerFailed(const RecordingWriter *writer, const QString &error);
    void tellLater(const QString &error);

    QString m_path;
    std::shared_ptr<Writer> m_writer;
    std::string m_pending;  // packets since the last flush, as records
    std::int64_t m_pendingPackets = 0;
    QTimer m_flushTimer;
};
