// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines on standard input: a command with the wrong arguments, or a
// word longer than its field takes, is refused with one line and runs
// nothing; a line longer than 64 KiB is refused with one short line, the
// rest of it up to its newline is dropped, and devices are served all the
// while.
#include <QtTest>

#include "console_log.h"
#include "console_session.h"
#include "headless_commands.h"
#include "support/console_fixture.h"
#include "support/headless_process.h"

#include <QProcess>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The longest line that still runs, counted without its line ending: 65536 bytes are taken, 65537
// refused.
constexpr qsizetype longestLine = 65536;

// What each refusal says, in short: "unknown NAME" for an unknown command
// (long names by their length), "too long" for the cap's error.
QString summary(const QString &error)
{
    // The name is what stands between the quotes, so the list of commands after it is left out:
    // "unknown command 'm1' (commands: ...)" becomes "unknown m1". A name over 16 characters is
    // given by its length, which for the ASCII lines here equals its bytes.
    const QString unknown = QStringLiteral("unknown command '");
    if (error.startsWith(unknown)) {
        const QString name = error.mid(unknown.size()).section(u'\'', 0, 0);
        return QStringLiteral("unknown ") + (name.size() <= 16 ? name : QStringLiteral("<%1 bytes>").arg(name.size()));
    }
    // The size is part of the check: an error that quoted the long line back would not count as
    // "too long".
    if (error.contains(QString::number(longestLine)) && error.size() < 200)
        return QStringLiteral("too long");
    // An error of another sort is cut to 80 characters, enough to recognise it in a failed
    // comparison.
    return error.left(80);
}

// Standard input replaced by a pipe this test writes into.
class PipedStandardInput {
public:
    // In the tests that use it, this is declared before HeadlessCommands, so the pipe is in place
    // before the commands exist and the real standard input comes back after they are gone.
    PipedStandardInput()
    {
        int ends[2];
        if (::pipe(ends) < 0)
            qFatal("no pipe");
        ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);  // every case fits: writes never block
        // The real standard input must be duplicated before dup2 closes descriptor 0. After that,
        // descriptor 0 is the pipe's read end and the first descriptor for it is no longer needed.
        m_saved = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        m_writeEnd = ends[1];
    }
    ~PipedStandardInput()
    {
        // Putting the saved descriptor back over descriptor 0 also closes the pipe's read end.
        closeWriteEnd();
        ::dup2(m_saved, STDIN_FILENO);
        ::close(m_saved);
    }
    // Writes the bytes, then lets the event loop run until they are read.
    void write(const QByteArray &bytes)
    {
        // A short write would move the place where a line ends or passes the cap, so it stops the
        // test program rather than going on with other input.
        if (::write(m_writeEnd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            qFatal("short write");
        (void)QTest::qWaitFor([] {
            // FIONREAD tells how many bytes still wait in the pipe. The reader lives in this same
            // process, so the wait has to run the event loop. If the wait times out, the result is
            // dropped and the caller's own comparisons have to show it.
            int waiting = 0;
            ::ioctl(STDIN_FILENO, FIONREAD, &waiting);
            return waiting == 0;
        });
    }
    void closeWriteEnd()
    {
        // May be called twice: a test closes early to signal the end of the input, and the
        // destructor calls it again. The -1 keeps the second call from closing a descriptor number
        // that has been reused since.
        if (m_writeEnd >= 0)
            ::close(m_writeEnd);
        m_writeEnd = -1;
    }

private:
    int m_saved = -1;
    int m_writeEnd = -1;
};

// The process's resident memory in kB from Linux's /proc, or -1 when the file cannot be opened or
// has no such line. A -1 does no harm to a peak taken with std::max.
long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From "VmRSS:   12345 kB", mid(6) drops the label, trimmed() the blanks before the
        // number, and the first word left is 12345.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

}  // namespace

// Most slots drive HeadlessCommands inside the test process, through run() or through the piped
// standard input. The last one starts the console as a process of its own, so that its memory and
// answer times can be measured.
class TestCommandInput : public QObject {
    Q_OBJECT
private slots:
    void badArgumentsRunNothing_data();
    void badArgumentsRunNothing();
    void refusalsHaveKinds_data();
    void refusalsHaveKinds();
    void wordsAsLongAsTheirFieldsAreTaken_data();
    void wordsAsLongAsTheirFieldsAreTaken();
    void linesAtAndBeyondTheCap_data();
    void linesAtAndBeyondTheCap();
    void endlessLineWhileADeviceReports_data();
    void endlessLineWhileADeviceReports();
};

