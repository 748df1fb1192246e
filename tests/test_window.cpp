// SPDX-License-Identifier: GPL-3.0-or-later
// The console window offscreen: layout and defaults, focus, CLEAR, the
// listener's log lines, the client list, the error path and the failure box.
#include <QtTest>

#include "failure_box.h"
#include "failure_text.h"
#include "support/console_fixture.h"
#include "support/process_usage.h"
#include "typing_length_limit.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>

#include <functional>
#include <sys/socket.h>

using namespace loopback;

using namespace usage;

namespace {

// Looks at the failure box once it opens, then presses its OK. The test
// checks what was seen only after the box is closed: a check failing in
// here would return before OK and leave the box's loop running until the
// CTest timeout.
class OnFailureBox {
public:
    // The poll starts before the box exists and fires inside the box's own event loop, while the
    // call that opened it is still blocked. The timer's handler holds this object's address, so
    // the object must stay in place until the box has closed.
    explicit OnFailureBox(std::function<void(QMessageBox &)> look) : m_look(std::move(look))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The look may run the event loop itself, for instance through qWait. A poll still
            // running would then find the same box and start the look a second time.
            m_poll.stop();
            m_seen = true;
            m_look(*box);
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->done(0);
        });
        m_poll.start(20);
    }
    // Lets a test tell a box that was looked at from one that did not open, in which case the
    // look's results keep their initial values.
    bool seen() const { return m_seen; }

private:
    std::function<void(QMessageBox &)> m_look;
    QTimer m_poll;
    bool m_seen = false;
};

}  // namespace

// The tests drive a real form through ConsoleFixture, which gathers log lines and failures for
// comparison. Devices connect over loopback from within this same process, so a wait has to keep
// the event loop turning for the console to serve them.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void windowFrame();
    void controlDefaults_data();
    void controlDefaults();
    void tabOrderLeavesTheLogs();
    void spaceOnStartStartsListening_data();
    void spaceOnStartStartsListening();
    void clearEmptiesBothLogs();
    void programWritesIgnoreTypingLimit_data();
    void programWritesIgnoreTypingLimit();

    void connectTwiceChangesNothing();
    void portFailures_data();
    void portFailures();
    void bindFailureThenFreePort();
    void disconDropsWithoutDisconnectLines();
    void clientListAndCounter();
    void sameAddressTwice();
    void receivedBytesInHex();
    void moreThan1024BytesInOneRead();
    void peerResetRunsErrorPath();
    void errorPathWithoutListEntryStillReleasesDeadConnections();
    void urgentByteIsReadInLine();
    void failureBoxKeepsEventsFlowing();
    void failuresWhileABoxIsOpenDoNotNest();
};

void TestWindow::windowFrame()
{
    ConsoleFixture console;
    QCOMPARE(console.form.windowTitle(), QStringLiteral("Zelbrin-zeze Server Socket Operation Test2-Trevasco "));
    QCOMPARE(console.form.size(), QSize(585, 374));
    QCOMPARE(console.form.pos(), QPoint(194, 106));
    // It may grow, never shrink below the design (test_cockpit).
    QCOMPARE(console.form.minimumSize(), QSize(585, 374));
    const Qt::WindowFlags flags = console.form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QCOMPARE(console.form.session().TargetIndex, 0);
    QVERIFY(!console.form.ServerSocket1->isActive());
    // The refresh timer runs from the start, before anything listens. Its period of 1000 ms is
    // what the waits of 2500 ms for the client list elsewhere in this class are measured against.
    QVERIFY(console.form.Timer1->isActive());
    QCOMPARE(console.form.Timer1->interval(), 1000);
}

