// SPDX-License-Identifier: GPL-3.0-or-later
// The console's pure rules: number fields, the failure box's texts, log lines
// and the reply decision.
#include <QtTest>

#include "card_reply.h"
#include "card_report.h"
#include "digit_groups.h"
#include "failure.h"
#include "failure_text.h"
#include "field_text.h"
#include "frame_text.h"
#include "line_text.h"
#include "log_lines.h"
#include "number_field.h"
#include "support/wire.h"

class TestConsoleText : public QObject {
    Q_OBJECT
private slots:
    void integerFields_data();
    void integerFields();
    void failureBoxText_data();
    void failureBoxText();
    void applicationTitle_data();
    void applicationTitle();
    void logLines();
    void lineTexts_data();
    void lineTexts();
    void frameTextGeometry_data();
    void frameTextGeometry();
    void bytesStartingBefore_data();
    void bytesStartingBefore();
    void bytesFitting_data();
    void bytesFitting();
    void digitGroups_data();
    void digitGroups();
    void fieldTexts_data();
    void fieldTexts();
    void cardReply_data();
    void cardReply();
};

// Accepted text is optional leading spaces, then either a decimal number with an optional sign or
// unsigned hex digits after $, x or 0x in either case. The result must fit 32 bits. Rows marked
// false carry 0 as a filler that isn't compared.
void TestConsoleText::integerFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("8111") << "8111" << true << 8111;
    QTest::newRow("leading spaces") << "   42" << true << 42;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("minus sign") << "-1" << true << -1;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // 2147483648 doesn't fit an int, so the literal is written as long long and cast back to give
    // the column its exact type.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    // 1FAF is 4096 + 3840 + 160 + 15 = 8111, the same number as the first row.
    QTest::newRow("$1FAF") << "$1FAF" << true << 8111;
    QTest::newRow("0x1faf") << "0x1faf" << true << 8111;
    QTest::newRow("0X1FAF") << "0X1FAF" << true << 8111;
    QTest::newRow("x1F") << "x1F" << true << 31;
    QTest::newRow("X1f") << "X1f" << true << 31;
    // Hex digits give the 32-bit pattern, not a magnitude, so values from $80000000 up come out
    // negative. In decimal, 2147483648 is refused instead.
    QTest::newRow("$FFFFFFFF is -1") << "$FFFFFFFF" << true << -1;
    QTest::newRow("$80000000") << "$80000000" << true << int(-2147483648LL);
    QTest::newRow("spaces then hex") << "  $10" << true << 16;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("spaces only") << "   " << false << 0;
    // Spaces are skipped in front only; one after the digits makes the whole field invalid.
    QTest::newRow("trailing space") << "8111 " << false << 0;
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("too small") << "-2147483649" << false << 0;
    QTest::newRow("hex beyond 32 bits") << "$100000000" << false << 0;
    QTest::newRow("sign before hex prefix") << "-$10" << false << 0;
    QTest::newRow("prefix without digits") << "0x" << false << 0;
    QTest::newRow("dollar alone") << "$" << false << 0;
    QTest::newRow("sign alone") << "-" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("decimal with hex digit") << "12A" << false << 0;
    QTest::newRow("tab is not a space") << "\t5" << false << 0;
    // A Unicode digit outside ASCII is refused, although Qt's character class counts it as a
    // digit.
    QTest::newRow("full-width digit") << QString::fromUtf8("１") << false << 0;
}