void TestCommandInput::badArgumentsRunNothing_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("refusal");
    // The line is also the row's name, so a failure shows the command at fault. The row with 250
    // characters of data is written out separately to have a short name.
    const auto row = [](const char *line, const QString &refusal) {
        QTest::newRow(line) << QString::fromUtf8(line) << refusal;
    };
    row("bogus", "unknown command 'bogus'");
    row("Poll 0 01", "unknown command 'Poll'");
    row("poll\t0 01", "unknown command 'poll\t0'");  // words are split at spaces only
    row("poll", "'poll' takes 2 arguments, not 0");
    row("  poll   0 ", "'poll' takes 2 arguments, not 1");
    row("poll 0 01 x", "'poll' takes 2 arguments, not 3");
    row("poll 12 01", "INDEX takes at most 1 character as its field does: 12");
    row("poll 0 012", "ID takes at most 2 characters as its field does: 012");
    // With both words too long, the first one is named: a line gets one refusal, not one for each
    // word.
    row("poll 12 012", "INDEX takes at most 1 character as its field does: 12");
    row("poll 가나 01", "INDEX takes at most 1 character as its field does: 가나");  // characters, not bytes
    // Meant as an address, but not one as the client list writes it.
    const QString notAnAddress = QStringLiteral(
        " is not an IPv4 address as the client list writes it (four numbers from 0 to 255, without "
        "leading zeros)");
    row("poll 127.0.0.256 01", "127.0.0.256" + notAnAddress);
    row("poll 127.00.0.1 01", "127.00.0.1" + notAnAddress);
    row("poll 127.0.0.012 01", "127.0.0.012" + notAnAddress);
    row("poll 127.0.0.1x 01", "127.0.0.1x" + notAnAddress);
    // Also too long for the INDEX field, but the refusal is about the address, unlike that for 12
    // above.
    row("poll 127.0.0 01", "127.0.0" + notAnAddress);
    row("poll #x 01", "#N takes a list position from 0 to 2147483647, not #x");
    // A sign is refused even where the number would be in range: after # only digits count.
    row("poll #-1 01", "#N takes a list position from 0 to 2147483647, not #-1");
    row("poll #+1 01", "#N takes a list position from 0 to 2147483647, not #+1");
    // One more than the largest 32-bit int, so the number must not wrap round to a negative
    // position.
    row("sendhex #2147483648 02", "#N takes a list position from 0 to 2147483647, not #2147483648");
    row("poll 127.0.0.2 012", "ID takes at most 2 characters as its field does: 012");
    // Sent as they stand, one byte a character: 가나 would go out as "??".
    row("poll 0 가나", "ID takes characters of one byte each (up to U+00FF): 가나");
    // é is U+00E9 and would fit one byte, € is U+20AC and does not; the refusal quotes the whole
    // word. No device is connected, so the words are judged before the address is looked up.
    row("ok 127.0.0.2 é€", "ID takes characters of one byte each (up to U+00FF): é€");
    row("ok 0", "'ok' takes 2 arguments, not 1");
    row("ok 0 01 02", "'ok' takes 2 arguments, not 3");
    row("ok 10 01", "INDEX takes at most 1 character as its field does: 10");
    row("ok 1 123", "ID takes at most 2 characters as its field does: 123");
    row("error", "'error' takes 2 arguments, not 0");
    row("error 00 01", "INDEX takes at most 1 character as its field does: 00");
    row("error 0 1234", "ID takes at most 2 characters as its field does: 1234");
    row("version now", "'version' takes 0 arguments, not 1");
    row("retry 0 01", "'retry' takes 0 arguments, not 2");
    row("send", "'send' takes 1 argument, not 0");
    row("send 12 hello", "INDEX takes at most 1 character as its field does: 12");
    row("sendhex", "'sendhex' takes 1 argument, not 0");
    // Once INDEX is there, missing bytes have a reason of their own; sendhex with nothing after it
    // is refused for its argument count.
    row("sendhex 0", "HEX takes at least one byte");
    row("sendhex 0   ", "HEX takes at least one byte");
    row("sendhex 12 02", "INDEX takes at most 1 character as its field does: 12");
    row("sendhex 0 02 1", "HEX takes bytes as pairs of hex digits, spaced or not: 02 1");
    row("sendhex 0 021", "HEX takes bytes as pairs of hex digits, spaced or not: 021");
    row("sendhex 0 0G", "HEX takes bytes as pairs of hex digits, spaced or not: 0G");
    row("sendhex 0 02,05", "HEX takes bytes as pairs of hex digits, spaced or not: 02,05");
    // Full-width digits are digits to Unicode but not hex digits here.
    row("sendhex 0 ０２", "HEX takes bytes as pairs of hex digits, spaced or not: ０２");
    row("frame", "'frame' takes 3 arguments, not 0");
    row("frame 0 01", "'frame' takes 3 arguments, not 2");
    row("frame 10 01 R", "INDEX takes at most 1 character as its field does: 10");
    // A frame needs exactly two ID characters, whereas poll, ok and error set only an upper limit.
    row("frame 0 1 R", "ID takes two characters: 1");
    row("frame 0 012 R", "ID takes two characters: 012");
    // Two characters, so the size is right and the refusal is for the bytes.
    row("frame 0 가나 R", "ID takes characters of one byte each (up to U+00FF): 가나");
    row("frame 0 01 ABC", "COMMAND takes one or two characters: ABC");
    row("frame 0 01 R 카드", "DATA takes characters of one byte each (up to U+00FF): 카드");
    // One character more than the 249 allowed.
    QTest::newRow("frame with 250 characters of data")
        << "frame 0 01 R " + QString(250, u'x') << "DATA takes at most 249 characters: " + QString(250, u'x');
    row("clear all", "'clear' takes 0 arguments, not 1");
    row("list 0", "'list' takes 0 arguments, not 1");
    row("approved 1234 5678", "'approved' takes 1 argument, not 2");
    row("approved 12345678901", "CARD takes at most 10 characters as its field does: 12345678901");
    row("auto", "'auto' takes 1 argument, not 0");
    row("auto on off", "'auto' takes 1 argument, not 2");
    row("auto ON", "'auto' takes on or off, not ON");
    // The word looks like a placeholder of QString::arg() and must come back as typed, not be
    // filled in while the message is put together.
    row("auto %1", "'auto' takes on or off, not %1");
    row("quit now", "'quit' takes 0 arguments, not 1");
}

