// SPDX-License-Identifier: GPL-3.0-or-later
// cardsim's own reader of classic pcap files, which replay reads with on
// Windows, against libpcap's, which it reads with on Linux: the same files
// give the same packets, the same link types and the same ends.
#include <QtTest>

#include "capture_packets.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Written {
    std::uint32_t seconds;
    std::uint32_t fraction;  // micro- or nanoseconds, as the file says
    std::uint32_t original;
    std::string bytes;  // what the file holds of it
};

struct Layout {
    bool bigEndian = false;
    bool nanoseconds = false;
    std::uint32_t linkType = 101;
};

void put32(std::string &out, std::uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        out += char(bigEndian ? value >> (24 - 8 * i) : value >> (8 * i));
}

void put16(std::string &out, std::uint16_t value, bool bigEndian)
{
    out += char(bigEndian ? value >> 8 : value);
    out += char(bigEndian ? value : value >> 8);
}

// A classic pcap file as the format documents it, in either byte order.
std::string classicFile(const Layout &layout, const std::vector<Written> &packets)
{
    std::string file;
    put32(file, layout.nanoseconds ? 0xa1b23c4du : 0xa1b2c3d4u, layout.bigEndian);
    put16(file, 2, layout.bigEndian);
    put16(file, 4, layout.bigEndian);
    put32(file, 0, layout.bigEndian);
    put32(file, 0, layout.bigEndian);
    put32(file, 65535, layout.bigEndian);
    put32(file, layout.linkType, layout.bigEndian);
    for (const Written &packet : packets) {
        put32(file, packet.seconds, layout.bigEndian);
        put32(file, packet.fraction, layout.bigEndian);
        put32(file, std::uint32_t(packet.bytes.size()), layout.bigEndian);
        put32(file, packet.original, layout.bigEndian);
        file += packet.bytes;
    }
    return file;
}

std::string patterned(std::size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 17 + std::size_t(seed)) % 256);
    return bytes;
}

const std::vector<Written> somePackets{
    {1700000000, 123456, 40, patterned(40, 1)},
    {1700000000, 999999, 1500, patterned(1500, 2)},
    {1700000007, 0, 65535, patterned(200, 3)},  // cut by a snap length
};

struct Read {
    std::unique_ptr<CapturePackets::File> file;
    std::string openError;
};

void compareAllPackets(CapturePackets::File &mine, CapturePackets::File &reference)
{
    QCOMPARE(int(mine.link()), int(reference.link()));
    for (std::size_t packet = 1;; ++packet) {
        CapturePackets::Packet got, expected;
        const bool more = mine.next(got);
        QCOMPARE(more, reference.next(expected));
        if (!more)
            break;
        QCOMPARE(got.seconds, expected.seconds);
        QCOMPARE(got.microseconds, expected.microseconds);
        QCOMPARE(got.captured, expected.captured);
        QCOMPARE(got.original, expected.original);
        QVERIFY2(std::memcmp(got.data, expected.data, got.captured) == 0, qPrintable(QString::number(packet)));
    }
    QCOMPARE(mine.error().empty(), reference.error().empty());
}

}  // namespace

class TestCapturePackets : public QObject {
    Q_OBJECT
private slots:
    void samePacketsAsLibpcap_data();
    void samePacketsAsLibpcap();
    void sameRefusalsAsLibpcap_data();
    void sameRefusalsAsLibpcap();
    void pcapngIsRefusedWithHowToConvertIt();

private:
    QTemporaryDir m_folder;
    QString written(const QString &name, const std::string &bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
};

void TestCapturePackets::samePacketsAsLibpcap_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<bool>("nanoseconds");
    QTest::addColumn<int>("linkType");
    QTest::newRow("little-endian, microseconds, raw IP") << false << false << 101;
    QTest::newRow("big-endian, microseconds, raw IP") << true << false << 101;
    QTest::newRow("little-endian, nanoseconds, raw IP") << false << true << 101;
    QTest::newRow("big-endian, nanoseconds, raw IP") << true << true << 101;
    QTest::newRow("Ethernet") << false << false << 1;
    QTest::newRow("Linux cooked") << false << false << 113;
    QTest::newRow("Linux cooked v2") << false << false << 276;
    QTest::newRow("IPv4") << false << false << 228;
    QTest::newRow("a link type replay does not take (USER0)") << false << false << 147;
}

void TestCapturePackets::samePacketsAsLibpcap()
{
    QFETCH(bool, bigEndian);
    QFETCH(bool, nanoseconds);
    QFETCH(int, linkType);
    std::vector<Written> packets = somePackets;
    if (nanoseconds) {
        for (Written &packet : packets)
            packet.fraction = packet.fraction * 1000 + 789;
    }
    const std::string path = QFile::encodeName(
                                 written(QTest::currentDataTag(),
                                         classicFile({bigEndian, nanoseconds, std::uint32_t(linkType)}, packets)))
                                 .toStdString();
    std::string mineError, referenceError;
    const auto mine = CapturePackets::openClassic(path, mineError);
    const auto reference = CapturePackets::open(path, referenceError);
    QVERIFY2(reference, referenceError.c_str());
    QVERIFY2(mine, mineError.c_str());
    compareAllPackets(*mine, *reference);
    QVERIFY(reference->error().empty());
}

// Files cut short where a copy or a full disk cuts them: both readers
// refuse the same ones, at the same place.
void TestCapturePackets::sameRefusalsAsLibpcap_data()
{
    QTest::addColumn<int>("cutAt");  // bytes of the whole file kept
    QTest::addColumn<bool>("opens");
    const std::string whole = classicFile({}, somePackets);
    QTest::newRow("within the file header") << 10 << false;
    QTest::newRow("within a record header") << int(24 + 16 + 40 + 8) << true;
    QTest::newRow("within a packet's bytes") << int(24 + 16 + 40 + 16 + 700) << true;
    QTest::newRow("after the last whole packet") << int(whole.size()) << true;
}

void TestCapturePackets::sameRefusalsAsLibpcap()
{
    QFETCH(int, cutAt);
    QFETCH(bool, opens);
    const std::string path = QFile::encodeName(written(QTest::currentDataTag(),
                                                       classicFile({}, somePackets).substr(0, std::size_t(cutAt))))
                                 .toStdString();
    std::string mineError, referenceError;
    const auto mine = CapturePackets::openClassic(path, mineError);
    const auto reference = CapturePackets::open(path, referenceError);
    QCOMPARE(bool(reference), opens);
    QCOMPARE(bool(mine), opens);
    if (opens)
        compareAllPackets(*mine, *reference);
    else
        QVERIFY(!mineError.empty());
}

// libpcap reads pcapng; cardsim's own reader says how to turn one into a
// classic file.
void TestCapturePackets::pcapngIsRefusedWithHowToConvertIt()
{
    std::string sectionHeader("\x0a\x0d\x0d\x0a\x1c\x00\x00\x00\x4d\x3c\x2b\x1a\x01\x00\x00\x00", 16);
    sectionHeader += std::string(8, '\xff') + std::string("\x1c\x00\x00\x00", 4);
    const std::string path = QFile::encodeName(written("section.pcapng", sectionHeader)).toStdString();
    std::string error;
    QVERIFY(!CapturePackets::openClassic(path, error));
    QCOMPARE(QString::fromStdString(error), QStringLiteral("pcapng files are not read on Windows; save it as pcap"));
}

QTEST_GUILESS_MAIN(TestCapturePackets)
#include "test_capture_packets.moc"