void TestWindow::controlDefaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");  // labels size themselves: only their position counts
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("typingLimit");  // 0: none
    QTest::newRow("Button1") << "Button1" << QRect(152, 29, 75, 25) << "CONNECT" << 0;
    QTest::newRow("Button4") << "Button4" << QRect(240, 29, 75, 25) << "DISCON" << 0;
    QTest::newRow("Button6") << "Button6" << QRect(8, 285, 65, 24) << "CLEAR" << 0;
    QTest::newRow("Button3") << "Button3" << QRect(152, 136, 41, 25) << "폴링" << 0;
    QTest::newRow("Button5") << "Button5" << QRect(200, 136, 49, 25) << "OK승인" << 0;
    QTest::newRow("Button7") << "Button7" << QRect(256, 136, 57, 25) << "에러승인" << 0;
    QTest::newRow("Button10") << "Button10" << QRect(464, 48, 67, 25) << "get Ver" << 0;
    QTest::newRow("Button11") << "Button11" << QRect(472, 80, 49, 25) << "retry" << 0;
    QTest::newRow("Button2") << "Button2" << QRect(468, 109, 75, 25) << "SEND" << 0;
    QTest::newRow("Edit1") << "Edit1" << QRect(472, 152, 105, 21) << "" << 0;
    QTest::newRow("Edit2") << "Edit2" << QRect(192, 104, 25, 21) << "0" << 1;
    QTest::newRow("Edit3") << "Edit3" << QRect(190, 4, 33, 21) << "8111" << 0;
    QTest::newRow("Edit4") << "Edit4" << QRect(280, 104, 25, 21) << "01" << 2;
    QTest::newRow("Edit5") << "Edit5" << QRect(328, 88, 121, 21) << "" << 10;
    QTest::newRow("Edit6") << "Edit6" << QRect(328, 136, 121, 21) << "" << 10;
    QTest::newRow("CheckBox1") << "CheckBox1" << QRect(328, 48, 121, 17) << "자동승인처리" << 0;
    QTest::newRow("ListBox1") << "ListBox1" << QRect(8, 24, 137, 113) << "" << 0;
    QTest::newRow("Memo1") << "Memo1" << QRect(8, 168, 441, 113) << "" << 0;
    QTest::newRow("Memo2") << "Memo2" << QRect(80, 288, 369, 81) << "" << 0;
    QTest::newRow("Panel1") << "Panel1" << QRect(232, 1, 217, 25) << "" << 0;
    QTest::newRow("Label1") << "Label1" << QRect(8, 8, 0, 0) << "Client List" << 0;
    QTest::newRow("Label2") << "Label2" << QRect(8, 153, 0, 0) << "Protocol View" << 0;
    QTest::newRow("Label3") << "Label3" << QRect(152, 108, 0, 0) << "INDEX" << 0;
    QTest::newRow("Label4") << "Label4" << QRect(168, 8, 0, 0) << "Port" << 0;
    QTest::newRow("Label5") << "Label5" << QRect(229, 107, 0, 0) << "Device ID" << 0;
    QTest::newRow("Label6") << "Label6" << QRect(264, 88, 0, 0) << "2Byte Hex" << 0;
    QTest::newRow("Label7") << "Label7" << QRect(328, 72, 0, 0) << "승인카드번호" << 0;
    QTest::newRow("Label8") << "Label8" << QRect(328, 120, 0, 0) << "수신된 카드번호" << 0;
    QTest::newRow("Label9") << "Label9" << QRect(67, 3, 0, 0) << "0" << 0;
    QTest::newRow("Label10") << "Label10" << QRect(24, 352, 0, 0) << "카드DATA" << 0;
}

void TestWindow::controlDefaults()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, typingLimit);
    ConsoleFixture console;
    QWidget *widget = console.control(name.toLatin1().constData());
    // Label rows carry a 0 by 0 size, which QSize counts as empty, so their position alone is
    // compared.
    if (geometry.size().isEmpty())
        QCOMPARE(widget->pos(), geometry.topLeft());
    else
        QCOMPARE(widget->geometry(), geometry);

    // The check box is a QAbstractButton too, so its caption is compared here. Panel1, the list
    // and the two logs match no branch, and their text column goes unused.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        QCOMPARE(button->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        QCOMPARE(edit->text(), text);
    else if (auto *label = qobject_cast<QLabel *>(widget); label && name != "Panel1")
        QCOMPARE(label->text(), text);

    if (typingLimit > 0) {
        // Typing into a read-only field shows nothing about its limit: make
        // it editable for the check.
        auto *edit = qobject_cast<QLineEdit *>(widget);
        const bool readOnly = edit->isReadOnly();
        edit->setReadOnly(false);
        // Edit2 starts with \"0\", which would already fill its single place and keep the typed
        // digits out.
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("123456789012345"));
        // Typing fifteen digits overshoots each limit in the table: a limit of 1 leaves \"1\", 2
        // leaves \"12\" and 10 leaves \"1234567890\".
        QCOMPARE(edit->text(), QStringLiteral("123456789012345").left(typingLimit));
        // Put back before the read-only check below, which would otherwise see the state this test
        // set on Edit6.
        edit->setReadOnly(readOnly);
    }
    QCOMPARE(console.field("Edit6")->isReadOnly(), true);
    QCOMPARE(console.control<QCheckBox>("CheckBox1")->isChecked(), true);
}

