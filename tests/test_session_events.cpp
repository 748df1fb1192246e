// SPDX-License-Identifier: GPL-3.0-or-later
// The session's events as a subscriber sees them, on real loopback
// connections: which device, what bytes, what they were, how long a fault
// or pacing held them, how long an answer took, how a connection ended.
// Expectations come from what the devices did, not from the session.
#include <QtTest>

#include "support/listening_session.h"

#include "card_report.h"
#include "support/reply_faults.h"

#include <QElapsedTimer>

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#endif

using namespace loopback;
using namespace std::chrono_literals;

namespace {

// Worked out by hand: a card report from device 01 for card 1234567890
// (check value over 10 30 31 41 31 and the ten digits: 60), and the
// reject frame that answers it when no card is approved.
const char *const report01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
const char *const reject01 = "02 06 30 31 46 32 37 33";

double ms(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Everything a subscriber heard, kept as plain copies.
struct Heard {
    QList<SessionEvent::ConnectionAccepted> accepted;
    QList<QByteArray> received;
    struct Sent {
        QByteArray bytes;
        SessionEvent::Sent what;
        bool faulted;
        double heldMs;
    };
    QList<Sent> sent;
    QList<QString> cards;
    QList<std::pair<SessionEvent::Answer, double>> answers;
    QList<SessionEvent::Ending> endings;
    QList<SessionEvent::ConnectionFailed> failures;

    explicit Heard(SessionEvents &events)
    {
        QObject::connect(&events, &SessionEvents::connectionAccepted, [this](const auto &event) { accepted << event; });
        QObject::connect(&events, &SessionEvents::bytesReceived, [this](const SessionEvent::BytesReceived &event) {
            received << QByteArray(event.bytes.data(), qsizetype(event.bytes.size()));
        });
        QObject::connect(&events, &SessionEvents::bytesSent, [this](const SessionEvent::BytesSent &event) {
            sent << Sent{QByteArray(event.bytes.data(), qsizetype(event.bytes.size())), event.what,
                         event.fault.has_value(), ms(event.held)};
        });
        QObject::connect(&events, &SessionEvents::cardReported, [this](const SessionEvent::CardReported &event) {
            cards << QString::fromStdString(event.report->deviceId + ':' + event.report->cardNumber);
        });
        QObject::connect(&events, &SessionEvents::cardAnswered, [this](const SessionEvent::CardAnswered &event) {
            answers << std::pair{event.answer, ms(event.sinceReport)};
        });
        QObject::connect(&events, &SessionEvents::connectionEnded,
                         [this](const auto &event) { endings << event.ending; });
        QObject::connect(&events, &SessionEvents::connectionFailed, [this](const auto &event) { failures << event; });
    }
};

}  // namespace

class TestSessionEvents : public QObject {
    Q_OBJECT
private slots:
    void aReportAndItsAnswer();
    void heldAnswersSayHowLong_data();
    void heldAnswersSayHowLong();
    void endings_data();
    void endings();
};

void TestSessionEvents::aReportAndItsAnswer()
{
    ListeningSession console;
    Heard heard(console.session.events());
    DeviceLink device = console.device("127.0.0.2");
    QCOMPARE(heard.accepted.size(), 1);
    QCOMPARE(heard.accepted[0].connection.address, QStringLiteral("127.0.0.2"));
    QCOMPARE(heard.accepted[0].connection.position, 0);
    QVERIFY(heard.accepted[0].connection.port != 0);

    device.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(reject01));
    QCOMPARE(heard.received, QList<QByteArray>{wire(report01)});
    QCOMPARE(heard.cards, QList<QString>{QStringLiteral("01:1234567890")});
    QCOMPARE(heard.sent.size(), 1);
    QCOMPARE(heard.sent[0].bytes, wire(reject01));
    QCOMPARE(heard.sent[0].what, SessionEvent::Sent::Reject);
    QVERIFY(!heard.sent[0].faulted);
    QCOMPARE(heard.answers.size(), 1);
    QCOMPARE(heard.answers[0].first, SessionEvent::Answer::Reject);
    QVERIFY(heard.answers[0].second >= 0 && heard.answers[0].second < 1000);

