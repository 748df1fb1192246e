// SPDX-License-Identifier: GPL-3.0-or-later
// The helpers the tests, the soak, the benchmarks and cardsim share: the
// nearest-rank percentile their reports print, and the free port they start
// servers on.
#include <QtTest>

#include "free_port.h"
#include "percentile.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// first..last, largest first, so a percentile that forgot to sort is caught.
std::vector<double> descending(int first, int last)
{
    std::vector<double> values;
    // Both ends are included, so descending(1, 5) gives 5, 4, 3, 2, 1; a first above last gives an
    // empty vector.
    for (int v = last; v >= first; --v)
        values.push_back(v);
    return values;
}

}  // namespace

class TestRigHelpers : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs this with percentileIsNearestRank by its _data suffix and runs that test once
    // per row.
    void percentileIsNearestRank_data();
    void percentileIsNearestRank();
    void freePortIsListenableAndBelowEphemeralPorts();
};

// Every expectation is the ceil(fraction * n)-th smallest sample, worked
// out by hand.
void TestRigHelpers::percentileIsNearestRank_data()
{
    QTest::addColumn<std::vector<double>>("samples");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("expected");

    // With samples 1 to n, each value equals its own rank, so the expected column reads directly
    // as the rank chosen.
    const auto hundred = descending(1, 100);
    // ceil(0 * 100) is rank 0, which no sample has; the expected answer is rank 1.
    QTest::newRow("1..100 p0: the smallest") << hundred << 0.0 << 1.0;
    QTest::newRow("1..100 p0.5: rank 1") << hundred << 0.005 << 1.0;
    QTest::newRow("1..100 p1") << hundred << 0.01 << 1.0;
    // A bare ceil of this product would give rank 8, so the helper has to absorb the rounding
    // error in the multiplication.
    QTest::newRow("1..100 p7 (7.000000000000001 in doubles)") << hundred << 0.07 << 7.0;
    // Here the error falls the other way: truncating the product would give 28.
    QTest::newRow("1..100 p29 (28.999999999999996 in doubles)") << hundred << 0.29 << 29.0;
    QTest::newRow("1..100 p50") << hundred << 0.5 << 50.0;
    QTest::newRow("1..100 p90") << hundred << 0.9 << 90.0;
    QTest::newRow("1..100 p99") << hundred << 0.99 << 99.0;
    QTest::newRow("1..100 p99.5: rank 100") << hundred << 0.995 << 100.0;
    QTest::newRow("1..100 p100") << hundred << 1.0 << 100.0;

    QTest::newRow("1..200 p99: rank 198 (b1's full run)") << descending(1, 200) << 0.99 << 198.0;
    QTest::newRow("1..20 p99: rank 20 (b1's quick run)") << descending(1, 20) << 0.99 << 20.0;
    // 0.99 * 60 is 59.4: ceil gives 60, where rounding to the nearest integer would give 59.
    QTest::newRow("1..60 p99: rank 60, not 59") << descending(1, 60) << 0.99 << 60.0;
    QTest::newRow("1..5 p50: the middle") << descending(1, 5) << 0.5 << 3.0;

    QTest::newRow("one sample p50") << std::vector<double>{5} << 0.5 << 5.0;
    QTest::newRow("one sample p99") << std::vector<double>{5} << 0.99 << 5.0;
    // Rank ceil(0.5 * 2) = 1 picks a real sample; averaging the two would give 1.5.
    QTest::newRow("two p50: the lower") << std::vector<double>{2, 1} << 0.5 << 1.0;
    QTest::newRow("two p51") << std::vector<double>{2, 1} << 0.51 << 2.0;
    QTest::newRow("four p50: the lower middle") << std::vector<double>{4, 1, 3, 2} << 0.5 << 2.0;
    QTest::newRow("four p75") << std::vector<double>{4, 1, 3, 2} << 0.75 << 3.0;
    QTest::newRow("four p76") << std::vector<double>{4, 1, 3, 2} << 0.76 << 4.0;
    // Duplicates keep their own ranks: sorted 1, 2, 3, 3, 3, rank ceil(2.5) = 3 gives 3, while
    // distinct values alone would give 2.
    QTest::newRow("repeated values p50") << std::vector<double>{3, 1, 3, 2, 3} << 0.5 << 3.0;
    QTest::newRow("fractional samples p50") << std::vector<double>{0.25, 1.5, 0.75} << 0.5 << 0.75;
    QTest::newRow("no samples") << std::vector<double>{} << 0.99 << 0.0;
}

void TestRigHelpers::percentileIsNearestRank()
{
    QFETCH(std::vector<double>, samples);
    QFETCH(double, fraction);
    QFETCH(double, expected);
    QCOMPARE(percentile(samples, fraction), expected);
}

// The system's own table says where connections take their source ports.
void TestRigHelpers::freePortIsListenableAndBelowEphemeralPorts()
{
    int ephemeralLow = 0, ephemeralHigh = 0;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralLow >> ephemeralHigh;
    QVERIFY(ephemeralLow > 0);

    const int port = freePort();
    QVERIFY2(port > 0 && port < ephemeralLow, qPrintable(QString::number(port)));
    QVERIFY(freePort() != port);

    // As the console's listener binds: other tests' connections may leave the
    // port in TIME_WAIT, which a listener with SO_REUSEADDR takes anyway.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(std::uint16_t(port));
    const bool listening = ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                        && ::listen(listener, 1) == 0;
    ::close(listener);
    QVERIFY(listening);
}

QTEST_GUILESS_MAIN(TestRigHelpers)
#include "test_rig_helpers.moc"
