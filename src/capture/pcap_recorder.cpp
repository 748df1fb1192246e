// SPDX-License-Identifier: GPL-3.0-or-later
#include "pcap_recorder.h"

#include "digit_groups.h"
#include "open_for_writing.h"
#include "pcap_file_writer.h"
#include "recording_writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {
// Large enough for the largest IPv4 packet, so no packet is cut short.
constexpr int snapshotLength = 65535;

// A packet as the recorder keeps it until the writer takes it: its time,
// its size, then the packet without its checksums.
struct RecordHead {
    std::int64_t timeUs;
    std::uint32_t size;
};
constexpr std::size_t recordHeadBytes = sizeof(std::int64_t) + sizeof(std::uint32_t);

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct CaptureProgress {
    qint64 packetsHanded = 0;
    qint64 packetsWritten = 0;
};

// "the first 1,234 packets" of the capture, or none of them.
QString writtenUpTo(const CaptureProgress &progress)
{
    if (progress.packetsWritten == 0)
        return QObject::tr("no packet of this capture");
    return QObject::tr("the first %1 packets of this capture").arg(withDigitGroups(progress.packetsWritten));
}
}  // namespace

// The writer thread's part for a capture: the pcap file, the checksums, and
// how many packets reached the file.
class PcapRecorder::Writer : public RecordingWriter {
public:
    using Progress = CaptureProgress;

    Writer(QObject *owner, FailureNotice notice) : RecordingWriter(owner, std::move(notice)) {}

    // A new file with the pcap file header, written through at once: a
    // file that cannot take even that is refused here, not a moment later.
    bool open(const QString &path, QString *error)
    {
        const QByteArray name = pathForOpening(path);
        const int fd = openForWriting(name.constData(), O_CREAT | O_TRUNC);
        if (fd < 0) {
            *error = openForWritingFailure(name.constData(), errno);
            return false;
        }
        if (!m_file.start(fd, snapshotLength, PcapFileWriter::linkTypeRaw)) {
            *error = systemReason(m_file.error());
            return false;
        }
        return true;
    }

    void hand(std::string records, std::int64_t packets)
    {
        RecordingWriter::hand(std::move(records), [this, packets] { m_progress.packetsHanded += packets; });
    }

    Progress progress() const
    {
        return locked([this] { return m_progress; });
    }

private:
    // Checks and writes a chunk's packets, so that after each chunk the file
    // holds whole packets only (cut back to them should the disk refuse
    // some).
    bool write(std::string &records) override
    {
        qint64 packets = 0;
        for (std::size_t at = 0; at < records.size();) {
            RecordHead head;
            std::memcpy(&head.timeUs, records.data() + at, sizeof head.timeUs);
            std::memcpy(&head.size, records.data() + at + sizeof head.timeUs, sizeof head.size);
            char *packet = records.data() + at + recordHeadBytes;
            TcpPacket::completeChecksums(packet, head.size);
            m_file.add(head.timeUs, std::string_view(packet, head.size));
            at += recordHeadBytes + head.size;
            ++packets;
        }
        if (!m_file.flush())
            return failed(systemReason(m_file.error()));
        written(records.size(), [this, packets] { m_progress.packetsWritten += packets; });
        return true;
    }

    void finish(bool afterFailure) override
    {
        if (!m_file.close() && !afterFailure)
            failed(systemReason(m_file.error()));
    }

    PcapFileWriter m_file;  // the writer thread's own once it runs
    Progress m_progress;    // guarded by the lock (locked())
};

PcapRecorder::PcapRecorder(QObject *parent) : Recording(parent) {}

PcapRecorder::~PcapRecorder()
{
    endWithTheProgram();
}

bool PcapRecorder::start(const QString &path, QString *error)
{
    stop();
    auto writer = std::make_shared<Writer>(this, failureNotice());
    QString reason;
    if (!writer->open(path, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    RecordingWriter::startThread(writer);
    begin(std::move(writer), path);
    return true;
}

void PcapRecorder::write(std::int64_t timeUs, const TcpSegment &segment, std::string_view payload)
{
    if (!isRecording())
        return;
    std::string &records = pending();
    const std::uint32_t size = std::uint32_t(TcpPacket::headerBytes + payload.size());
    const std::size_t start = records.size();
    records.resize(start + recordHeadBytes);
    std::memcpy(records.data() + start, &timeUs, sizeof timeUs);
    std::memcpy(records.data() + start + sizeof timeUs, &size, sizeof size);
    TcpPacket::appendUnchecked(records, segment, payload);
    ++m_pendingPackets;
    added();
}

void PcapRecorder::handOver(RecordingWriter &writer, std::string records)
{
    static_cast<Writer &>(writer).hand(std::move(records), std::exchange(m_pendingPackets, 0));
}

void PcapRecorder::forgetPending()
{
    m_pendingPackets = 0;
}

QString PcapRecorder::notWritten(const RecordingWriter &writer) const
{
    const Writer::Progress progress = static_cast<const Writer &>(writer).progress();
    return tr("%1 of its %2 packets were not written within %3 s; the file holds %4, "
              "and may end in part of a packet after them.")
        .arg(withDigitGroups(progress.packetsHanded - progress.packetsWritten), withDigitGroups(progress.packetsHanded),
             QString::number(endWaitMs / 1000), writtenUpTo(progress));
}

// The file takes packets more slowly than the console reads and sends them.
QString PcapRecorder::overflowed(const RecordingWriter &writer, double waitingMb, bool ended) const
{
    const Writer::Progress progress = static_cast<const Writer &>(writer).progress();
    QString reason = tr("the file takes packets more slowly than the console reads and sends them, and %1 MB of "
                        "packets were waiting for it. It holds %2")
                         .arg(QString::number(waitingMb, 'f', 1), writtenUpTo(progress));
    return reason
         + (ended ? tr("; later packets are not in it.") : tr("; a write of later packets was still under way."));
}

QString PcapRecorder::endName() const
{
    return QStringLiteral("capture to %1").arg(path());
}