// Each refusal in full, against the session alone: no field is filled, no
// command runs, nothing is listed and nothing ends.
void TestCommandInput::badArgumentsRunNothing()
{
    QFETCH(QString, line);
    QFETCH(QString, refusal);
    PipedStandardInput input;
    QStringList failures;
    const FailureReporter previousReporter = setFailureReporter([&](const QString &message) { failures << message; });
    ConsoleSession session;
    QStringList protocolLines;
    connect(&session.protocolView(), &ConsoleLog::lineAppended,
            [&](const QString &logLine) { protocolLines << logLine; });
    // Each value differs from an empty field, so a refused command that filled or cleared a field
    // would show in the comparisons below.
    const QString fieldsBefore[] = {"5", "42", "0000000001", "before"};
    session.setField(OperatorField::Index, fieldsBefore[0]);
    session.setField(OperatorField::DeviceId, fieldsBefore[1]);
    session.setField(OperatorField::ApprovedCard, fieldsBefore[2]);
    session.setField(OperatorField::FreeText, fieldsBefore[3]);
    QStringList refused;
    int listed = 0;
    HeadlessCommands commands(
        session, [&](const QString &why, const QString &) { refused << why; },
        [&](const ClientListing &) { ++listed; });
    QSignalSpy quits(&commands, &HeadlessCommands::quitRequested);

    commands.run(line);
    // Put back before the first comparison: a failing QCOMPARE returns from the slot at once, and
    // the reporter set above refers to the local failures list.
    setFailureReporter(previousReporter);

    // Exactly one refusal, in full: the row's reason followed by the list of commands, which is
    // the same for all rows. A new command or option has to be added to this text too.
    QCOMPARE(refused,
             QStringList{refusal
                         + " (commands: poll INDEX ID, ok INDEX ID, error INDEX ID, version, retry, send INDEX TEXT, "
                           "sendhex INDEX HEX, frame INDEX ID COMMAND [DATA], "
                           "clear, list, stats, approved CARD, auto on|off, "
                           "fault KIND [ARGS] [for ADDRESS] [next N] [chance P] [seed S]|clear|list, quit)"});
    QCOMPARE(session.field(OperatorField::Index), fieldsBefore[0]);
    QCOMPARE(session.field(OperatorField::DeviceId), fieldsBefore[1]);
    QCOMPARE(session.field(OperatorField::ApprovedCard), fieldsBefore[2]);
    QCOMPARE(session.field(OperatorField::FreeText), fieldsBefore[3]);
    // On is how the session starts, so a refused auto line must not have switched it off.
    QCOMPARE(session.automaticApproval(), true);
    QCOMPARE(protocolLines, QStringList());
    QCOMPARE(failures, QStringList());
    QCOMPARE(listed, 0);
    QCOMPARE(quits.count(), 0);
}

