// SPDX-License-Identifier: GPL-3.0-or-later
// Every device reachable from the headless commands: a line names a device
// by its address or by `#N` wherever it takes INDEX, over real loopback
// connections with more devices than INDEX's one character can address.
#include <QtTest>

#include "headless_commands.h"
#include "support/listening_session.h"

#include <fcntl.h>
#include <unistd.h>

using namespace loopback;

namespace {

// Twelve devices, 127.0.0.2 to 127.0.0.13 at positions 0 to 11.
constexpr int deviceCount = 12;

std::string addressOf(int position)
{
    return "127.0.0." + std::to_string(position + 2);
}

// Commands read no terminal here: standard input is empty for the test.
class EmptyStandardInput {
public:
    EmptyStandardInput() : m_saved(::dup(STDIN_FILENO))
    {
        const int empty = ::open("/dev/null", O_RDONLY);
        ::dup2(empty, STDIN_FILENO);
        ::close(empty);
    }
    ~EmptyStandardInput()
    {
        ::dup2(m_saved, STDIN_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

struct NamedDevices {
    EmptyStandardInput input;
    ListeningSession console;
    std::vector<DeviceLink> devices;
    QStringList refused;
    HeadlessCommands commands{console.session, [this](const QString &why, const QString &) { refused << why; },
                              [](const ClientListing &) {}};

    NamedDevices()
    {
        for (int position = 0; position < deviceCount; ++position)
            devices.push_back(console.device(addressOf(position)));
    }
    // What each device got, by position, once `position` got `count` bytes.
    std::vector<std::string> received(int position, std::size_t count)
    {
        std::vector<std::string> got(devices.size());
        if (position >= 0)
            got[std::size_t(position)] = receive(devices[std::size_t(position)], count, 2s);
        QTest::qWait(50);  // anything sent elsewhere has arrived by now
        for (std::size_t i = 0; i < devices.size(); ++i)
            got[i] += devices[i].takeAvailable();
        return got;
    }
};

}  // namespace

class TestNamedDevices : public QObject {
    Q_OBJECT
private slots:
    void namedDeviceIsReached_data();
    void namedDeviceIsReached();
    void nobodyThereSendsNothing_data();
    void nobodyThereSendsNothing();
    void theFirstLiveConnectionOfAnAddress();
};

void TestNamedDevices::namedDeviceIsReached_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("bytes");
    // Check values worked out by hand: the XOR of the bytes after STX.
    // 05^31^32^52 = 54
    QTest::newRow("poll by address") << "poll 127.0.0.12 12" << 10 << wire("02 05 31 32 52 35 34");
    // 06^31^33^46^31 = 73
    QTest::newRow("ok by position") << "ok #11 13" << 11 << wire("02 06 31 33 46 31 37 33");
    // 06^30^32^46^32 = 70
    QTest::newRow("error by address") << "error 127.0.0.2 02" << 0 << wire("02 06 30 32 46 32 37 30");
    QTest::newRow("send by address") << "send 127.0.0.11 hello" << 9 << QByteArray("hello");
    QTest::newRow("sendhex by position") << "sendhex #10 02 03 41" << 10 << wire("02 03 41");
    // 07^31^33^5A^61^62 = 5C
    QTest::newRow("frame by address") << "frame 127.0.0.13 13 Z ab" << 11 << wire("02 07 31 33 5A 61 62 35 43");
    QTest::newRow("a position INDEX takes, as #N") << "poll #3 05" << 3 << wire("02 05 30 35 52 35 32");
}

// Only that device gets the bytes; INDEX (for the buttons' commands, which
// read it) and TargetIndex say where they went, as if the operator had
// typed the position.
void TestNamedDevices::namedDeviceIsReached()
{
    QFETCH(QString, line);
    QFETCH(int, position);
    QFETCH(QByteArray, bytes);
    NamedDevices bench;
    bench.commands.run(line);
    QCOMPARE(bench.refused, QStringList());
    QCOMPARE(bench.console.failures, QStringList());
    std::vector<std::string> expected(deviceCount);
    expected[std::size_t(position)] = bytes.toStdString();
    QCOMPARE(bench.received(position, std::size_t(bytes.size())), expected);
    const bool byHand = line.startsWith("sendhex ") || line.startsWith("frame ");
    QCOMPARE(bench.console.session.field(OperatorField::Index),
             byHand ? QStringLiteral("0") : QString::number(position));
    if (!line.startsWith("send "))
        QCOMPARE(bench.console.session.TargetIndex, position);
}

void TestNamedDevices::nobodyThereSendsNothing_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("failure");
    QTest::newRow("poll, nobody from there") << "poll 127.0.0.99 07"
                                             << "No device is connected from 127.0.0.99: nothing was sent";
    QTest::newRow("sendhex, nobody from there") << "sendhex 127.0.0.99 02 03"
                                                << "No device is connected from 127.0.0.99: nothing was sent";
    QTest::newRow("send, nobody from there") << "send 127.0.0.99 hi"
                                             << "No device is connected from 127.0.0.99: nothing was sent";
    QTest::newRow("a position past the list") << "poll #12 07"
                                              << "List index out of bounds (12)";
}

// The designed failure path, and no field filled for a device not found.
void TestNamedDevices::nobodyThereSendsNothing()
{
    QFETCH(QString, line);
    QFETCH(QString, failure);
    NamedDevices bench;
    bench.console.session.setField(OperatorField::DeviceId, QStringLiteral("42"));
    bench.console.session.setField(OperatorField::Index, QStringLiteral("5"));
    bench.commands.run(line);
    QCOMPARE(bench.refused, QStringList());
    QCOMPARE(bench.console.failures, QStringList{failure});
    QCOMPARE(bench.received(-1, 0), std::vector<std::string>(deviceCount));
    if (line.contains("127.0.0.99")) {
        QCOMPARE(bench.console.session.field(OperatorField::DeviceId), QStringLiteral("42"));
        QCOMPARE(bench.console.session.field(OperatorField::Index), QStringLiteral("5"));
    }
}

// Two devices behind one address: the first listed is reached while it is
// connected, the other once it has gone.
void TestNamedDevices::theFirstLiveConnectionOfAnAddress()
{
    EmptyStandardInput input;
    ListeningSession console;
    HeadlessCommands commands(
        console.session, [](const QString &why, const QString &) { QFAIL(qPrintable(why)); },
        [](const ClientListing &) {});
    DeviceLink first = console.device("127.0.0.7");
    DeviceLink second = console.device("127.0.0.7");
    commands.run("sendhex 127.0.0.7 01");
    QCOMPARE(receive(first, 1, 2s), std::string("\x01"));
    first.close();
    QVERIFY(console.awaitLines(console.lines.size() + 1));  // its disconnection
    commands.run("sendhex 127.0.0.7 02");
    QCOMPARE(receive(second, 1, 2s), std::string("\x02"));
    QCOMPARE(console.failures, QStringList());
}

QTEST_MAIN(TestNamedDevices)
#include "test_named_devices.moc"