void TestWindow::tabOrderLeavesTheLogs()
{
    ConsoleFixture console;
    QApplication::setActiveWindow(&console.form);
    // Without an active window there is no focus widget, and the key presses below would have no
    // target.
    QVERIFY(QTest::qWaitForWindowActive(&console.form));
    QCOMPARE(QApplication::focusWidget(), console.control("Button1"));

    // Nineteen stops, ending at Button1 where the focus began, so the walk closes the circle.
    const QStringList order = {"Memo1",   "Button2",   "Button4", "Edit1",    "ListBox1", "Edit2", "Button3",
                               "Button5", "Edit3",     "Button6", "Button10", "Button11", "Edit4", "Edit5",
                               "Button7", "CheckBox1", "Edit6",   "Memo2",    "Button1"};
    for (const QString &expected : order) {
        // The key goes to whichever control has the focus. A log that took Tab as input would keep
        // the focus, and the comparison that follows would fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), expected);
    }
}

void TestWindow::spaceOnStartStartsListening_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

void TestWindow::spaceOnStartStartsListening()
{
    ConsoleFixture console;
    QApplication::setActiveWindow(&console.form);
    QVERIFY(QTest::qWaitForWindowActive(&console.form));
    console.setField("Edit3", QString::number(freePort()));
    QFETCH(int, key);
    // No button is named: the key reaches the control focused in a new window, so this also
    // depends on Button1 holding the initial focus after the port was filled in.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(console.protocolLines, QStringList({"Listen start"}));
    QVERIFY(console.form.ServerSocket1->isActive());
}

void TestWindow::clearEmptiesBothLogs()
{
    ConsoleFixture console;
    console.press("Button6");  // nothing to clear yet
    QVERIFY(console.failures.isEmpty());
    console.form.protocolView().appendLine("a");
    console.form.cardLog().appendLine("b");
    console.press("Button6");
    QCOMPARE(console.control<LogView>("Memo1")->toPlainText(), QString());
    QCOMPARE(console.control<LogView>("Memo2")->toPlainText(), QString());
    // CLEAR empties the logs and leaves the input fields alone.
    QCOMPARE(console.field("Edit3")->text(), QStringLiteral("8111"));
}

// The field may hold more than its limit of 1 after a program write. The rows pin down what
// editing does then: existing text is not cut, and new characters get in only where the text left
// after removing the selection is shorter than the limit.
void TestWindow::programWritesIgnoreTypingLimit_data()
{
    QTest::addColumn<QString>("written");  // by the program, past the INDEX field's limit of 1
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("result");
    QTest::newRow("typing at the end") << "12" << QStringList{"End", "type 3"} << "12";
    QTest::newRow("typing at the start") << "12" << QStringList{"Home", "type 5"} << "12";
    // Home, Right and Shift+End select the \"2\". Typing removes it, the remaining \"1\" already
    // fills the limit, and the 9 is dropped.
    QTest::newRow("typing over part") << "12" << QStringList{"Home", "Right", "ShiftEnd", "type 9"} << "1";
    QTest::newRow("typing over all") << "12" << QStringList{"SelectAll", "type 9"} << "9";
    // With everything selected there is room for one character, so the pasted \"34\" is cut to
    // \"3\".
    QTest::newRow("pasting over all") << "12" << QStringList{"SelectAll", "paste 34"} << "3";
    QTest::newRow("pasting over part") << "123" << QStringList{"End", "ShiftLeft", "paste 45"} << "12";
    QTest::newRow("backspace, then the limit holds") << "12" << QStringList{"End", "Backspace", "type 4"} << "1";
    // Deleting from \"123\" leaves \"23\", still above the limit: an edit that shortens the text
    // does not trim it further.
    QTest::newRow("delete") << "123" << QStringList{"Home", "Delete"} << "23";
    QTest::newRow("delete all, then type") << "12" << QStringList{"SelectAll", "Backspace", "type 78"} << "7";
}