void TestCommandInput::refusalsHaveKinds_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kind");
    QTest::newRow("unknown command") << "bogus"
                                     << "unknown_command";
    QTest::newRow("argument count") << "poll 0"
                                    << "argument_count";
    QTest::newRow("on or off") << "auto ON"
                               << "switch_value";
    QTest::newRow("field length") << "poll 0 012"
                                  << "field_too_long";
    QTest::newRow("#N") << "poll #x 01"
                        << "device_position";
    QTest::newRow("address") << "poll 127.0.0.012 01"
                             << "device_address";
    QTest::newRow("one byte") << "frame 0 가나 R"
                              << "not_one_byte";
    QTest::newRow("no bytes") << "sendhex 0"
                              << "no_bytes";
    QTest::newRow("hex pairs") << "sendhex 0 021"
                               << "not_hex_pairs";
    QTest::newRow("frame ID size") << "frame 0 1 R"
                                   << "frame_id_size";
    QTest::newRow("frame command size") << "frame 0 01 ABC"
                                        << "frame_command_size";
    QTest::newRow("frame data size") << "frame 0 01 R " + QString(250, u'x') << "frame_data_size";
    // The fault words' own reason, the most particular.
    QTest::newRow("not a fault") << "fault sideways"
                                 << "unknown_fault";
    // The kind of fault is known and only its value is refused, so the reason is the value's, not
    // unknown_fault.
    QTest::newRow("a fault's value") << "fault delay 600001"
                                     << "fault_delay";
    QTest::newRow("a line too long") << QString(longestLine + 1, u'a') << "line_too_long";
}

// Each refusal names its kind beside its text, for a JSON record.
void TestCommandInput::refusalsHaveKinds()
{
    QFETCH(QString, line);
    QFETCH(QString, kind);
    PipedStandardInput input;
    ConsoleSession session;
    QStringList kinds;
    HeadlessCommands commands(
        session, [&](const QString &, const QString &refused) { kinds << refused; }, [](const ClientListing &) {});
    // The cap applies to lines read from standard input. run() takes longer ones, as the TEXT row
    // of 100000 characters shows, so the overlong line has to go through the pipe to be refused.
    if (line.size() > longestLine)
        input.write(line.toLatin1() + '\n');
    else
        commands.run(line);
    QCOMPARE(kinds, QStringList{kind});
}

void TestCommandInput::wordsAsLongAsTheirFieldsAreTaken_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OperatorField>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("INDEX of one character") << "poll 9 01" << OperatorField::Index << "9";
    // Three bytes in UTF-8 but one character, and INDEX is measured in characters.
    QTest::newRow("INDEX of one Hangul character") << "ok 가 01" << OperatorField::Index << "가";
    QTest::newRow("ID of two characters") << "error 0 99" << OperatorField::DeviceId << "99";
    QTest::newRow("CARD of ten characters") << "approved 1234567890" << OperatorField::ApprovedCard << "1234567890";
    QTest::newRow("approved alone empties it") << "approved" << OperatorField::ApprovedCard << "";
    // Only the one space after INDEX separates; the second leading space, the double space inside
    // and the trailing one all stay in the text.
    QTest::newRow("TEXT after one space, as typed")
        << "send 0  two  spaces " << OperatorField::FreeText << " two  spaces ";
    QTest::newRow("TEXT of nothing") << "send 0" << OperatorField::FreeText << "";
    QTest::newRow("TEXT of any length") << "send 0 " + QString(100000, u'x') << OperatorField::FreeText
                                        << QString(100000, u'x');
}

