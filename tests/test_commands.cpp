// SPDX-License-Identifier: GPL-3.0-or-later
// The command buttons over loopback: exact frames, destinations, TargetIndex,
// the pause after a framed send, free text, and every failure.
#include <QtTest>

#include "support/console_fixture.h"
#include "support/two_devices.h"

#include <QElapsedTimer>

using namespace loopback;

namespace {
// Two devices whose commands read the fields filled here.
struct CommandedDevices : TwoDevices {
    // Fills the fields a command reads; TargetIndex starts at 7 so a change shows.
    void fill(const QString &index, const QString &deviceId)
    {
        // Only positions 0 and 1 are listed, so 7 can't be mistaken for a position that a working
        // command has stored.
        console.form.session().TargetIndex = 7;
        // Edit2 holds the connection's position as text and Edit4 the Device ID. Neither is
        // checked here, so rows can pass "$1", "x" or an empty string through to the command
        // itself.
        console.setField("Edit2", index);
        console.setField("Edit4", deviceId);
    }
};
}  // namespace

// Qt Test runs the private slots in order and pairs each test with the _data slot of the same
// name, running it once per row. Every test builds its own console, so connections, fields and log
// lines don't carry over between rows. A test presses a button by name, then reads what the device
// sockets received, the console's log lines, its recorded failures and TargetIndex.
class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void framedCommands_data();
    void framedCommands();
    void failures_data();
    void failures();
    void fixedRequestsWithoutConnection_data();
    void fixedRequestsWithoutConnection();
    void pausesAfterEverySend();
    void sendToJustClosedConnection();
    void pauseOnlyWhenTheFrameMayArrive_data();
    void pauseOnlyWhenTheFrameMayArrive();
    void failedSendRunsErrorPathFirst();
    void failedSendWithoutListEntryStopsCommand();
    void freeText_data();
    void freeText();
};

// The frames share one layout: 02, a count of the bytes after it, the two ID characters, the
// command, then a check of two uppercase hex digits. The check is the XOR of everything after the
// leading 02. For the first row, 05^30^31^52 = 56, sent as the characters 35 36, and the count 05
// covers 30 31 52 35 36.
void TestCommands::framedCommands_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("poll 01 to 1") << "Button3"
                                  << "1"
                                  << "01" << 1 << wire("02 05 30 31 52 35 36");
    QTest::newRow("approve 01 to 0") << "Button5"
                                     << "0"
                                     << "01" << 0 << wire("02 06 30 31 46 31 37 30");
    QTest::newRow("reject 01 to 1") << "Button7"
                                    << "1"
                                    << "01" << 1 << wire("02 06 30 31 46 32 37 33");
    QTest::newRow("poll 0A") << "Button3"
                             << "0"
                             << "0A" << 0 << wire("02 05 30 41 52 32 36");
    // Here the XOR 06^30^41^46^31 comes to zero, which must still go out as the two characters 30
    // 30.
    QTest::newRow("approve 0A: check 00") << "Button5"
                                          << "0"
                                          << "0A" << 0 << wire("02 06 30 41 46 31 30 30");
    // The ID goes out as typed, with no change of case: 61 instead of 41 also moves the check from
    // 26 to 06.
    QTest::newRow("poll lowercase 0a") << "Button3"
                                       << "0"
                                       << "0a" << 0 << wire("02 05 30 61 52 30 36");
    // A one-character ID is filled up with a zero byte, so the frame stays seven bytes long and
    // the count stays 05. The zero leaves the XOR alone: 05^31^00^52 = 66.
    QTest::newRow("poll single character 1") << "Button3"
                                             << "0"
                                             << "1" << 0 << wire("02 05 31 00 52 36 36");
    QTest::newRow("INDEX as hex $1") << "Button3"
                                     << "$1"
                                     << "01" << 1 << wire("02 05 30 31 52 35 36");
    // INDEX 1 and ID "ZZ" would both show if they were used. The frame must go to position 0 with
    // the ID 01 instead.
    QTest::newRow("get Ver ignores INDEX and ID") << "Button10"
                                                  << "1"
                                                  << "ZZ" << 0 << wire("02 06 30 31 42 32 37 37");
    QTest::newRow("retry ignores INDEX and ID") << "Button11"
                                                << "1"
                                                << "ZZ" << 0 << wire("02 05 30 31 4E 34 41");
}