void TestConsoleText::integerFields()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // The function either returns the number or throws a Failure. Both branches check the valid
    // flag, so a wrong acceptance and a wrong refusal each fail with the value or message shown.
    try {
        const int read = readIntegerField(text);
        QVERIFY2(valid, qPrintable(QStringLiteral("read %1").arg(read)));
        QCOMPARE(read, value);
    } catch (const Failure &failure) {
        QVERIFY2(!valid, qPrintable(failure.message()));
        // The message quotes the field exactly as given, its spaces and tabs included.
        QCOMPARE(failure.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

// A full stop is added after a closing letter or digit. Text ending in a parenthesis, an
// apostrophe or a full stop stays as it is, and an empty message stays empty.
void TestConsoleText::failureBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ends in a letter") << "'x' is not a valid integer value"
                                      << "'x' is not a valid integer value.";
    QTest::newRow("ends in a parenthesis") << "List index out of bounds (3)"
                                           << "List index out of bounds (3)";
    QTest::newRow("ends in a full stop") << "Done."
                                         << "Done.";
    QTest::newRow("ends in a digit") << "Asynchronous socket error 104"
                                     << "Asynchronous socket error 104.";
    QTest::newRow("ends in an apostrophe") << "on API 'bind'"
                                           << "on API 'bind'";
    QTest::newRow("empty") << ""
                           << "";
}

void TestConsoleText::failureBoxText()
{
    QFETCH(QString, message);
    // The leading :: is needed because this test slot has the same name as the function and would
    // hide it.
    QTEST(::failureBoxText(message), "shown");
}

// The title is the file name after the last slash, cut at its first full stop. The first letter
// keeps its case and the rest becomes lower case, so PROJECT1.EXE gives Project1.
void TestConsoleText::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("cardconsole") << "/usr/bin/cardconsole"
                                 << "cardconsole";
    QTest::newRow("first letter as it stands, the rest lowered") << "/opt/CardConsole"
                                                                 << "Cardconsole";
    QTest::newRow("up to the first full stop") << "/x/card.console.bin"
                                               << "card";
    QTest::newRow("Windows program file") << "C:/tools/PROJECT1.EXE"
                                          << "Project1";
}

void TestConsoleText::applicationTitle()
{
    QFETCH(QString, path);
    // The :: reaches the free function past the slot of the same name.
    QTEST(::applicationTitle(path), "title");
}

void TestConsoleText::logLines()
{
    // After 02 and the count come the ID 30 31, the command 41 31 and ten card bytes. The last two
    // bytes, 36 30, are the check and stay out of the card number.
    const auto report = decodeCardReport(loopback::wireBytes("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30"));
    QCOMPARE(LogLines::cardReport(*report, "192.168.0.20"), QStringLiteral("001번(192.168.0.20) 카드번호:1234567890"));
    // The check bytes are left off here and the report is still decoded. The zero byte ends the
    // card number, so the digits after it are dropped and 123 remains.
    const auto zeroInCard = decodeCardReport(loopback::wireBytes("02 10 30 31 41 31 31 32 33 00 35 36 37 38 39 30"));
    QCOMPARE(LogLines::cardReport(*zeroInCard, "10.0.0.5"), QStringLiteral("001번(10.0.0.5) 카드번호:123"));
    // The ID is read as hex and shown in decimal with at least three digits: FF gives 255, as 01
    // gave 001. B0 and A1 become one character each instead of joining into a Korean syllable.
    const auto highBytes = decodeCardReport(loopback::wireBytes("02 10 46 46 41 31 B0 A1 33 34 35 36 37 38 39 30"));
    QCOMPARE(LogLines::cardReport(*highBytes, "h"), QString::fromUtf8("255번(h) 카드번호:\u00B0\u00A1"
                                                                      "34567890"));
    const std::string approval = loopback::wireBytes("02 05 30 41 52 32 36");
    LogLine frame;
    frame.kind = LogLineKind::Sent;
    frame.bytes = approval;
    QCOMPARE(shownText(frame), QStringLiteral("Send-->: 02 05 30 41 52 32 36 "));
    frame.kind = LogLineKind::Received;
    frame.bytes = {};
    // A frame without bytes shows the bare prefix. Both prefixes are nine characters wide, so the
    // hex columns line up.
    QCOMPARE(shownText(frame), QStringLiteral("     Re: "));
    QCOMPARE(LogLines::clientError("0-127.0.0.2"), QStringLiteral("Client에러발생 0-127.0.0.2"));
    // Position, hyphen and address: the same form of text that the client error line above ends
    // with.
    QCOMPARE(LogLines::clientListEntry(3, "127.0.0.9"), QStringLiteral("3-127.0.0.9"));
}