// Without a listener the commands that send fail, as they would for an
// operator; what matters here is that the words got into their fields.
void TestCommandInput::wordsAsLongAsTheirFieldsAreTaken()
{
    QFETCH(QString, line);
    QFETCH(OperatorField, field);
    QFETCH(QString, text);
    PipedStandardInput input;
    const FailureReporter previousReporter = setFailureReporter([](const QString &) {});
    ConsoleSession session;
    // A value to be overwritten: in the rows that expect an empty field, it tells a field that was
    // emptied from one never touched.
    session.setField(field, "before");
    QStringList refused;
    HeadlessCommands commands(
        session, [&](const QString &why, const QString &) { refused << why; }, [](const ClientListing &) {});
    commands.run(line);
    setFailureReporter(previousReporter);
    QCOMPARE(refused, QStringList());
    QCOMPARE(session.field(field), text);
}

void TestCommandInput::linesAtAndBeyondTheCap_data()
{
    // Exactly as long as the cap, so the rows below go over it by adding a single byte.
    const QByteArray atCap(longestLine, 'a');
    QTest::addColumn<QList<QByteArray>>("pieces");  // each written once the one before was read
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("a line at the cap runs")
        << QList<QByteArray>{atCap + "\nm1\n"} << QStringList{"unknown <65536 bytes>", "unknown m1"};
    // The CR belongs to the line ending: it counts neither towards the cap nor as part of the
    // command's name.
    QTest::newRow("at the cap before CR LF")
        << QList<QByteArray>{atCap + "\r\nm1\r\n"} << QStringList{"unknown <65536 bytes>", "unknown m1"};
    QTest::newRow("one byte over") << QList<QByteArray>{atCap + "b\nm1\n"} << QStringList{"too long", "unknown m1"};
    // m1 runs and xx waits. With atCap the line reaches 65538 bytes and is refused, and m2 is
    // dropped with its rest. m3 starts a new line, which the 100000 bytes carry over the cap, so
    // m4 goes with it. m5 is the first whole line after that.
    QTest::newRow("over the cap across reads, the rest dropped up to its newline")
        << QList<QByteArray>{"m1\nxx", atCap, " m2\nm3 ", QByteArray(100000, 'c'), "m4\nm5\n"}
        << QStringList{"unknown m1", "too long", "too long", "unknown m5"};
    QTest::newRow("two long lines in one read")
        << QList<QByteArray>{atCap + "b\n" + atCap + "c\nm1\n"} << QStringList{"too long", "too long", "unknown m1"};
    // One error only: the end of the input must not report the refused line again or run what is
    // left of it.
    QTest::newRow("a long line ended by the end of the input")
        << QList<QByteArray>{"m1\n" + atCap + "b"} << QStringList{"unknown m1", "too long"};
    // m2 can run only once the write end is closed, since nothing else marks its end.
    QTest::newRow("a short last line without newline still runs")
        << QList<QByteArray>{"m1\nm2"} << QStringList{"unknown m1", "unknown m2"};
}

void TestCommandInput::linesAtAndBeyondTheCap()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, errors);
    PipedStandardInput input;
    ConsoleFixture console;
    QStringList refused;
    HeadlessCommands commands(
        console.form.session(), [&](const QString &why, const QString &) { refused << summary(why); },
        [](const ClientListing &) {});
    for (const QByteArray &piece : pieces)
        input.write(piece);
    // The reader sees the end of the input now, as this was the pipe's last write end. The rows
    // without a final newline depend on it.
    input.closeWriteEnd();
    QTRY_COMPARE(refused, errors);
    // QTRY_COMPARE stops as soon as the lists match, so a little more time is given for a surplus
    // error to turn up before comparing again.
    QTest::qWait(50);
    QCOMPARE(refused, errors);
}

void TestCommandInput::endlessLineWhileADeviceReports_data()
{
    QTest::addColumn<qint64>("lineBytes");
    // Even the smaller line is twice the 16 MiB of growth allowed below, so a console that stored
    // the line would fail in both rows.
    QTest::newRow("32 MiB") << (qint64(32) << 20);
    QTest::newRow("256 MiB") << (qint64(256) << 20);
}