// Checks a successful press from four sides: the bytes at the addressed device, silence at the
// other, one log line and the stored position.
void TestCommands::framedCommands()
{
    QFETCH(QString, button);
    QFETCH(QString, index);
    QFETCH(QString, deviceId);
    QFETCH(int, destination);
    QFETCH(QByteArray, frame);
    CommandedDevices setup;
    ConsoleFixture &console = setup.console;
    setup.fill(index, deviceId);
    // Connecting the two devices has already logged lines, so only those after this count belong
    // to the press.
    const int linesBefore = int(console.protocolLines.size());

    console.press(button.toLatin1().constData());

    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('|')));
    QCOMPARE(QByteArray::fromStdString(receive(setup.at(destination), std::size_t(frame.size()))), frame);
    // Destinations are 0 or 1, so 1 - destination is the device that must get nothing.
    QCOMPARE(QByteArray::fromStdString(setup.at(1 - destination).takeAvailable()), QByteArray());
    // The log line ends in a space after the last byte. toHex puts separators only between bytes,
    // so the last one is added by hand.
    QCOMPARE(console.protocolLines.mid(linesBefore),
             QStringList({"Send-->: " + QString::fromLatin1(frame.toHex(' ').toUpper()) + ' '}));
    QCOMPARE(console.form.session().TargetIndex, destination);
}

// The expected TargetIndex shows how far a command got. The framed commands read INDEX first,
// store it, and only then fail on the position or the ID; free text leaves TargetIndex at 7 in
// both of its rows.
void TestCommands::failures_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("targetIndex");  // TargetIndex starts at 7
    QTest::newRow("INDEX not a number") << "Button3"
                                        << "a"
                                        << "01"
                                        << "'a' is not a valid integer value" << 7;
    QTest::newRow("INDEX empty") << "Button5"
                                 << ""
                                 << "01"
                                 << "'' is not a valid integer value" << 7;
    // The number is valid, so 5 is stored before the lookup fails, and it stays stored after the
    // failure.
    QTest::newRow("no connection at 5") << "Button3"
                                        << "5"
                                        << "01"
                                        << "List index out of bounds (5)" << 5;
    QTest::newRow("negative position") << "Button7"
                                       << "-1"
                                       << "01"
                                       << "List index out of bounds (-1)" << -1;
    // Position 1 exists, so the empty ID is the sole reason for this failure; TargetIndex has
    // already moved to 1.
    QTest::newRow("empty Device ID") << "Button5"
                                     << "1"
                                     << ""
                                     << "The Device ID field is empty: type the device's two-character ID" << 1;
    QTest::newRow("free text, INDEX not a number") << "Button2"
                                                   << "x"
                                                   << "01"
                                                   << "'x' is not a valid integer value" << 7;
    QTest::newRow("free text, no connection") << "Button2"
                                              << "9"
                                              << "01"
                                              << "List index out of bounds (9)" << 7;
}

void TestCommands::failures()
{
    QFETCH(QString, button);
    QFETCH(QString, index);
    QFETCH(QString, deviceId);
    CommandedDevices setup;
    ConsoleFixture &console = setup.console;
    setup.fill(index, deviceId);
    // Gives the free-text button something to send, so the silence checked below comes from the
    // failure and not from an empty field.
    console.setField("Edit1", "text");
    const QStringList linesBefore = console.protocolLines;

    console.press(button.toLatin1().constData());

    QTEST(console.failures.join('|'), "failure");
    QTEST(console.form.session().TargetIndex, "targetIndex");
    QCOMPARE(console.protocolLines, linesBefore);
    // Runs the event loop briefly, so that bytes sent by mistake have time to reach the devices
    // before both are checked for silence.
    QTest::qWait(20);
    QCOMPARE(setup.first.takeAvailable(), std::string());
    QCOMPARE(setup.second.takeAvailable(), std::string());
}

// With nothing listed, the fixed-destination requests fail at position 0,
// having set TargetIndex to it first.
void TestCommands::fixedRequestsWithoutConnection_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("get Ver") << "Button10";
    QTest::newRow("retry") << "Button11";
}