void TestWindow::programWritesIgnoreTypingLimit()
{
    QFETCH(QString, written);
    QFETCH(QStringList, steps);
    ConsoleFixture console;
    QLineEdit *index = console.field("Edit2");
    TypingLengthLimit::writeText(index, written);
    // Confirms that the starting text really exceeds the limit; otherwise the steps would test an
    // ordinary field.
    QCOMPARE(index->text(), written);
    index->setFocus();
    // A step is \"type\" or \"paste\" followed by its text, one of three selection names, or a key
    // name that QKeySequence can parse, such as Home or Backspace.
    for (const QString &step : std::as_const(steps)) {
        if (step.startsWith("type "))
            QTest::keyClicks(index, step.mid(5));
        else if (step.startsWith("paste ")) {
            QGuiApplication::clipboard()->setText(step.mid(6));
            QTest::keySequence(index, QKeySequence::Paste);
        } else if (step == "SelectAll")
            QTest::keySequence(index, QKeySequence::SelectAll);
        else if (step == "ShiftEnd")
            QTest::keyClick(index, Qt::Key_End, Qt::ShiftModifier);
        else if (step == "ShiftLeft")
            QTest::keyClick(index, Qt::Key_Left, Qt::ShiftModifier);
        else
            QTest::keyClick(index, QKeySequence::fromString(step)[0].key());
    }
    QTEST(index->text(), "result");
}

void TestWindow::connectTwiceChangesNothing()
{
    ConsoleFixture console;
    console.listen();
    // listen() has already started the listener, so this second press has to leave the log at one
    // start line and raise no failure.
    console.press("Button1");
    QCOMPARE(console.protocolLines, QStringList({"Listen start"}));
    QVERIFY(console.failures.isEmpty());
}

void TestWindow::portFailures_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("listeningFirst");
    QTest::addColumn<QString>("failure");
    QTest::newRow("empty") << "" << false << "'' is not a valid integer value";
    // The text is not trimmed before it is parsed: one trailing space makes it invalid.
    QTest::newRow("trailing space") << "8111 " << false << "'8111 ' is not a valid integer value";
    QTest::newRow("zero") << "0" << false << "Port 0 is out of range: use 1 to 65535";
    QTest::newRow("too high") << "65536" << false << "Port 65536 is out of range: use 1 to 65535";
    // The $ prefix marks hexadecimal. The value wraps to a signed 32-bit -1 and is then refused by
    // the range check, not by the parser.
    QTest::newRow("$FFFFFFFF is -1") << "$FFFFFFFF" << false << "Port -1 is out of range: use 1 to 65535";
    // PORT+1 is a marker that the test replaces with a number, since the listening port is known
    // only at run time.
    QTest::newRow("other port while listening") << "PORT+1" << true << "Can't change value while socket is active";
}

void TestWindow::portFailures()
{
    QFETCH(QString, port);
    QFETCH(bool, listeningFirst);
    ConsoleFixture console;
    int listeningPort = 0;
    if (listeningFirst) {
        listeningPort = console.listen();
        port = QString::number(listeningPort + 1);
    }
    console.setField("Edit3", port);
    console.press("Button1");
    // Joining the failures also checks their number: a second one would show up after a bar and
    // break the match.
    QTEST(console.failures.join('|'), "failure");
    // A refused port must leave the listener as it was, whether stopped or still on its first
    // port.
    QCOMPARE(console.form.ServerSocket1->isActive(), listeningFirst);
    if (listeningFirst)
        QCOMPARE(console.form.ServerSocket1->localPort(), listeningPort);
    QCOMPARE(console.protocolLines.count("Listen start"), listeningFirst ? 1 : 0);
}

void TestWindow::bindFailureThenFreePort()
{
    ConsoleFixture console;
    PortBlocker blocker;
    // The port is written in hexadecimal, so 40000 would be entered as 0x9c40. Reaching the bind
    // error shows that this form was parsed.
    console.setField("Edit3", "0x" + QString::number(blocker.port(), 16));
    console.press("Button1");
    QCOMPARE(console.failures, QStringList({"Windows socket error: Address already in use (98), on API 'bind'"}));
    QVERIFY(console.protocolLines.isEmpty());
    // A failed bind must not leave the listener half open: a free port works right after it, and
    // the log holds a single start line.
    console.listen();
    QCOMPARE(console.protocolLines, QStringList({"Listen start"}));
}