    // A poll by hand answers no report.
    console.session.setField(OperatorField::Index, QStringLiteral("0"));
    dispatchEvent([&] { console.session.pollDevice(); });
    QCOMPARE(heard.sent.size(), 2);
    QCOMPARE(heard.sent[1].what, SessionEvent::Sent::Poll);
    QCOMPARE(heard.answers.size(), 1);
    QVERIFY(console.failures.isEmpty());
}

// A delay fault holds the answer at least its time; pacing per device adds
// its pause to a second answer. The latency is the time from the report's
// read to the answer's send.
void TestSessionEvents::heldAnswersSayHowLong_data()
{
    QTest::addColumn<bool>("pacedPerDevice");
    QTest::newRow("pacing global") << false;
    QTest::newRow("pacing device") << true;
}

void TestSessionEvents::heldAnswersSayHowLong()
{
    QFETCH(bool, pacedPerDevice);
    ListeningSession console(pacedPerDevice ? SendPacing::Device : SendPacing::Global);
    Heard heard(console.session.events());
    console.session.addReplyFault(replyFault(QStringLiteral("delay 300")));
    DeviceLink device = console.device("127.0.0.2");
    QElapsedTimer sinceReport;
    sinceReport.start();
    device.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(reject01));
    QVERIFY(sinceReport.elapsed() >= 300);
    QCOMPARE(heard.sent.size(), 1);
    QVERIFY(heard.sent[0].faulted);
    QVERIFY2(heard.sent[0].heldMs >= 299.0, qPrintable(QString::number(heard.sent[0].heldMs)));
    QCOMPARE(heard.answers.size(), 1);
    QVERIFY2(heard.answers[0].second >= 299.0, qPrintable(QString::number(heard.answers[0].second)));
    QVERIFY(console.failures.isEmpty());
}

void TestSessionEvents::endings_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("ending");
    QTest::newRow("the device closes") << "close" << int(SessionEvent::Ending::DeviceClosed);
    QTest::newRow("the device resets") << "reset" << int(SessionEvent::Ending::DeviceReset);
    QTest::newRow("a fault resets") << "fault reset" << int(SessionEvent::Ending::ConsoleReset);
    QTest::newRow("a fault closes") << "fault close" << int(SessionEvent::Ending::ConsoleClosed);
}

void TestSessionEvents::endings()
{
    QFETCH(QString, how);
    QFETCH(int, ending);
#ifdef _WIN32
    // Wine takes the reset's error from the socket while it polls, and the
    // read then sees an orderly end; Windows itself reports WSAECONNRESET.
    if (how == u"reset" && ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        QSKIP("under Wine a device's reset reads as an orderly close");
#endif
    ListeningSession console;
    Heard heard(console.session.events());
    DeviceLink device = console.device("127.0.0.2");
    console.refresh();  // the error path names the client list's entry
    if (how == u"close") {
        device.close();
    } else if (how == u"reset") {
        device.reset();
    } else {
        console.session.addReplyFault(replyFault(how.mid(6)));
        device.send(wireBytes(report01));
    }
    QVERIFY(QTest::qWaitFor([&] { return !heard.endings.isEmpty(); }, 5000));
    QCOMPARE(heard.endings, QList<SessionEvent::Ending>{SessionEvent::Ending(ending)});
    if (how == u"reset") {
        QCOMPARE(heard.failures.size(), 1);
#ifdef _WIN32
        QCOMPARE(heard.failures[0].code, 10054);  // WSAECONNRESET
#else
        QCOMPARE(heard.failures[0].code, ECONNRESET);
#endif
        QCOMPARE(heard.failures[0].kind, SocketErrorKind::RemoteHostClosed);
        QCOMPARE(heard.failures[0].clientListEntry.value_or(QString()), QStringLiteral("0-127.0.0.2"));
    } else {
        QVERIFY(heard.failures.isEmpty());
    }
    QVERIFY(console.failures.isEmpty());
}

QTEST_MAIN(TestSessionEvents)
#include "test_session_events.moc"
