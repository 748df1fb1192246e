// SPDX-License-Identifier: GPL-3.0-or-later
// The console's own pcap file writer against libpcap, the reference
// implementation of the format: the same packets written by both give the
// same bytes, libpcap reads back what it wrote, and a disk that fills
// leaves whole packets only.
#include <QtTest>

#include "open_for_writing.h"
#include "pcap_file_writer.h"
#include "support/small_file_system.h"

#include <pcap/pcap.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

// One packet as both writers receive it. The bytes sit in a std::string, which keeps its own
// length, so zero bytes inside a packet are kept. The same Packets go to writtenByLibpcap and
// writtenByTheConsole, and the read-back test compares them with what pcap_next_ex returns.
struct Packet {
    std::int64_t timeUs;
    std::string bytes;
};
using Packets = std::vector<Packet>;

// As the console used to write them: libpcap's own writer, link type raw,
// microsecond times, a snapshot length of 65535.
QByteArray writtenByLibpcap(const QString &path, const Packets &packets)
{
    // The dead handle captures nothing. It only carries the link type, snapshot length and time
    // precision that pcap_dump_open puts into the file header.
    pcap_t *pcap = pcap_open_dead_with_tstamp_precision(DLT_RAW, 65535, PCAP_TSTAMP_PRECISION_MICRO);
    pcap_dumper_t *dumper = pcap_dump_open(pcap, QFile::encodeName(path).constData());
    for (const Packet &packet : packets) {
        pcap_pkthdr header = {};
        // 1700000000123456 splits into 1700000000 seconds and 123456 microseconds; 999999 stays in
        // second 0 and 1000000 starts second 1.
        header.ts.tv_sec = time_t(packet.timeUs / 1000000);
        header.ts.tv_usec = suseconds_t(packet.timeUs % 1000000);
        // Equal lengths mark the packet as not cut short. The largest row, 65535 bytes, just
        // reaches the snapshot length.
        header.caplen = header.len = bpf_u_int32(packet.bytes.size());
        // pcap_dump has the signature of a capture callback, so the dumper travels as its u_char
        // user argument.
        pcap_dump(reinterpret_cast<u_char *>(dumper), &header, reinterpret_cast<const u_char *>(packet.bytes.data()));
    }
    // Closing the dumper writes out what is still buffered, so it has to come before the file is
    // read back.
    pcap_dump_close(dumper);
    pcap_close(pcap);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives an empty array when starting, flushing or closing fails. The caller has checked that the
// reference is not empty, so such a failure shows as a size mismatch.
QByteArray writtenByTheConsole(const QString &path, const Packets &packets)
{
    PcapFileWriter writer;
    if (!writer.start(openForWriting(QFile::encodeName(path).constData(), O_CREAT | O_TRUNC), 65535,
                      PcapFileWriter::linkTypeRaw))
        return {};
    for (const Packet &packet : packets)
        writer.add(packet.timeUs, packet.bytes);
    if (!writer.flush() || !writer.close())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string patterned(std::size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + std::size_t(seed)) % 256);
    return bytes;
}

}  // namespace

Q_DECLARE_METATYPE(Packets)

class TestPcapFile : public QObject {
    Q_OBJECT
private slots:
    void sameBytesAsLibpcap_data();
    void sameBytesAsLibpcap();
    void libpcapReadsItBack();
    void fullDiskLeavesWholePackets();
};

void TestPcapFile::sameBytesAsLibpcap_data()
{
    QTest::addColumn<Packets>("packets");
    QTest::newRow("no packet") << Packets{};
    QTest::newRow("one packet") << Packets{{1700000000123456, patterned(40, 1)}};
    // 4102444800 seconds is more than a signed 32-bit number holds (2147483647) but fits an
    // unsigned one, and 999999 is the last microsecond of its second.
    QTest::newRow("microseconds at their edges") << Packets{{0, patterned(41, 2)},
                                                            {999999, patterned(60, 3)},
                                                            {1000000, patterned(1, 4)},
                                                            {4102444800999999, patterned(1500, 5)}};
    QTest::newRow("the largest IPv4 packet") << Packets{{1700000000000000, patterned(65535, 6)}};
    Packets many;
    // The remainder is taken before 40 is added, so sizes lie from 40 to 1439: i = 107 gives 1431
    // and i = 108 wraps to 44.
    for (int i = 0; i < 500; ++i)
        many.push_back({1700000000000000 + std::int64_t(i) * 1237, patterned(std::size_t(40 + i * 13 % 1400), i)});
    QTest::newRow("500 packets of every size") << many;
}