void TestWindow::disconDropsWithoutDisconnectLines()
{
    ConsoleFixture console;
    console.press("Button4");  // nothing listens: nothing happens
    QVERIFY(console.failures.isEmpty() && console.protocolLines.isEmpty());

    const int port = console.listen();
    DeviceLink a = console.device(port, "127.0.0.2");
    DeviceLink b = console.device(port, "127.0.0.3");
    console.press("Button4");
    // Gives late disconnect lines time to appear. Their absence means nothing until the event loop
    // has run for a while. Both device links are still open on their own side, so the drop comes
    // from the console.
    QTest::qWait(50);
    QCOMPARE(console.protocolLines,
             QStringList({"Listen start", "Client Connected 127.0.0.2", "Client Connected 127.0.0.3"}));
    console.refresh();
    QCOMPARE(console.control<QLabel>("Label9")->text(), QStringLiteral("0"));
    QVERIFY(console.clientList().isEmpty());
}

void TestWindow::clientListAndCounter()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink first = console.device(port, "127.0.0.2");
    DeviceLink second = console.device(port, "127.0.0.3");
    // The real timer refreshes within a second.
    QTRY_COMPARE_WITH_TIMEOUT(console.clientList(), QStringList({"0-127.0.0.2", "1-127.0.0.3"}), 2500);
    QCOMPARE(console.control<QLabel>("Label9")->text(), QStringLiteral("2"));

    // A highlight lasts until the next refresh, as if the list were rebuilt.
    auto *list = console.control<QListWidget>("ListBox1");
    list->setCurrentRow(1);
    // Makes sure there is a highlight to lose; without one the check after the refresh would pass
    // for nothing.
    QVERIFY(!list->selectedItems().isEmpty());
    first.close();
    QTRY_VERIFY(console.protocolLines.contains("Client Disconnected"));
    // The refresh must see the connection gone from the listener, so the count is awaited as well
    // as the log line.
    QTRY_COMPARE(console.form.ServerSocket1->count(), 1);
    console.refresh();
    QCOMPARE(console.clientList(), QStringList({"0-127.0.0.3"}));  // the later device moved down
    QCOMPARE(console.control<QLabel>("Label9")->text(), QStringLiteral("1"));
    QVERIFY(list->selectedItems().isEmpty());
    // Row 1 was highlighted and its device now sits in row 0, yet the highlight does not follow
    // it: no row is current.
    QCOMPARE(list->currentRow(), -1);
}

void TestWindow::sameAddressTwice()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink a = console.device(port, "127.0.0.4");
    DeviceLink b = console.device(port, "127.0.0.4");
    console.refresh();
    // Entries belong to connections, not to addresses. The number before the dash tells the two
    // apart.
    QCOMPARE(console.clientList(), QStringList({"0-127.0.0.4", "1-127.0.0.4"}));
}

void TestWindow::receivedBytesInHex()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    device.send(wireBytes("02 05 30 31 52 35 36"));
    // The prefix is nine characters long, five spaces and \"Re: \", and each byte adds two hex
    // digits and a space. Other tests in this class count and cut these lines by that layout.
    QTRY_COMPARE(console.protocolLines.last(), QStringLiteral("     Re: 02 05 30 31 52 35 36 "));
    QVERIFY(console.cardLines.isEmpty());
}

void TestWindow::moreThan1024BytesInOneRead()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    const std::string payload(3000, '\x41');
    device.send(payload);
    const auto receivedByteCount = [&] {
        int bytes = 0;
        for (const QString &line : std::as_const(console.protocolLines)) {
            // Inverts the layout of a receive line: without the nine-character prefix, three
            // characters stand for one byte.
            if (line.startsWith("     Re: "))
                bytes += int(line.size() - 9) / 3;
        }
        return bytes;
    };
    // The total is awaited rather than a number of lines, because TCP may deliver the 3000 bytes
    // in pieces of varying size. At 1024 bytes a line at most, there are at least three lines.
    QTRY_COMPARE(receivedByteCount(), 3000);
    for (const QString &line : std::as_const(console.protocolLines))
        QVERIFY(line.size() <= 9 + 1024 * 3);
}

void TestWindow::peerResetRunsErrorPath()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    console.refresh();
    device.reset();
    QTRY_VERIFY(console.protocolLines.contains("Client Disconnected"));
    // Skips the start and connect lines. What remains must be exactly the error line followed by
    // the disconnect line.
    QCOMPARE(console.protocolLines.mid(2), QStringList({"Client에러발생 0-127.0.0.2", "Client Disconnected"}));
    QVERIFY(console.failures.isEmpty());
    QTRY_COMPARE(console.form.ServerSocket1->count(), 0);
}