// A line as the view shows it, as files write it, and as a file line with
// its time; the time in a zone of +05:45, so hours and minutes both move.
void TestConsoleText::lineTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");  // a frame's bytes or the text's UTF-8
    QTest::addColumn<bool>("asQString");    // a text line given as a QString alone
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("filed");
    QTest::addColumn<QByteArray>("timedLine");
    // The kinds travel as int, which Qt Test can store and print without the enum being
    // registered; the test casts them back.
    const int text = int(LogLineKind::Text), received = int(LogLineKind::Received), sent = int(LogLineKind::Sent);
    QTest::newRow("received frame") << received << loopback::wire("02 10 30 31") << false << false
                                    << "     Re: 02 10 30 31 " << QByteArray("     Re: 02 10 30 31 ")
                                    << QByteArray("2026-12-14T12:27:57.887\t     Re: 02 10 30 31 \n");
    QTest::newRow("sent frame") << sent << loopback::wire("02 05 30 41 52 32 36") << false << false
                                << "Send-->: 02 05 30 41 52 32 36 " << QByteArray("Send-->: 02 05 30 41 52 32 36 ")
                                << QByteArray("2026-12-14T12:27:57.887\tSend-->: 02 05 30 41 52 32 36 \n");
    QTest::newRow("empty read") << received << QByteArray() << false << false << "     Re: " << QByteArray("     Re: ")
                                << QByteArray("2026-12-14T12:27:57.887\t     Re: \n");
    // 0A and 5C would be escaped as text, but a frame is written as hex digits, so file and view
    // agree.
    QTest::newRow("frame bytes are never escaped")
        << received << loopback::wire("00 0A 5C FF") << false << false << "     Re: 00 0A 5C FF "
        << QByteArray("     Re: 00 0A 5C FF ") << QByteArray("2026-12-14T12:27:57.887\t     Re: 00 0A 5C FF \n");
    QTest::newRow("text") << text << QByteArray("Listen start") << false << false << "Listen start"
                          << QByteArray("Listen start") << QByteArray("2026-12-14T12:27:57.887\tListen start\n");
    QTest::newRow("Korean text") << text << QByteArray("001\xEB\xB2\x88(127.0.0.1)") << false << false
                                 << QStringLiteral("001\uBC88(127.0.0.1)") << QByteArray("001\xEB\xB2\x88(127.0.0.1)")
                                 << QByteArray("2026-12-14T12:27:57.887\t001\xEB\xB2\x88(127.0.0.1)\n");
    // Files get \x and two hex digits for a control character and a doubled backslash, while the
    // view keeps the text unchanged. C2 85 is the single character U+0085, so it becomes one \x85
    // and not two escapes.
    QTest::newRow("control characters and backslashes escaped in files")
        << text << QByteArray("a\tb\\c\x1B\xC2\x85") << false << false << QString::fromUtf8("a\tb\\c\x1B\u0085")
        << QByteArray("a\\x09b\\\\c\\x1B\\x85") << QByteArray("2026-12-14T12:27:57.887\ta\\x09b\\\\c\\x1B\\x85\n");
    // Escaping the line feed keeps the entry on one line of the file; the real line feed comes
    // after it.
    QTest::newRow("text given as a QString alone")
        << text << QByteArray("Client Connected 127.0.0.1\n") << true << false << "Client Connected 127.0.0.1\n"
        << QByteArray("Client Connected 127.0.0.1\\x0A")
        << QByteArray("2026-12-14T12:27:57.887\tClient Connected 127.0.0.1\\x0A\n");
    // A typed line has no time, but its tab stays, so the text still starts in the second column.
    QTest::newRow("typed line: the tab alone") << text << QByteArray("typed note") << false << true << "typed note"
                                               << QByteArray("typed note") << QByteArray("\ttyped note\n");
}