void TestPcapFile::sameBytesAsLibpcap()
{
    QFETCH(Packets, packets);
    QTemporaryDir folder;
    const QByteArray reference = writtenByLibpcap(folder.filePath("libpcap.pcap"), packets);
    const QByteArray written = writtenByTheConsole(folder.filePath("console.pcap"), packets);
    // Without this check two failed writers would both give nothing and compare equal.
    QVERIFY(!reference.isEmpty());
    QCOMPARE(written.size(), reference.size());
    QVERIFY(written == reference);
}

void TestPcapFile::libpcapReadsItBack()
{
    const Packets packets{{1700000000123456, patterned(40, 7)}, {1700000001000001, patterned(1000, 8)}};
    QTemporaryDir folder;
    const QString path = folder.filePath("console.pcap");
    QVERIFY(!writtenByTheConsole(path, packets).isEmpty());
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t *pcap = pcap_open_offline_with_tstamp_precision(QFile::encodeName(path).constData(),
                                                           PCAP_TSTAMP_PRECISION_MICRO, error);
    QVERIFY2(pcap, error);
    QCOMPARE(pcap_datalink(pcap), DLT_RAW);
    QCOMPARE(pcap_snapshot(pcap), 65535);
    QCOMPARE(pcap_major_version(pcap), 2);
    QCOMPARE(pcap_minor_version(pcap), 4);
    QCOMPARE(pcap_is_swapped(pcap), 0);
    for (const Packet &packet : packets) {
        pcap_pkthdr *header = nullptr;
        const u_char *data = nullptr;
        QCOMPARE(pcap_next_ex(pcap, &header, &data), 1);
        QCOMPARE(std::int64_t(header->ts.tv_sec) * 1000000 + header->ts.tv_usec, packet.timeUs);
        QCOMPARE(header->caplen, bpf_u_int32(packet.bytes.size()));
        QCOMPARE(header->len, bpf_u_int32(packet.bytes.size()));
        QVERIFY(std::string(reinterpret_cast<const char *>(data), header->caplen) == packet.bytes);
    }
    pcap_pkthdr *header = nullptr;
    const u_char *data = nullptr;
    // PCAP_ERROR_BREAK is the regular end of a saved file. A third record or a truncated one would
    // give another result.
    QCOMPARE(pcap_next_ex(pcap, &header, &data), PCAP_ERROR_BREAK);
    pcap_close(pcap);
}

// The disk takes part of a flush: the file ends with the last packet it
// took whole, to the byte, and libpcap reads every packet in it.
void TestPcapFile::fullDiskLeavesWholePackets()
{
    SmallFileSystem small;
    if (!small.reason().isEmpty())
        QSKIP(qPrintable(small.reason()));
    const QString path = small.filePath("full.pcap");
    PcapFileWriter writer;
    QVERIFY(writer.start(openForWriting(QFile::encodeName(path).constData(), O_CREAT | O_TRUNC), 65535,
                         PcapFileWriter::linkTypeRaw));
    const std::string packet = patterned(1000, 9);
    int flushed = 0;
    // A failing flush leaves the loop before the increment, so flushed counts only the flushes
    // that succeeded. Reaching 200 would mean that the disk never filled.
    for (; flushed < 200; ++flushed) {
        for (int i = 0; i < 3; ++i)
            writer.add(std::int64_t(flushed) * 1000, packet);
        if (!writer.flush())
            break;
    }
    QVERIFY(flushed < 200);
    QCOMPARE(writer.error(), ENOSPC);
    QVERIFY(!writer.flush());  // nothing more after the cut
    QVERIFY(writer.close());
    const qint64 size = QFileInfo(path).size();
    const qint64 recordBytes = qint64(PcapFileWriter::recordHeaderBytes + packet.size());
    // Each record is a record header plus 1000 bytes, so a remainder would be part of a packet at
    // the end.
    QCOMPARE((size - qint64(PcapFileWriter::fileHeaderBytes)) % recordBytes, 0);
    const qint64 packets = (size - qint64(PcapFileWriter::fileHeaderBytes)) / recordBytes;
    // The failing flush may still have stored one or two of its three packets whole, hence at
    // least and not exactly.
    QVERIFY(packets >= qint64(flushed) * 3);
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t *pcap = pcap_open_offline(QFile::encodeName(path).constData(), error);
    QVERIFY2(pcap, error);
    qint64 read = 0;
    pcap_pkthdr *header = nullptr;
    const u_char *data = nullptr;
    int result = 0;
    // The loop stops on the end of the file as well as on a damaged record; result tells the two
    // apart afterwards.
    while ((result = pcap_next_ex(pcap, &header, &data)) == 1)
        ++read;
    QCOMPARE(result, PCAP_ERROR_BREAK);
    QCOMPARE(read, packets);
    pcap_close(pcap);
}

QTEST_GUILESS_MAIN(TestPcapFile)
#include "test_pcap_file.moc"