// Devices that connect and reset before any refresh: the error path cannot
// name a client-list entry and fails, yet every dead connection is closed and
// leaves the list, so a later device from the same address is answered.
void TestWindow::errorPathWithoutListEntryStillReleasesDeadConnections()
{
    ConsoleFixture console;
    console.form.Timer1->stop();  // no refresh lists them meanwhile
    console.setField("Edit5", "1234567890");
    const int port = console.listen();
    // Taken once the listener is open, so returning to this number later means that no socket of
    // the twenty connections is left.
    const int socketsBefore = openSocketCount();
    constexpr int resets = 20;
    for (int i = 0; i < resets; ++i) {
        connectDevice(port, "127.0.0.2").reset();
        // Waiting for each connect line keeps the resets one at a time and makes sure the console
        // accepted the connection before the next one comes.
        QTRY_COMPARE(console.protocolLines.count("Client Connected 127.0.0.2"), i + 1);
    }
    QTRY_COMPARE(console.protocolLines.count("Client Disconnected"), resets);
    QTRY_COMPARE(console.form.ServerSocket1->count(), 0);

    // With an empty list, index 0 is already out of bounds. Each of the 20 resets fails there,
    // which is also why no error line gets written.
    QCOMPARE(console.failures.count("List index out of bounds (0)"), resets);
    QCOMPARE(console.protocolLines.filter("Client에러발생").size(), 0);
    QTRY_COMPARE(openSocketCount(), socketsBefore);

    DeviceLink device = console.device(port, "127.0.0.2");
    // The card number in this report is the one set in Edit5, so an approval comes back if the
    // listener still works after the failures.
    device.send(wireBytes("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30"));
    QCOMPARE(receive(device, 8), wireBytes("02 06 30 31 46 31 37 30"));
}

// An urgent byte is an ordinary received byte: the device's bytes arrive in
// order, and once it is gone nothing keeps the console busy.
void TestWindow::urgentByteIsReadInLine()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    // MSG_OOB marks the X as urgent data. By default TCP would keep such a byte out of the normal
    // stream.
    QCOMPARE(::send(device.descriptor(), "X", 1, MSG_OOB), 1);
    device.send("A");
    device.close();
    QTRY_VERIFY(console.protocolLines.contains("Client Disconnected"));
    QTest::qWait(100);
    const int linesAfterClose = int(console.protocolLines.size());
    const double cpuBefore = cpuSeconds();
    QTest::qWait(300);
    // A loop spinning on the dead connection would use close to the full 0.3 seconds of the wait;
    // an idle console stays well below 0.1.
    QVERIFY2(cpuSeconds() - cpuBefore < 0.1, "the console stays busy after the device left");
    QCOMPARE(console.protocolLines.size(), linesAfterClose);
    QString received;
    for (const QString &line : std::as_const(console.protocolLines)) {
        if (line.startsWith("     Re: "))
            received += line.mid(9);
    }
    // X is 58 and A is 41. The lines are joined first because the two bytes may arrive in one read
    // or in two.
    QCOMPARE(received, QStringLiteral("58 41 "));
}