void TestConsoleText::lineTexts()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, asQString);
    QFETCH(bool, typed);
    // POSIX zone strings count westward, so -5:45 means 5:45 ahead of UTC. That turns 06:42:57.887
    // into 12:27:57.887. tzset makes the C library take up the new value.
    qputenv("TZ", "<+0545>-5:45");
    tzset();
    LogLine line;
    line.kind = LogLineKind(kind);
    if (asQString)
        line.text = QString::fromUtf8(bytes);
    else
        line.bytes = std::string_view(bytes.constData(), std::size_t(bytes.size()));
    line.timeMs = 1797230577887;  // 2026-12-14T06:42:57.887Z
    line.typed = typed;
    QTEST(shownText(line), "shown");
    // The line's own method must give the same text as the free function.
    QTEST(line.rendered(), "shown");
    // The bracket stands for text already in the buffer. Had the function replaced the buffer
    // instead of adding to it, mid(1) would cut off a real character and the comparison would
    // fail.
    std::string written = "[";
    appendFileText(written, line);
    QTEST(QByteArray::fromStdString(written).mid(1), "filed");  // added to what was there
    std::string timed, untimed;
    LineTimeText times;
    appendFileLine(timed, line, &times);
    QTEST(QByteArray::fromStdString(timed), "timedLine");
    // With a null pointer there is neither time nor tab, even for a typed line, which leaves the
    // file text and a line feed.
    appendFileLine(untimed, line, nullptr);
    QFETCH(QByteArray, filed);
    QCOMPARE(QByteArray::fromStdString(untimed), filed + '\n');
}

// Where a byte of a frame stands in its line's text, counted by hand in
// "     Re: 02 05 30 31 52 35 36 " and "Send-->: 02 06 30 31 46 31 37 30 ".
void TestConsoleText::frameTextGeometry_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("length");  // the whole text's
    QTest::addColumn<QString>("digits");
    const int received = int(LogLineKind::Received), sent = int(LogLineKind::Sent);
    const QByteArray poll = loopback::wire("02 05 30 31 52 35 36");
    const QByteArray approve = loopback::wire("02 06 30 31 46 31 37 30");
    QTest::newRow("Re: byte 0 (02) at 9") << received << poll << 0 << 9 << 30 << "02";
    QTest::newRow("Re: byte 4 (52) at 21") << received << poll << 4 << 21 << 30 << "52";
    QTest::newRow("Re: byte 6 (36) at 27") << received << poll << 6 << 27 << 30 << "36";
    QTest::newRow("Send: byte 0 (02) at 9") << sent << approve << 0 << 9 << 33 << "02";
    QTest::newRow("Send: byte 5 (31) at 24") << sent << approve << 5 << 24 << 33 << "31";
    QTest::newRow("Send: byte 7 (30) at 30") << sent << approve << 7 << 30 << 33 << "30";
    QTest::newRow("Re: no bytes, the prefix alone") << received << QByteArray() << 0 << 9 << 9 << "";
}

void TestConsoleText::frameTextGeometry()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(int, at);
    QFETCH(int, column);
    QFETCH(QString, digits);
    const auto lineKind = LogLineKind(kind);
    QCOMPARE(int(FrameText::byteColumn(lineKind, std::size_t(at))), column);
    QTEST(int(FrameText::length(lineKind, std::size_t(bytes.size()))), "length");
    QCOMPARE(QString::fromLatin1(FrameText::prefix(lineKind)),
             lineKind == LogLineKind::Sent ? QStringLiteral("Send-->: ") : QStringLiteral("     Re: "));
    // And where the written text has them.
    LogLine line;
    line.kind = lineKind;
    line.bytes = std::string_view(bytes.constData(), std::size_t(bytes.size()));
    QTEST(int(shownText(line).size()), "length");
    QCOMPARE(shownText(line).mid(column, 2), digits);
}