// The console as a process, a real tool pouring one line without a newline
// into its standard input as fast as it can, while a device reports cards.
void TestCommandInput::endlessLineWhileADeviceReports()
{
    QFETCH(qint64, lineBytes);
    QProcess writer;
    // Qt has to know of the pipe between two processes before they start, so the writer is joined
    // to the console in a callback that is handed the console's process.
    HeadlessProcess console({"--commands", "--approved-card", "1234567890"},
                            [&writer](QProcess &process) { writer.setStandardOutputProcess(&process); });
    QVERIFY(console.listening());
    DeviceLink device = loopback::connectDevice(console.port());
    const qint64 pid = console.process().processId();
    // Taken once the console listens and the device has connected, so memory used in starting up
    // does not count as growth.
    const long residentAtStart = residentKb(pid);
    long residentPeak = residentAtStart;
    // Passed to receive() to run while it waits for an answer. It samples the memory and keeps
    // this process's event loop turning.
    const auto idle = [&] {
        residentPeak = std::max(residentPeak, residentKb(pid));
        loopback::turnEventLoop();
    };

    // The argument after the script is the shell's $0, here the number of zero bytes that tr turns
    // into x. The result is one line of lineBytes + 5 bytes, as "bogus" comes first, then a
    // newline and the command list.
    writer.start("/bin/sh", {"-c", "printf bogus; head -c \"$0\" /dev/zero | tr '\\000' x; printf '\\nlist\\n'",
                             QString::number(lineBytes)});
    QVERIFY(writer.waitForStarted());
    QElapsedTimer running;
    running.start();
    int reports = 0;
    qint64 slowestAnswerMs = 0;
    std::string answers;
    // Reports go on until the console has taken the whole line and run the
    // command after it.
    bool listed = false;
    // The count of 1 is the one connected device, and this output can come only after the long
    // line has been passed. After 60 seconds the loop gives up with listed still false, which a
    // check below reports.
    while (!(listed = console.output().contains("[list] count 1")) && running.elapsed() < 60000) {
        QElapsedTimer sinceReport;
        sinceReport.start();
        device.send(loopback::wireBytes("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30"));
        ++reports;
        // Waits for the 8 bytes of one approval before the next report goes out, so the time
        // measured belongs to a single report. The pause after it is not included.
        answers += device.receive(8, 5s, idle);
        slowestAnswerMs = std::max(slowestAnswerMs, sinceReport.elapsed());
        // Each answer is followed by the console's 200 ms pause, in which it
        // reads little; leave it time to read.
        QTest::qWait(300);
    }
    const qint64 pouredMs = running.elapsed();
    const QString errors = console.errors();
    qInfo("%lld bytes taken and the next command run after %lld ms; %d reports, the slowest answered after %lld ms; "
          "resident %ld kB at start, %ld kB at most",
          lineBytes, pouredMs, reports, slowestAnswerMs, residentAtStart, residentPeak);
    // Both processes are ended before the first check, because a failing check leaves the slot at
    // once. The output, errors and times needed below have been read by then.
    writer.kill();
    console.process().kill();
    writer.waitForFinished();
    console.process().waitForFinished();

    QVERIFY(reports > 0);
    std::string approvals;
    // The answers were collected in one string, so it must equal the same approval repeated once
    // for each report: a missing, cut or different answer breaks the match.
    for (int i = 0; i < reports; ++i)
        approvals += loopback::wireBytes("02 06 30 31 46 31 37 30");
    QCOMPARE(answers, approvals);
    QVERIFY2(slowestAnswerMs <= 1000, qPrintable(QString::number(slowestAnswerMs)));
    // Both figures are in kB, so the limit is 16 MiB whatever the length of the line.
    QVERIFY2(residentPeak - residentAtStart < 16 * 1024, qPrintable(QString::number(residentPeak - residentAtStart)));
    QVERIFY(listed);
    // One newline means one error for the whole line, however many reads it took to arrive.
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(errors.size() < 200 && errors.contains(" error: ") && errors.contains("65536"),
             qPrintable(errors.left(200)));
}

QTEST_MAIN(TestCommandInput)
#include "test_command_input.moc"
