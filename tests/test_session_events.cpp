// SPDX-License-Identifier: GPL-3.0-or-later
// The session's events as a subscriber sees them, on real loopback
// connections: which device, what bytes, what they were, how long a fault
// or pacing held them, how long an answer took, how a connection ended.
// Expectations come from what the devices did, not from the session.
#include <QtTest>

#include "support/listening_session.h"

#include "TCustomWinSocket.h"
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
        QObject::connect(&events, &SessionEvents::bytesReceived,
                         [this](const SessionEvent::BytesReceived &event) { received << event.bytes; });
        QObject::connect(&events, &SessionEvents::bytesSent, [this](const SessionEvent::BytesSent &event) {
            sent << Sent{event.bytes, event.what, event.fault.has_value(), ms(event.held)};
        });
        QObject::connect(&events, &SessionEvents::cardReported, [this](const SessionEvent::CardReported &event) {
            cards << QString::fromStdString(event.report.deviceId + ':' + event.report.cardNumber);
        });
        QObject::connect(&events, &SessionEvents::cardAnswered, [this](const SessionEvent::CardAnswered &event) {
            answers << std::pair{event.answer, ms(event.sinceArrival)};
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
    void theAnswerLeavesBeforeTheReadIsTold();
    void aReplyFailingBeforeItsSendComesAfterTheReadsLines();
    void heldAnswersSayHowLong_data();
    void heldAnswersSayHowLong();
    void endings_data();
    void endings();
    void eventsAreValuesThatOutliveTheSession();
    void positionsArriveAsEvents();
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

// The device already holds its answer when the first subscriber hears of
// the report: nothing a subscriber does (format, show, count, write) stands
// between a report and its answer. They hear everything all the same, in
// the order it happened.
void TestSessionEvents::theAnswerLeavesBeforeTheReadIsTold()
{
    ListeningSession console;
    DeviceLink device = console.device("127.0.0.2");
    QStringList heard;
    std::string answerWhenTold;
    SessionEvents &events = console.session.events();
    QObject::connect(&events, &SessionEvents::bytesReceived, [&](const SessionEvent::BytesReceived &) {
        heard << QStringLiteral("received");
        // No event loop here: the console is inside its handler.
        answerWhenTold = device.receive(8, 2s);
    });
    QObject::connect(&events, &SessionEvents::cardReported, [&](const auto &) { heard << QStringLiteral("card"); });
    QObject::connect(&events, &SessionEvents::fieldWritten, [&](const SessionEvent::FieldWritten &event) {
        heard << QStringLiteral("field %1 %2").arg(int(event.field)).arg(event.text);
    });
    QObject::connect(&events, &SessionEvents::bytesSent, [&](const auto &) { heard << QStringLiteral("sent"); });
    QObject::connect(&events, &SessionEvents::cardAnswered, [&](const auto &) { heard << QStringLiteral("answered"); });

    device.send(wireBytes(report01));
    QVERIFY(QTest::qWaitFor([&] { return heard.contains(QStringLiteral("answered")); }, 5000));
    QCOMPARE(QByteArray::fromStdString(answerWhenTold), wire(reject01));
    // The card number, the sender's position, its ID: then the reply.
    const QStringList fields{QStringLiteral("field %1 1234567890").arg(int(OperatorField::CardNumber)),
                             QStringLiteral("field %1 0").arg(int(OperatorField::Index)),
                             QStringLiteral("field %1 01").arg(int(OperatorField::DeviceId))};
    const QStringList expected = QStringList{"received", "card"} + fields + QStringList{"sent", "answered"};
    QCOMPARE(heard, expected);
    QCOMPARE(console.lines.mid(2), QStringList({"     Re: " + QString::fromLatin1(report01) + ' ',
                                                "Send-->: " + QString::fromLatin1(reject01) + ' '}));
    QVERIFY(console.failures.isEmpty());
}

// A reply that fails before anything is sent (a report whose first ID byte
// is zero leaves the Device ID field empty): the read's lines are all
// there when the failure is reported.
void TestSessionEvents::aReplyFailingBeforeItsSendComesAfterTheReadsLines()
{
    ListeningSession console;
    DeviceLink device = console.device("127.0.0.2");
    QStringList linesAtFailure;
    const FailureReporter listening = setFailureReporter([&](const QString &) { linesAtFailure = console.lines; });
    device.send(wireBytes("02 10 00 31 41 31 31 32 33 34 35 36 37 38 39 30 35 30"));
    QVERIFY(QTest::qWaitFor([&] { return !linesAtFailure.isEmpty(); }, 5000));
    setFailureReporter(listening);
    QCOMPARE(linesAtFailure.mid(2), QStringList({"     Re: 02 10 00 31 41 31 31 32 33 34 35 36 37 38 39 30 35 30 "}));
    QCOMPARE(device.takeAvailable(), std::string());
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

// Kept past their delivery, past the connections and the session itself,
// events still read as they were (the sanitizer build would catch a
// pointer into the engine): ids, addresses, bytes, the report, the ends.
void TestSessionEvents::eventsAreValuesThatOutliveTheSession()
{
    QList<SessionEvent::ConnectionAccepted> accepted;
    QList<SessionEvent::BytesReceived> received;
    QList<SessionEvent::CardReported> reported;
    QList<SessionEvent::CardAnswered> answered;
    QList<SessionEvent::BytesSent> sent;
    {
        ListeningSession console;
        SessionEvents &events = console.session.events();
        QObject::connect(&events, &SessionEvents::connectionAccepted, [&](const auto &event) { accepted << event; });
        QObject::connect(&events, &SessionEvents::bytesReceived, [&](const auto &event) { received << event; });
        QObject::connect(&events, &SessionEvents::cardReported, [&](const auto &event) { reported << event; });
        QObject::connect(&events, &SessionEvents::cardAnswered, [&](const auto &event) { answered << event; });
        QObject::connect(&events, &SessionEvents::bytesSent, [&](const auto &event) { sent << event; });
        DeviceLink device = console.device("127.0.0.7");
        device.send(wireBytes(report01));
        QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(reject01));
        device.close();
        QVERIFY(QTest::qWaitFor([&] { return console.session.ServerSocket1->count() == 0; }, 5000));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(accepted.size(), 1);
    const SessionEvent::ConnectionId id = accepted[0].connection.id;
    QVERIFY(id != 0);
    QVERIFY(accepted[0].endpoints.has_value());
    QCOMPARE(accepted[0].endpoints->peerAddress, 0x7F000007u);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received[0].connection.id, id);
    QCOMPARE(received[0].bytes, wire(report01));
    QVERIFY(received[0].arrivedAt <= received[0].readAt);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported[0].report.cardNumber, std::string("1234567890"));
    QCOMPARE(reported[0].arrivedAt, received[0].arrivedAt);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].bytes, wire(reject01));
    QVERIFY(sent[0].openAfter);
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered[0].reportConnection, id);
    QCOMPARE(answered[0].reportAddress, QStringLiteral("127.0.0.7"));
    QCOMPARE(answered[0].delivery, SessionEvent::Delivery::ToReporter);
    QCOMPARE(answered[0].sentTo->id, id);
}