// How many of a frame's bytes start before a column of its text, as a row
// of the view that ends there shows them; the prefix holds none.
void TestConsoleText::bytesStartingBefore_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("count");
    QTest::newRow("column 0") << 0 << 0;
    QTest::newRow("within the prefix") << 5 << 0;
    QTest::newRow("at the first digit (9)") << 9 << 0;
    QTest::newRow("just after it (10)") << 10 << 1;
    QTest::newRow("at the first space (11)") << 11 << 1;
    QTest::newRow("at the second byte (12)") << 12 << 1;
    QTest::newRow("just after it (13)") << 13 << 2;
    QTest::newRow("the end of 7 bytes (30)") << 30 << 7;
    QTest::newRow("before the line: none") << -4 << 0;
}

void TestConsoleText::bytesStartingBefore()
{
    QFETCH(int, column);
    QTEST(int(FrameText::bytesStartingBefore(LogLineKind::Received, column)), "count");
    QTEST(int(FrameText::bytesStartingBefore(LogLineKind::Sent, column)), "count");  // the prefixes are as long
}

// Bytes whose two digits fit in a row of so many characters, the last
// byte's space hanging past the edge: "02" fits in 2, "02 05" in 5.
void TestConsoleText::bytesFitting_data()
{
    QTest::addColumn<qreal>("columns");
    QTest::addColumn<int>("bytes");
    QTest::newRow("0") << qreal(0) << 0;
    QTest::newRow("1") << qreal(1) << 0;
    QTest::newRow("1.99") << qreal(1.99) << 0;
    QTest::newRow("2: 02") << qreal(2) << 1;
    QTest::newRow("4: 02 and a space") << qreal(4) << 1;
    QTest::newRow("5: 02 05") << qreal(5) << 2;
    QTest::newRow("7.5") << qreal(7.5) << 2;
    QTest::newRow("8: 02 05 30") << qreal(8) << 3;
    QTest::newRow("80") << qreal(80) << 27;
}

void TestConsoleText::bytesFitting()
{
    QFETCH(qreal, columns);
    QTEST(int(FrameText::bytesFitting(columns)), "bytes");
}

// Counts in the recordings' and standard output's messages, whatever the
// locale the console runs in.
void TestConsoleText::digitGroups_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("999") << qint64(999) << "999";
    QTest::newRow("1000") << qint64(1000) << "1,000";
    QTest::newRow("65536") << qint64(65536) << "65,536";
    QTest::newRow("1234567") << qint64(1234567) << "1,234,567";
    QTest::newRow("33554432 (32 MiB)") << qint64(33554432) << "33,554,432";
    QTest::newRow("-1234") << qint64(-1234) << "-1,234";
    QTest::newRow("the largest") << std::numeric_limits<qint64>::max() << "9,223,372,036,854,775,807";
}

void TestConsoleText::digitGroups()
{
    QFETCH(qint64, number);
    const QLocale before;
    for (const auto language : {QLocale::German, QLocale::French, QLocale::Korean}) {
        QLocale::setDefault(QLocale(language));
        QTEST(withDigitGroups(number), "text");
    }
    QLocale::setDefault(before);
}

// Device bytes as a field holds them: one character a byte, each the code
// point of the byte's value (ISO 8859-1), up to the first zero byte.
void TestConsoleText::fieldTexts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("31 32 33") << loopback::wire("31 32 33") << QStringLiteral("123");
    QTest::newRow("31 32 00 34: up to the zero") << loopback::wire("31 32 00 34") << QStringLiteral("12");
    QTest::newRow("00 31: nothing") << loopback::wire("00 31") << QString();
    QTest::newRow("no bytes") << QByteArray() << QString();
    QTest::newRow("B0 A1 E9 FF: U+00B0 U+00A1 U+00E9 U+00FF")
        << loopback::wire("B0 A1 E9 FF") << QString(QChar(0xB0)) + QChar(0xA1) + QChar(0xE9) + QChar(0xFF);
    QTest::newRow("C3 A9: two characters, not UTF-8's U+00E9")
        << loopback::wire("C3 A9") << QString(QChar(0xC3)) + QChar(0xA9);
    QTest::newRow("80 9F 0A: controls kept")
        << loopback::wire("80 9F 0A") << QString(QChar(0x80)) + QChar(0x9F) + QChar(0x0A);
}

