// SPDX-License-Identifier: GPL-3.0-or-later
// The headless console's `stats` and --stats-every on a real process, for
// devices whose traffic is known: the JSON a rig reads and the text a
// person reads.
#include <QtTest>

#include "support/headless_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace loopback;

namespace {

// A card report from device 01 for card 1234567890 (check value worked out
// by hand) and the approval that answers it.
const char *const report01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
// The second byte counts the bytes after it, here 06 for six. The last two characters are the XOR
// from that count to the last data byte, in hex: 06^30^31^46^31 = 70, sent as 37 30.
const char *const approve01 = "02 06 30 31 46 31 37 30";

}  // namespace

class TestStatsCommand : public QObject {
    Q_OBJECT
private slots:
    void jsonStats();
    void textStatsEverySecond();
    // Qt Test pairs the two by the `_data` suffix and runs refusedOption once for each row, so the
    // names must change together.
    void refusedOption_data();
    void refusedOption();
};

void TestStatsCommand::jsonStats()
{
    HeadlessProcess console(
        {"--commands", "--json", "--approved-card", "1234567890", "--fault", "delay 300 for 127.0.0.2"});
    QVERIFY(console.listening());
    console.command("stats");
    const QJsonObject empty = QJsonDocument::fromJson(console.awaitLine("\"log\":\"stats\"").toUtf8()).object();
    QCOMPARE(empty.value("devices").toArray().size(), 0);

    DeviceLink device = connectDevice(console.port(), "127.0.0.2");
    // The second report goes out only once the first is answered, so both answers are in when the
    // table is asked for.
    for (int i = 0; i < 2; ++i) {
        device.send(wireBytes(report01));
        QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(approve01));
    }
    DeviceLink quiet = connectDevice(console.port(), "127.0.0.3");
    // The command travels by standard input and the connection by a socket, so nothing orders
    // them; without this wait the table could come before the second device is in it.
    QVERIFY(!console.awaitLine("Client Connected 127.0.0.3").isEmpty());
    console.command("stats");
    const QJsonObject stats = QJsonDocument::fromJson(console.awaitLine("\"log\":\"stats\"").toUtf8()).object();
    const QJsonArray devices = stats.value("devices").toArray();
    QCOMPARE(devices.size(), 2);
    const QJsonObject reporter = devices[0].toObject();
    QCOMPARE(reporter.value("address").toString(), QStringLiteral("127.0.0.2"));
    QCOMPARE(reporter.value("position").toInt(), 0);
    QCOMPARE(reporter.value("device_ids").toArray(), QJsonArray{"01"});
    QCOMPARE(reporter.value("connections").toInt(), 1);
    QCOMPARE(reporter.value("reports").toInt(), 2);
    QCOMPARE(reporter.value("approved").toInt(), 2);
    QCOMPARE(reporter.value("rejected").toInt(), 0);
    QCOMPARE(reporter.value("bad_frames").toInt(), 0);
    // Two reports of 18 bytes came in, and two answers of 8 bytes went out.
    QCOMPARE(reporter.value("bytes_in").toInt(), 36);
    QCOMPARE(reporter.value("bytes_out").toInt(), 16);
    QCOMPARE(reporter.value("faults").toInt(), 2);
    QVERIFY(reporter.value("last_seen").isString());
    const QJsonObject latency = reporter.value("answer_ms").toObject();
    // The minimum bounds the other three from below, and it cannot be under the 300 ms delay.
    for (const char *key : {"min", "median", "p99", "max"})
        QVERIFY2(latency.value(key).toDouble() >= 300.0, key);
    const QJsonObject silent = devices[1].toObject();
    QCOMPARE(silent.value("address").toString(), QStringLiteral("127.0.0.3"));
    // isNull() is false for a missing key, so a device that sent nothing must still have the key,
    // with null as its value.
    QVERIFY(silent.value("last_seen").isNull());
    QVERIFY(silent.value("answer_ms").toObject().value("median").isNull());

    device.close();
    QVERIFY(!console.awaitLine("Client Disconnected").isEmpty());
    console.command("stats");
    const QJsonObject later = QJsonDocument::fromJson(console.awaitLine("\"log\":\"stats\"").toUtf8()).object();
    // A device that has left keeps its row, still first, but no longer holds a position.
    QVERIFY(later.value("devices").toArray()[0].toObject().value("position").isNull());
    QCOMPARE(console.terminate(), 0);
    Q_UNUSED(quiet);
}

void TestStatsCommand::textStatsEverySecond()
{
    HeadlessProcess console({"--stats-every", "1"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port(), "127.0.0.4");
    // Five bytes that do not begin with 02 make one bad frame, counted under start, and all five
    // count as outside frames.
    device.send(wireBytes("48 45 4C 4C 4F"));
    const QString line = console.awaitLine(QStringLiteral("[stats] 127.0.0.4 "), 5000);
    // Times vary, so they match as \S+; a dash stands where there is no value, as for the
    // latencies of a device that was never answered.
    QVERIFY2(
        QRegularExpression(
            QStringLiteral(
                "\\[stats\\] 127\\.0\\.0\\.4 position 0 ids - connected since \\S+ connections 1 reports 0 approved 0 "
                "rejected 0 elsewhere 0 lost 0 bad frames 1 \\(check 0, length 0, start 1\\) bytes in 5 out 0 outside "
                "frames 5 last seen \\S+ "
                "answer ms min - median - p99 - max - waited ms min - median - p99 - max - faults 0$"))
            .match(line)
            .hasMatch(),
        qPrintable(line));
    QVERIFY(!console.awaitLine(QStringLiteral("[stats] devices 1"), 3000).isEmpty());
    QCOMPARE(console.terminate(), 0);
}

void TestStatsCommand::refusedOption_data()
{
    // Zero and 86401 lie just outside the accepted range of 1 to 86400.
    QTest::addColumn<QString>("value");
    QTest::newRow("zero") << "0";
    QTest::newRow("not a number") << "often";
    QTest::newRow("a day and a second") << "86401";
}

void TestStatsCommand::refusedOption()
{
    QFETCH(QString, value);
    QProcess process;
    // A plain QProcess is enough, as the console has to end by itself instead of listening.
    process.start(CARDCONSOLE_PATH, {"--headless", "--stats-every", value});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    // The whole of standard error is compared, so one extra line would fail the test.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral(
                 "cardconsole: --stats-every takes whole seconds from 1 to 86400, not '%1' (see cardconsole --help)\n")
                 .arg(value));
}

QTEST_GUILESS_MAIN(TestStatsCommand)
#include "test_stats_command.moc"
