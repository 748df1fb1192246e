// SPDX-License-Identifier: GPL-3.0-or-later
// The own-address panel: which address is shown, and that it is looked up
// once per run; and IPv4 text as the console writes and reads it.
#include <QtTest>

#include <QProcess>

#include <arpa/inet.h>

#include "host_address.h"
#include "support/console_fixture.h"

Q_DECLARE_METATYPE(std::vector<IPv4Address>)

namespace {
IPv4Address ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return {a, b, c, d};
}
}  // namespace

class TestOwnAddress : public QObject {
    Q_OBJECT
private slots:
    void shownAddress_data();
    void shownAddress();
    void panelShowsAddressOnce();
    void dottedDecimalAsTheSystemWritesIt();
    void dottedDecimalReadAsTheSystemReadsIt_data();
    void dottedDecimalReadAsTheSystemReadsIt();
};

void TestOwnAddress::shownAddress_data()
{
    QTest::addColumn<std::vector<IPv4Address>>("lookedUp");
    QTest::addColumn<std::vector<IPv4Address>>("interfaces");
    QTest::addColumn<QString>("shown");  // empty: lookup failed, panel unchanged
    const std::vector<IPv4Address> lanAndLoopback = {ip(127, 0, 0, 1), ip(192, 168, 0, 10), ip(10, 0, 0, 5)};
    QTest::newRow("first of several") << std::vector{ip(192, 168, 0, 10), ip(10, 0, 0, 5)} << lanAndLoopback
                                      << "192.168.0.10";
    QTest::newRow("no leading zeros") << std::vector{ip(10, 0, 0, 5)} << lanAndLoopback << "10.0.0.5";
    QTest::newRow("Debian's 127.0.1.1: first interface address")
        << std::vector{ip(127, 0, 1, 1)} << lanAndLoopback << "192.168.0.10";
    QTest::newRow("loopback first, LAN later: the lookup's first")
        << std::vector{ip(127, 0, 1, 1), ip(192, 168, 0, 10)} << lanAndLoopback << "127.0.1.1";
    QTest::newRow("loopback only anywhere: kept")
        << std::vector{ip(127, 0, 1, 1)} << std::vector{ip(127, 0, 0, 1)} << "127.0.1.1";
    QTest::newRow("nothing looked up") << std::vector<IPv4Address>{} << lanAndLoopback << "";
}

void TestOwnAddress::shownAddress()
{
    QFETCH(std::vector<IPv4Address>, lookedUp);
    QFETCH(std::vector<IPv4Address>, interfaces);
    QFETCH(QString, shown);
    const auto chosen = chooseShownAddress(lookedUp, interfaces);
    QCOMPARE(chosen ? dottedDecimal(*chosen) : QString(), shown);
}

namespace {
// What the system's own tools say the panel should show: the first IPv4
// address `getent` gives for the host name, or, when that is a loopback
// address, the first address `hostname -I` lists (it leaves loopback out).
QString expectedPanelText()
{
    // The first word of a program's output that is not an IPv6 address.
    const auto firstWordOf = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished();
        const QStringList words = QString::fromLocal8Bit(process.readAllStandardOutput()).simplified().split(u' ');
        for (const QString &word : words) {
            if (!word.contains(u':'))
                return word;
        }
        return QString();
    };
    const QString lookedUp = firstWordOf("getent", {"ahostsv4", firstWordOf("hostname", {})});
    if (lookedUp.isEmpty())
        return QStringLiteral("MyIP=");
    if (!lookedUp.startsWith("127."))
        return QStringLiteral("PC IP=") + lookedUp;
    const QString firstInterface = firstWordOf("hostname", {"-I"});
    return QStringLiteral("PC IP=") + (firstInterface.isEmpty() ? lookedUp : firstInterface);
}
}  // namespace

void TestOwnAddress::panelShowsAddressOnce()
{
    ConsoleFixture console;
    auto *panel = console.control<QLabel>("Panel1");
    QCOMPARE(panel->text(), expectedPanelText());
    panel->setText("unchanged");
    console.form.hide();
    console.form.show();
    QApplication::setActiveWindow(&console.form);
    QTest::qWait(20);
    QCOMPARE(panel->text(), QStringLiteral("unchanged"));
}

// glibc's inet_ntop and inet_pton are the reference: the console's own
// writer and reader must agree with them.
void TestOwnAddress::dottedDecimalAsTheSystemWritesIt()
{
    for (const IPv4Address address : {ip(0, 0, 0, 0), ip(127, 0, 0, 1), ip(10, 0, 9, 100), ip(255, 255, 255, 255),
                                      ip(192, 168, 0, 20), ip(1, 2, 3, 4)}) {
        char text[INET_ADDRSTRLEN] = {};
        QVERIFY(::inet_ntop(AF_INET, address.data(), text, sizeof text));
        QCOMPARE(dottedDecimal(address), QString::fromLatin1(text));
        QCOMPARE(parseDottedDecimal(dottedDecimal(address)), std::optional<IPv4Address>(address));
    }
}

void TestOwnAddress::dottedDecimalReadAsTheSystemReadsIt_data()
{
    QTest::addColumn<QString>("text");
    for (const char *text : {"127.0.0.1", "0.0.0.0", "255.255.255.255", "192.168.0.20", "256.0.0.1", "1.2.3",
                             "1.2.3.4.5", "01.2.3.4", "1.2.3.04", "1..3.4", "1.2.3.4 ", " 1.2.3.4", "+1.2.3.4",
                             "1.2.3.-4", "1.2.3.1000", "", "a.b.c.d", "1.2.3.4\n"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestOwnAddress::dottedDecimalReadAsTheSystemReadsIt()
{
    QFETCH(QString, text);
    in_addr system{};
    const bool systemReads = ::inet_pton(AF_INET, text.toLatin1().constData(), &system) == 1;
    const std::optional<IPv4Address> read = parseDottedDecimal(text);
    QCOMPARE(read.has_value(), systemReads);
    if (systemReads)
        QVERIFY(std::memcmp(read->data(), &system.s_addr, 4) == 0);
}

QTEST_MAIN(TestOwnAddress)
#include "test_own_address.moc"