void TestConsoleText::fieldTexts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fieldText(std::string_view(bytes.constData(), std::size_t(bytes.size()))), text);
    // A text already a QString ends at its first zero character the same way.
    QString typed = text;
    typed.append(QChar(u'\0')).append(QStringLiteral("tail"));
    QCOMPARE(fieldText(typed), text);
    QCOMPARE(fieldText(text), text);
}

// A reply is chosen only for command A1 with the count 10 while automatic approval is on. Then the
// card must equal the approved text exactly to be approved, and a difference means a rejection. In
// the B1 and 0x11 rows the card does match, so None comes from the command or the count alone.
void TestConsoleText::cardReply_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("approved");
    QTest::addColumn<int>("reply");
    const QByteArray report = loopback::wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30");
    QTest::newRow("equal: approve") << report << true << "1234567890" << int(CardReply::Approve);
    QTest::newRow("different: reject") << report << true << "1234567899" << int(CardReply::Reject);
    QTest::newRow("empty approved card: reject") << report << true << "" << int(CardReply::Reject);
    QTest::newRow("automatic approval off") << report << false << "1234567890" << int(CardReply::None);
    QTest::newRow("command B1") << loopback::wire("02 10 30 31 42 31 31 32 33 34 35 36 37 38 39 30") << true
                                << "1234567890" << int(CardReply::None);
    QTest::newRow("length 0x11") << loopback::wire("02 11 30 31 41 31 31 32 33 34 35 36 37 38 39 30") << true
                                 << "1234567890" << int(CardReply::None);
    QTest::newRow("case-sensitive") << loopback::wire("02 10 30 31 41 31 61 62 63 64 65 66 67 68 69 6A") << true
                                    << "ABCDEFGHIJ" << int(CardReply::Reject);
    // The card is cut at the zero byte before the comparison, so it equals "123" despite the
    // digits behind it.
    QTest::newRow("zero byte ends the card number") << loopback::wire("02 10 30 31 41 31 31 32 33 00 35 36 37 38 39 30")
                                                    << true << "123" << int(CardReply::Approve);
    // The cut leaves an empty card, which equals the empty approved text and is approved. The
    // earlier empty row is rejected because its card has digits.
    QTest::newRow("zero first byte equals empty approved")
        << loopback::wire("02 10 30 31 41 31 00 32 33 34 35 36 37 38 39 30") << true << "" << int(CardReply::Approve);
    // E9 is compared as the character U+00E9, one byte to one character, without decoding through
    // a Korean code page.
    QTest::newRow("high bytes one character each")
        << loopback::wire("02 10 30 31 41 31 E9 32 33 34 35 36 37 38 39 30") << true
        << QString::fromUtf8("\u00E9"
                             "234567890")
        << int(CardReply::Approve);
}

void TestConsoleText::cardReply()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, automatic);
    QFETCH(QString, approved);
    // toStdString keeps the full length, so zero bytes inside the frame reach the decoder.
    const auto report = decodeCardReport(frame.toStdString());
    // Every row must decode, the B1 and 0x11 ones too. This shows that the reply decision turns
    // them down, not the decoder.
    QVERIFY(report);
    QTEST(int(decideCardReply(*report, automatic, approved)), "reply");
}

// Starts a core application without a GUI, so these tests need no display.
QTEST_GUILESS_MAIN(TestConsoleText)
#include "test_console_text.moc"