void TestWindow::failureBoxKeepsEventsFlowing()
{
    // A full stop is added after a letter, but not after a closing bracket as in the next case.
    QCOMPARE(failureBoxText("'x' is not a valid integer value"), QStringLiteral("'x' is not a valid integer value."));
    QCOMPARE(failureBoxText("List index out of bounds (3)"), QStringLiteral("List index out of bounds (3)"));

    ConsoleFixture console;
    // Sends failures to the real box instead of the fixture's list, so the press of Button1 below
    // blocks until the box is closed.
    setFailureReporter(showFailureBox);
    const int port = console.listen();

    // The look copies what it sees into these variables, and the checks read them once the box is
    // gone.
    QString boxText, boxTitle;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    Qt::TextFormat boxFormat = Qt::AutoText;
    int buttons = 0;
    std::optional<DeviceLink> device;
    bool connectedWhileOpen = false, tickedWhileOpen = false;
    const OnFailureBox onBox([&](QMessageBox &box) {
        boxText = box.text();
        boxTitle = box.windowTitle();
        boxIcon = box.icon();
        boxFormat = box.textFormat();
        buttons = int(box.buttons().size());
        // While the box is open, a device connects and the timer ticks.
        device.emplace(connectDevice(port, "127.0.0.2"));
        connectedWhileOpen = QTest::qWaitFor(
            [&] { return console.protocolLines.contains("Client Connected 127.0.0.2"); }, 3000);
        // The list is filled by the timer, not by the connection, so seeing the entry proves a
        // tick. 2500 ms leaves room for two periods of 1000 ms.
        tickedWhileOpen = QTest::qWaitFor([&] { return console.clientList() == QStringList({"0-127.0.0.2"}); }, 2500);
    });
    // The markup makes the text an invalid port and at the same time shows whether the box would
    // render it.
    console.setField("Edit3", "<b>8111</b>");
    console.press("Button1");  // fails: the box opens and runs its own loop

    QVERIFY(onBox.seen());
    // Shown as typed, never rendered as markup.
    QCOMPARE(boxText, QStringLiteral("'<b>8111</b>' is not a valid integer value."));
    QCOMPARE(boxFormat, Qt::PlainText);
    QCOMPARE(boxTitle, QStringLiteral("test_window"));
    QCOMPARE(boxIcon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
    QVERIFY(connectedWhileOpen);
    QVERIFY(tickedWhileOpen);
}

// Thousands of failures while a box is open: each would otherwise open a box
// inside the previous box's event loop until the stack overflows.
void TestWindow::failuresWhileABoxIsOpenDoNotNest()
{
    ConsoleFixture console;
    setFailureReporter(showFailureBox);
    const int port = console.listen();
    console.setField("Edit5", "1234567890");
    constexpr int burst = 5000;

    // Keeps the highest number of boxes seen at one time, so a nested box counts even if it has
    // closed again by the end.
    int mostBoxesOpen = 0;
    QString newestText, countText;
    bool deviceAnsweredWhileOpen = false;
    const auto countBoxes = [&] {
        int open = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            open += qobject_cast<QMessageBox *>(widget) && widget->isVisible();
        mostBoxesOpen = std::max(mostBoxesOpen, open);
    };
    const OnFailureBox onBox([&](QMessageBox &box) {
        for (int i = 1; i <= burst; ++i) {
            // Queued calls do not run here; they wait for the event loop and then fail one by one
            // while the box is open. They hold countBoxes by reference, so they must run before
            // this test returns.
            QMetaObject::invokeMethod(
                qApp,
                [i, &countBoxes] {
                    // Throwing inside dispatchEvent takes the path of a failing event handler, so
                    // the failure reaches the reporter.
                    dispatchEvent([i] { throw Failure(QStringLiteral("failure %1").arg(i)); });
                    countBoxes();
                },
                Qt::QueuedConnection);
        }
        // Turns the event loop from within the box's own, which is where the queued failures run.
        QTest::qWait(200);
        // Card reports are still answered under the box: the handler that
        // failed ended, nothing else did.
        DeviceLink device = console.device(port, "127.0.0.2");
        device.send(wireBytes("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30"));
        deviceAnsweredWhileOpen = receive(device, 8) == wireBytes("02 06 30 31 46 31 37 30");
        countBoxes();
        newestText = box.text();
        countText = box.informativeText();
    });
    console.setField("Edit3", "port");
    console.press("Button1");

    QVERIFY(onBox.seen());
    QCOMPARE(mostBoxesOpen, 1);
    QCOMPARE(newestText, QStringLiteral("failure %1.").arg(burst));
    // The failure that opened the box, from the invalid port, is not in the count: the 5000 are
    // those that came after it.
    QCOMPARE(countText, QStringLiteral("5000 more failures came while this box was open; the newest is shown."));
    QVERIFY(deviceAnsweredWhileOpen);
    QCOMPARE(laterFailuresText(1), QStringLiteral("1 more failure came while this box was open; the newest is shown."));

    // With the box closed, the next failure opens a fresh one.
    QString nextText, nextCount = QStringLiteral("unset");
    // The first watcher stopped its poll when it found its box, so this one alone handles the
    // next. The initial \"unset\" separates an empty count text from one that was not read.
    const OnFailureBox onNextBox([&](QMessageBox &box) {
        nextText = box.text();
        nextCount = box.informativeText();
    });
    // Edit3 still holds \"port\", so the same failure comes again, this time with no count carried
    // over from the earlier box.
    console.press("Button1");
    QVERIFY(onNextBox.seen());
    QCOMPARE(nextText, QStringLiteral("'port' is not a valid integer value."));
    QCOMPARE(nextCount, QString());
}

// The form and the boxes are widgets and need a QApplication, which this macro creates.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