void TestCommands::fixedRequestsWithoutConnection()
{
    QFETCH(QString, button);
    // A bare console that neither listens nor has devices, which is why the whole log can be
    // compared with an empty list below.
    ConsoleFixture console;
    console.form.session().TargetIndex = 7;
    console.press(button.toLatin1().constData());
    QCOMPARE(console.failures, QStringList({"List index out of bounds (0)"}));
    QCOMPARE(console.form.session().TargetIndex, 0);
    QCOMPARE(console.protocolLines, QStringList());
}

// Two presses in a row must take at least 400 ms together, about 200 ms for each pause. The fields
// keep the console's starting values, which give position 0 and ID 01.
void TestCommands::pausesAfterEverySend()
{
    CommandedDevices setup;
    ConsoleFixture &console = setup.console;
    QElapsedTimer timer;
    timer.start();
    console.press("Button3");
    console.press("Button3");
    QVERIFY2(timer.elapsed() >= 400, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(console.protocolLines.count("Send-->: 02 05 30 31 52 35 36 "), 2);
    // Both seven-byte frames must arrive whole and in order, 14 bytes in all.
    QCOMPARE(receive(setup.first, 14), wireBytes("02 05 30 31 52 35 36 02 05 30 31 52 35 36"));
}

void TestCommands::sendToJustClosedConnection()
{
    CommandedDevices setup;
    ConsoleFixture &console = setup.console;
    // Poll position 0 right after its device left: the connection is closed
    // but still listed, since it is released only on a later turn.
    bool polled = false;
    // The log line is the signal that the console has seen the close. The press is queued, not
    // made here, so the handler that logged the line can finish first.
    QObject::connect(&console.form.protocolView(), &ConsoleLog::lineAppended, [&](const QString &line) {
        if (line == "Client Disconnected" && !polled) {
            polled = true;
            QMetaObject::invokeMethod(
                &console.form,
                [&] {
                    // Both connections must still be counted at this point, or the press would be
                    // testing another case. A mismatch leaves only this lambda, but still marks
                    // the test as failed.
                    QCOMPARE(console.form.ServerSocket1->count(), 2);
                    console.press("Button3");
                },
                Qt::QueuedConnection);
        }
    });
    setup.first.close();
    QTRY_VERIFY(polled);
    // The press runs in a queued call after the flag is set, so its log line has to be waited for.
    // The frame is logged as sent although its device has gone.
    QTRY_COMPARE(console.protocolLines.last(), QStringLiteral("Send-->: 02 05 30 31 52 35 36 "));
    QVERIFY(console.failures.isEmpty());
    QCOMPARE(setup.second.takeAvailable(), std::string());
}

void TestCommands::pauseOnlyWhenTheFrameMayArrive_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<bool>("paused");
    QTest::newRow("open") << "open" << true;
    QTest::newRow("closed, still listed") << "closed" << false;
    QTest::newRow("reset: the send is refused") << "reset" << false;
}

// The pause lets waiting events run before the command returns: an event
// posted as the "Send-->:" line is logged runs inside the command exactly
// when the pause follows.
void TestCommands::pauseOnlyWhenTheFrameMayArrive()
{
    QFETCH(QString, connection);
    QFETCH(bool, paused);
    CommandedDevices setup;
    ConsoleFixture &console = setup.console;
    console.setField("Edit2", "1");
    bool markerRan = false;
    bool ranInside = false;
    bool pressed = false;
    // Copies the marker's state as soon as press returns. Read any later, the marker would have
    // run in the test's own event loop and could no longer tell a pause from none.
    const auto pressPoll = [&] {
        console.press("Button3");
        ranInside = markerRan;
        pressed = true;
    };
    QObject::connect(&console.form.protocolView(), &ConsoleLog::lineAppended, [&](const QString &line) {
        // Posted while the command is still running, so nothing but an event loop inside the
        // command can run it before press returns.
        if (line.startsWith("Send-->: "))
            QMetaObject::invokeMethod(
                &console.form, [&] { markerRan = true; }, Qt::QueuedConnection);
        // Pressed once the device's close was seen, before the release.
        if (line == "Client Disconnected" && connection == "closed" && !pressed)
            QMetaObject::invokeMethod(&console.form, pressPoll, Qt::QueuedConnection);
    });
    // The closed case must let the event loop notice the close first, so its press comes from the
    // log handler above. The open and reset cases press directly, before the loop has turned.
    if (connection == "closed") {
        setup.second.close();
    } else {
        if (connection == "reset") {
            setup.second.reset();
            QTest::qSleep(20);  // the reset reaches the console's socket; the loop has not seen it
        }
        pressPoll();
    }
    QTRY_VERIFY(pressed);
    QCOMPARE(ranInside, paused);
    QCOMPARE(console.protocolLines.last(), QStringLiteral("Send-->: 02 05 30 31 52 35 36 "));
    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('|')));
}