// A position is where a connection was listed at accept; each departure is
// one event, whatever moved down after it, and the ids of the listed
// connections stay in list order, so a subscriber that only heard the
// events finds every position.
void TestSessionEvents::positionsArriveAsEvents()
{
    ListeningSession console;
    std::vector<SessionEvent::ConnectionId> listed;
    int departures = 0;
    QObject::connect(&console.session.events(), &SessionEvents::connectionAccepted,
                     [&](const SessionEvent::ConnectionAccepted &event) {
                         QCOMPARE(event.connection.position, int(listed.size()));
                         listed.push_back(event.connection.id);
                     });
    QObject::connect(&console.session.events(), &SessionEvents::connectionUnlisted,
                     [&](const SessionEvent::ConnectionUnlisted &event) {
                         ++departures;
                         QCOMPARE(listed[std::size_t(event.position)], event.id);
                         listed.erase(listed.begin() + event.position);
                     });
    std::vector<DeviceLink> devices;
    for (int i = 0; i < 5; ++i)
        devices.push_back(console.device("127.0.1." + std::to_string(i + 1)));
    devices[1].close();
    devices[3].reset();
    QVERIFY(QTest::qWaitFor([&] { return console.session.ServerSocket1->count() == 3; }, 5000));
    QCOMPARE(departures, 2);
    QVERIFY(std::ranges::is_sorted(listed));
    QCOMPARE(int(listed.size()), console.session.ServerSocket1->count());
    for (int position = 0; position < int(listed.size()); ++position)
        QCOMPARE(console.session.ServerSocket1->connectionAt(position)->id(), listed[std::size_t(position)]);
}

QTEST_MAIN(TestSessionEvents)
#include "test_session_events.moc"