// A refused send reports the error and the disconnection before the command goes on to log its
// frame. The command itself doesn't fail.
void TestCommands::failedSendRunsErrorPathFirst()
{
    CommandedDevices setup;
    ConsoleFixture &console = setup.console;
    setup.second.reset();
    QTest::qSleep(20);  // the reset reaches the console's socket; the loop has not seen it
    console.setField("Edit2", "1");
    console.press("Button3");
    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('|')));
    // Cutting the list at the error line drops the connection lines and also proves that nothing
    // follows the "Send-->:" line.
    const QStringList tail = console.protocolLines.mid(console.protocolLines.indexOf("Client에러발생 1-127.0.0.3"));
    QCOMPARE(tail,
             QStringList({"Client에러발생 1-127.0.0.3", "Client Disconnected", "Send-->: 02 05 30 31 52 35 36 "}));
}

// The error line needs the client list's entry for the connection. Without one, the lookup fails
// at position 0 inside the send, and that failure ends the command before it logs its frame.
void TestCommands::failedSendWithoutListEntryStopsCommand()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    // No refresh: the client list has no entry for the error line.
    device.reset();
    QTest::qSleep(20);
    console.press("Button3");
    QCOMPARE(console.failures, QStringList({"List index out of bounds (0)"}));
    // No "Send-->:" line; the dead connection is closed all the same.
    QCOMPARE(console.protocolLines, QStringList({"Listen start", "Client Connected 127.0.0.2", "Client Disconnected"}));
    // The release comes on a later turn of the event loop, so the count is waited for.
    QTRY_COMPARE(console.form.ServerSocket1->count(), 0);
}

void TestCommands::freeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII as typed") << "hello 01" << QByteArray("hello 01");
    // One Hangul syllable becomes the two bytes B0 A1 and the letter stays 41, so two characters
    // arrive as three bytes.
    QTest::newRow("Korean in code page 949") << QString::fromUtf8("가A") << wire("B0 A1 41");
    QTest::newRow("empty sends nothing") << "" << QByteArray();
}

void TestCommands::freeText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    CommandedDevices setup;
    ConsoleFixture &console = setup.console;
    // Differs from the INDEX of 1 set next, so the final check shows that free text goes to INDEX
    // without storing it.
    console.form.session().TargetIndex = 0;
    console.setField("Edit2", "1");
    console.setField("Edit1", text);
    const QStringList linesBefore = console.protocolLines;
    QElapsedTimer timer;
    timer.start();
    console.press("Button2");
    // The limit lies below the roughly 200 ms that a framed send waits, so a pause here would fail
    // the test.
    QVERIFY(timer.elapsed() < 150);  // no pause
    QVERIFY(console.failures.isEmpty());
    // A marker sent after it shows what the press sent, nothing included.
    console.setField("Edit1", "#end");
    console.press("Button2");
    // Reads the expected bytes and the four of "#end" in one piece. In the empty row the marker
    // must be the first thing to arrive.
    QCOMPARE(QByteArray::fromStdString(receive(setup.second, std::size_t(bytes.size()) + 4)), bytes + "#end");
    QCOMPARE(QByteArray::fromStdString(receive(setup.first, 1, 100ms)), QByteArray());
    // Free text leaves no "Send-->:" line, even after two presses.
    QCOMPARE(console.protocolLines, linesBefore);
    QCOMPARE(console.form.session().TargetIndex, 0);
}

// Supplies main with the application object that the event loop, timers and queued calls above
// depend on.
QTEST_MAIN(TestCommands)
#include "test_commands.moc"
