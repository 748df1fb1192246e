// SPDX-License-Identifier: GPL-3.0-or-later
// Frame codec against hand-worked byte vectors.
#include <QtTest>

#include "card_report.h"
#include "frame.h"
#include "frame_description.h"
#include "frame_reader.h"
#include "hex.h"
#include "support/wire.h"

using loopback::wire;

namespace {

// The size is passed explicitly because frames can hold zero bytes, as in 02 05 31 00 52 36 36.
// Built from the pointer alone, a QByteArray would end at the first zero and that frame would
// shrink to three bytes. The cast turns the unsigned string size into Qt's signed one.
QByteArray bytes(const std::string &frame)
{
    return QByteArray(frame.data(), qsizetype(frame.size()));
}

}  // namespace

class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    void frameDescriptions_data();
    void frameDescriptions();
    void frameFields_data();
    void frameFields();
    void frameProblems_data();
    void frameProblems();
    void builtFrames_data();
    void builtFrames();
    void storedFrames();
    void checkValueKeepsLeadingZero();
    void charToHex_data();
    void charToHex();
    void doubleHexCharToByte_data();
    void doubleHexCharToByte();
    void hexDigits_data();
    void hexDigits();
    void hexDigitValues_data();
    void hexDigitValues();
    void hexDumpText_data();
    void hexDumpText();
    void deviceNumberText_data();
    void deviceNumberText();
    void cardReportDecoding_data();
    void cardReportDecoding();
    void shortReadIsNoCardReport();
    void consoleFrameKinds_data();
    void consoleFrameKinds();
    void cardReportFrameFromDeviceSide();
    void cardReportLayout_data();
    void cardReportLayout();
    void frameSizes_data();
    void frameSizes();
    void streamSplitsIntoPieces_data();
    void streamSplitsIntoPieces();
    void strictHexParsing_data();
    void strictHexParsing();
    void framesFromParts_data();
    void framesFromParts();
    void hexRunsParsing_data();
    void hexRunsParsing();
    void expectedBytesTextIsStrict_data();
    void expectedBytesTextIsStrict();
};

void TestProtocol::builtFrames_data()
{
    // Column types must be exactly those named in the matching QFETCH or QTEST, which look the
    // value up by column name and type at run time. The order of the << values in a row must
    // follow the order of these calls.
    QTest::addColumn<char>("kind");
    QTest::addColumn<QByteArray>("deviceId");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("poll 01: 02 05 30 31 52 35 36") << 'R' << QByteArray("01") << wire("02 05 30 31 52 35 36");
    // The check is the XOR of the bytes after STX, sent as two hex characters: 06 ^ 30 ^ 31 ^ 46 ^
    // 31 = 70, so '7' and '0' follow as 37 30.
    QTest::newRow("approve 01: 02 06 30 31 46 31 37 30") << 'A' << QByteArray("01") << wire("02 06 30 31 46 31 37 30");
    QTest::newRow("reject 01: 02 06 30 31 46 32 37 33") << 'J' << QByteArray("01") << wire("02 06 30 31 46 32 37 33");
    QTest::newRow("poll 0A: 02 05 30 41 52 32 36") << 'R' << QByteArray("0A") << wire("02 05 30 41 52 32 36");
    QTest::newRow("approve 0A, check 00: 02 06 30 41 46 31 30 30")
        << 'A' << QByteArray("0A") << wire("02 06 30 41 46 31 30 30");
    // The ID goes into the frame as given, without a change to upper case. 05 ^ 30 ^ 61 ^ 52 = 06
    // against 26 for "0A", so the two spellings give different check characters as well.
    QTest::newRow("poll lowercase 0a: 02 05 30 61 52 30 36") << 'R' << QByteArray("0a") << wire("02 05 30 61 52 30 36");
    // A one-character ID is filled up with a zero byte, which takes part in the XOR: 05 ^ 31 ^ 00
    // ^ 52 = 66. The explicit size 2 keeps that zero in the QByteArray.
    QTest::newRow("poll single 1: 02 05 31 00 52 36 36") << 'R' << QByteArray("1\0", 2) << wire("02 05 31 00 52 36 36");
}

void TestProtocol::builtFrames()
{
    QFETCH(char, kind);
    QFETCH(QByteArray, deviceId);
    QFETCH(QByteArray, expected);
    // Both characters are read without looking at the length, so each row must supply an ID of
    // exactly two bytes.
    const char id0 = deviceId[0], id1 = deviceId[1];
    // Any kind other than 'R' or 'A' ends up as a reject frame, so a new kind of row needs its own
    // branch here.
    const Frame frame = kind == 'R' ? buildPollFrame(id0, id1)
                      : kind == 'A' ? buildApproveFrame(id0, id1)
                                    : buildRejectFrame(id0, id1);
    QCOMPARE(bytes(frame), expected);
}

// These two builders take no arguments and their frames carry the ID "01". The check characters
// follow the same XOR: 06 ^ 30 ^ 31 ^ 42 ^ 32 = 77, and 05 ^ 30 ^ 31 ^ 4E = 4A, whose letter digit
// is sent in upper case as 41.
void TestProtocol::storedFrames()
{
    QCOMPARE(bytes(versionRequestFrame()), wire("02 06 30 31 42 32 37 37"));
    QCOMPARE(bytes(retryRequestFrame()), wire("02 05 30 31 4E 34 41"));
}

void TestProtocol::checkValueKeepsLeadingZero()
{
    // The literal is split after \x06 because a hex escape takes in every hex digit that follows
    // it, and the 0, A, F and 1 would be swallowed. The input is a frame's bytes after STX: 06 ^
    // 30 ^ 41 ^ 46 ^ 31 = 00.
    QCOMPARE(checkValue("\x06"
                        "0A"
                        "F1"),
             std::string("00"));
    // The XOR of a single byte is that byte, so 0F must come out as two characters. Dropping the
    // zero would make a frame one byte shorter than its length byte says.
    QCOMPARE(checkValue(std::string_view("\x0F", 1)), std::string("0F"));
}

void TestProtocol::charToHex_data()
{
    // The rows pin the result for characters that are not hex digits too, since other code can
    // meet them in an ID. They all agree with one rule: '0' to '9' minus 0x30, everything else
    // minus 0x37, kept to eight bits.
    QTest::addColumn<char>("c");
    QTest::addColumn<int>("value");
    QTest::newRow("'0'") << '0' << 0;
    QTest::newRow("'9'") << '9' << 9;
    QTest::newRow("'A'") << 'A' << 10;
    QTest::newRow("'F'") << 'F' << 15;
    // ':' is 0x3A, the character right after '9', and already takes the letter offset: 0x3A - 0x37
    // = 3.
    QTest::newRow("':' gives 3") << ':' << 3;
    QTest::newRow("'@' gives 9") << '@' << 9;
    QTest::newRow("'G' gives 0x10") << 'G' << 0x10;
    // Lower case is not folded: 0x61 - 0x37 = 0x2A, where 'A' gives 10. The result no longer fits
    // in four bits, which matters when two digits are joined.
    QTest::newRow("'a' gives 0x2A") << 'a' << 0x2A;
    // Below 0x37 the subtraction wraps round: 0x20 - 0x37 is -23, which is 0xE9 in eight bits.
    QTest::newRow("space gives 0xE9") << ' ' << 0xE9;
    QTest::newRow("zero byte gives 0xC9") << '\0' << 0xC9;
    // 0xFF is negative where char is signed, yet the result must be the same on either kind of
    // platform: 0xFF - 0x37 = 0xC8.
    QTest::newRow("0xFF gives 0xC8") << char(0xFF) << 0xC8;
}

void TestProtocol::charToHex()
{
    QFETCH(char, c);
    QFETCH(int, value);
    // QCOMPARE needs both sides to be of one type, and as int a mismatch is printed as a number
    // instead of a character.
    QCOMPARE(int(CharToHex(c)), value);
}

void TestProtocol::doubleHexCharToByte_data()
{
    // The rows fit (high value << 4) | low value, cut to eight bits, with the values of the
    // charToHex rows. An oversized low value therefore spills into the high nibble.
    QTest::addColumn<char>("hi");
    QTest::addColumn<char>("lo");
    QTest::addColumn<int>("value");
    QTest::newRow("0 1") << '0' << '1' << 1;
    QTest::newRow("1 F") << '1' << 'F' << 31;
    QTest::newRow("F F") << 'F' << 'F' << 255;
    QTest::newRow("1 a: 0x10 | 0x2A") << '1' << 'a' << 58;
    QTest::newRow("a 1: 0xA0 | 0x01") << 'a' << '1' << 161;
    // 'G' is 0x10, and 0x10 << 4 = 0x100 leaves nothing in the low eight bits.
    QTest::newRow("G 0: high nibble shifted out") << 'G' << '0' << 0;
    // This row tells OR from addition: 0xA0 | 0x2A = 0xAA, or 170, because the shared bit 0x20
    // counts once. A sum would give 0xCA.
    QTest::newRow("A a equals A A") << 'A' << 'a' << 170;
}

void TestProtocol::doubleHexCharToByte()
{
    QFETCH(char, hi);
    QFETCH(char, lo);
    QFETCH(int, value);
    QCOMPARE(int(DoubleHexCharToByte(hi, lo)), value);
}

// The one table every check value, dump, escape and JSON byte string is
// written with, against the digits as ASCII gives them.
void TestProtocol::hexDigits_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<char>("upper");
    QTest::addColumn<char>("lower");
    QTest::newRow("0: 30") << 0u << char(0x30) << char(0x30);
    QTest::newRow("9: 39") << 9u << char(0x39) << char(0x39);
    QTest::newRow("10: 41 / 61") << 10u << char(0x41) << char(0x61);
    QTest::newRow("12: 43 / 63") << 12u << char(0x43) << char(0x63);
    QTest::newRow("15: 46 / 66") << 15u << char(0x46) << char(0x66);
    QTest::newRow("0x1A: the low nibble, 41 / 61") << 0x1Au << char(0x41) << char(0x61);
    QTest::newRow("0xF0: the low nibble, 30") << 0xF0u << char(0x30) << char(0x30);
}

void TestProtocol::hexDigits()
{
    QFETCH(uint, value);
    QTEST(hexDigit(value), "upper");
    QTEST(hexDigit(value, HexLetters::Upper), "upper");
    QTEST(hexDigit(value, HexLetters::Lower), "lower");
}

// Reading a digit back takes either case and nothing else: the characters
// either side of each digit range are refused.
void TestProtocol::hexDigitValues_data()
{
    QTest::addColumn<char>("c");
    QTest::addColumn<int>("value");
    QTest::newRow("'0'") << '0' << 0;
    QTest::newRow("'7'") << '7' << 7;
    QTest::newRow("'9'") << '9' << 9;
    QTest::newRow("'A'") << 'A' << 10;
    QTest::newRow("'F'") << 'F' << 15;
    QTest::newRow("'a'") << 'a' << 10;
    QTest::newRow("'f'") << 'f' << 15;
    QTest::newRow("'/' before '0'") << '/' << -1;
    QTest::newRow("':' after '9'") << ':' << -1;
    QTest::newRow("'@' before 'A'") << '@' << -1;
    QTest::newRow("'G' after 'F'") << 'G' << -1;
    QTest::newRow("'`' before 'a'") << '`' << -1;
    QTest::newRow("'g' after 'f'") << 'g' << -1;
    QTest::newRow("space") << ' ' << -1;
    QTest::newRow("zero byte") << '\0' << -1;
    QTest::newRow("0xC1") << char(0xC1) << -1;
}

void TestProtocol::hexDigitValues()
{
    QFETCH(char, c);
    QTEST(hexDigitValue(c), "value");
}

void TestProtocol::hexDumpText_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    // Each byte becomes two digits and a space, the last one included, so seven bytes make 21
    // characters.
    QTest::newRow("poll 01 ends with a space") << wire("02 05 30 31 52 35 36") << QString("02 05 30 31 52 35 36 ");
    QTest::newRow("high bytes uppercase") << wire("00 ab ff") << QString("00 AB FF ");
}

void TestProtocol::hexDumpText()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    // The leading :: is needed because inside this slot the plain name finds the slot itself, not
    // the function under test. The same holds for deviceNumberText below.
    QCOMPARE(QString::fromStdString(::hexDumpText(input.toStdString())), text);
}

void TestProtocol::deviceNumberText_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "001";
    QTest::newRow("26") << 26 << "026";
    QTest::newRow("255") << 255 << "255";
    // Every other number as printf writes it.
    for (int number = 0; number < 256; ++number) {
        if (number != 1 && number != 26 && number != 255)
            QTest::addRow("printf %d", number) << number << QString::asprintf("%03d", number);
    }
}

void TestProtocol::deviceNumberText()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    // The cast narrows to eight bits, so a row above 255 would wrap round and test another number.
    QCOMPARE(QString::fromStdString(::deviceNumberText(std::uint8_t(number))), text);
}

void TestProtocol::cardReportDecoding_data()
{
    // The bytes decoded are STX, length, two ID characters, two command characters and ten of the
    // card number, 16 in all. Several rows stop there or carry fewer bytes than the length byte
    // announces: decoding does not depend on the check characters or on the length matching the
    // bytes.
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("lengthByte");
    QTest::addColumn<QByteArray>("deviceId");
    QTest::addColumn<int>("deviceNumber");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("cardNumber");
    QTest::addColumn<bool>("asksForApproval");

    QTest::newRow("02 10 30 31 41 31 1234567890 check")
        << wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30") << 0x10 << QByteArray("01") << 1
        << QByteArray("A1") << QByteArray("1234567890") << true;
    // The number comes from the ID's characters through the same unfolded digit values: '0' and
    // 'a' give 0x00 | 0x2A = 42, where "0A" would give 10. The ID text itself stays as received.
    QTest::newRow("lowercase id 0a keeps characters, number 0x2A")
        << wire("02 10 30 61 41 31 31 32 33 34 35 36 37 38 39 30") << 0x10 << QByteArray("0a") << 0x2A
        << QByteArray("A1") << QByteArray("1234567890") << true;
    // The literal is split after \0 because an octal escape takes up to three octal digits, and
    // "\0567890" would start with the one character \056. The size 10 keeps the zero byte and what
    // follows it.
    QTest::newRow("zero byte inside card number: still ten bytes")
        << wire("02 10 30 31 41 31 31 32 33 00 35 36 37 38 39 30 35 34") << 0x10 << QByteArray("01") << 1
        << QByteArray("A1")
        << QByteArray("123\0"
                      "567890",
                      10)
        << true;
    // A different command still decodes in full; it only turns asksForApproval() false.
    QTest::newRow("length 0x10, command B1: reported, not approved")
        << wire("02 10 30 31 42 31 31 32 33 34 35 36 37 38 39 30") << 0x10 << QByteArray("01") << 1 << QByteArray("B1")
        << QByteArray("1234567890") << false;
    // The command alone is not enough: with A1 and a length byte of 0x11 instead of 0x10,
    // asksForApproval() is false as well.
    QTest::newRow("length 0x11, command A1: not a card report")
        << wire("02 11 30 31 41 31 31 32 33 34 35 36 37 38 39 30 30") << 0x11 << QByteArray("01") << 1
        << QByteArray("A1") << QByteArray("1234567890") << false;
}

void TestProtocol::cardReportDecoding()
{
    QFETCH(QByteArray, received);
    const auto report = decodeCardReport(received.toStdString());
    // QVERIFY returns from the slot when it fails, so the dereferences below run only when there
    // is a report.
    QVERIFY(report);
    // QTEST compares with the named column of the current row, so the column needs no QFETCH. The
    // casts and conversions make each side the column's exact type.
    QTEST(int(report->lengthByte), "lengthByte");
    QTEST(QByteArray::fromStdString(report->deviceId), "deviceId");
    QTEST(int(report->deviceNumber), "deviceNumber");
    QTEST(QByteArray::fromStdString(report->command), "command");
    QTEST(QByteArray::fromStdString(report->cardNumber), "cardNumber");
    QTEST(report->asksForApproval(), "asksForApproval");
}

void TestProtocol::shortReadIsNoCardReport()
{
    // Fifteen bytes, one short of the end of the card number, and then no bytes at all: both must
    // give an empty result instead of a partly filled report.
    QVERIFY(!decodeCardReport(wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39").toStdString()));
    QVERIFY(!decodeCardReport({}));
}

void TestProtocol::consoleFrameKinds_data()
{
    // The complete frames here are the byte sequences that builtFrames and storedFrames expect, so
    // builders and classifier are held to the same vectors. A change to one of them belongs in
    // both tables.
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("kind");
    QTest::newRow("poll") << wire("02 05 30 31 52 35 36") << int(ConsoleCommand::Poll);
    QTest::newRow("approve") << wire("02 06 30 31 46 31 37 30") << int(ConsoleCommand::Approve);
    QTest::newRow("reject") << wire("02 06 30 31 46 32 37 33") << int(ConsoleCommand::Reject);
    QTest::newRow("version request") << wire("02 06 30 31 42 32 37 37") << int(ConsoleCommand::VersionRequest);
    QTest::newRow("retry") << wire("02 05 30 31 4E 34 41") << int(ConsoleCommand::RetryRequest);
    // Bytes that match no known frame must give Unknown, which is a value of its own and not a
    // failure.
    QTest::newRow("free text") << QByteArray("hello there") << int(ConsoleCommand::Unknown);
}

void TestProtocol::consoleFrameKinds()
{
    QFETCH(QByteArray, frame);
    QTEST(int(classifyConsoleFrame(frame.toStdString())), "kind");
}

void TestProtocol::cardReportFrameFromDeviceSide()
{
    const Frame frame = buildCardReportFrame("01", "1234567890");
    // Only the part before the check characters is compared byte by byte. The size then accounts
    // for the two check characters, 16 + 2 = 18, and decoding the result ties the builder to the
    // decoder.
    QCOMPARE(bytes(frame).left(16), wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30"));
    QCOMPARE(frame.size(), std::size_t(18));
    const auto report = decodeCardReport(frame);
    QVERIFY(report && report->asksForApproval());
}

// Where each field of a card report stands, written out by hand from the
// frame layout, and what the worked example (device 01, card 1234567890)
// holds there.
void TestProtocol::cardReportLayout_data()
{
    using namespace CardReportLayout;
    QTest::addColumn<std::size_t>("at");
    QTest::addColumn<std::size_t>("size");
    QTest::addColumn<std::size_t>("expectedAt");
    QTest::addColumn<std::size_t>("expectedSize");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("LEN at 1: 10") << FrameLayout::lengthAt << std::size_t(1) << std::size_t(1) << std::size_t(1)
                                  << wire("10");
    QTest::newRow("device ID at 2, 2 bytes: 30 31")
        << FrameLayout::deviceIdAt << FrameLayout::deviceIdSize << std::size_t(2) << std::size_t(2) << wire("30 31");
    QTest::newRow("command at 4, 2 bytes: 41 31")
        << FrameLayout::commandAt << commandSize << std::size_t(4) << std::size_t(2) << wire("41 31");
    QTest::newRow("card number at 6, 10 bytes: 31 ... 30")
        << cardNumberAt << cardNumberSize << std::size_t(6) << std::size_t(10) << wire("31 32 33 34 35 36 37 38 39 30");
    QTest::newRow("check value at 16, 2 bytes: 36 30")
        << fieldsEnd << FrameLayout::checkSize << std::size_t(16) << std::size_t(2) << wire("36 30");
    QTest::newRow("the whole frame: 18 bytes") << std::size_t(0) << frameSize << std::size_t(0) << std::size_t(18)
                                               << wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30");
}

void TestProtocol::cardReportLayout()
{
    QFETCH(std::size_t, at);
    QFETCH(std::size_t, size);
    QFETCH(QByteArray, bytes);
    QTEST(at, "expectedAt");
    QTEST(size, "expectedSize");
    const QByteArray report = wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30");
    QCOMPARE(report.mid(qsizetype(at), qsizetype(size)), bytes);
    QCOMPARE(int(CardReportLayout::lengthByte), 0x10);
    QCOMPARE(QByteArray(CardReportLayout::approvalCommand.data(), 2), wire("41 31"));
}

// A frame's size from its length byte: STX and LEN, then what LEN counts.
void TestProtocol::frameSizes_data()
{
    QTest::addColumn<int>("lengthByte");
    QTest::addColumn<std::size_t>("size");
    QTest::newRow("05: poll, 7 bytes") << 0x05 << std::size_t(7);
    QTest::newRow("06: approve, 8 bytes") << 0x06 << std::size_t(8);
    QTest::newRow("10: card report, 18 bytes") << 0x10 << std::size_t(18);
    QTest::newRow("00: STX and LEN alone") << 0x00 << std::size_t(2);
    QTest::newRow("FF: the longest, 257 bytes") << 0xFF << std::size_t(257);
}

void TestProtocol::frameSizes()
{
    QFETCH(int, lengthByte);
    QTEST(FrameLayout::frameSizeFor(static_cast<unsigned char>(lengthByte)), "size");
    QCOMPARE(FrameLayout::shortestFrameSize, std::size_t(7));
}

void TestProtocol::streamSplitsIntoPieces_data()
{
    // Each row gives the whole input, the pieces to be cut from it in order, and what must stay in
    // the buffer for more bytes to complete.
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("left");
    // A frame's end comes from its length byte: 2 + 6 = 8 bytes for the first, then 2 + 5 = 7 for
    // the second, with nothing left over.
    QTest::newRow("two frames back to back")
        << wire("02 06 30 31 46 31 37 30 02 05 30 31 4E 34 41")
        << QByteArrayList({wire("02 06 30 31 46 31 37 30"), wire("02 05 30 31 4E 34 41")}) << QByteArray();
    // Length 06 calls for 8 bytes and 5 are there, so nothing is taken and the buffer must stay
    // untouched.
    QTest::newRow("incomplete frame waits") << wire("02 06 30 31 46") << QByteArrayList() << wire("02 06 30 31 46");
    QTest::newRow("lone STX waits") << wire("02") << QByteArrayList() << wire("02");
    // Bytes ahead of an STX come out as a piece of their own, so stray text doesn't spoil the
    // frame behind it.
    QTest::newRow("text, then a frame") << QByteArray("hi") + wire("02 05 30 31 52 35 36")
                                        << QByteArrayList({"hi", wire("02 05 30 31 52 35 36")}) << QByteArray();
    // Length 00 makes a piece of 2 + 0 = 2 bytes. The "A" after it is plain text and is handed out
    // at once, without waiting for more.
    QTest::newRow("zero length frame, then text")
        << wire("02 00 41") << QByteArrayList({wire("02 00"), "A"}) << QByteArray();
}

void TestProtocol::streamSplitsIntoPieces()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArrayList, pieces);
    std::string buffer = stream.toStdString();
    QByteArrayList taken;
    // takeNextPiece removes what it returns from the buffer, and the loop relies on that to end:
    // an empty result means that nothing is left or that the rest is incomplete.
    while (auto piece = takeNextPiece(buffer))
        taken << bytes(*piece);
    QCOMPARE(taken, pieces);
    QTEST(bytes(buffer), "left");
}

void TestProtocol::strictHexParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("expected");
    // The explicit sizes in these tables must match the number of escapes; they would also keep a
    // zero byte.
    QTest::newRow("spaced") << "02 10 3a" << true << QByteArray("\x02\x10\x3a", 3);
    QTest::newRow("extra spaces") << "  02  FF " << true << QByteArray("\x02\xff", 2);
    // Empty text is valid and gives zero bytes, which differs from the empty optional of a failed
    // parse.
    QTest::newRow("empty") << "" << true << QByteArray();
    QTest::newRow("odd digit") << "02 1" << false << QByteArray();
    QTest::newRow("not hex") << "02 G0" << false << QByteArray();
    // Here each byte must be a separate pair of digits. hexRunsParsing accepts the same kind of
    // text, and this row keeps the two parsers apart.
    QTest::newRow("run together") << "0210" << false << QByteArray();
    QTest::newRow("comma") << "02,10" << false << QByteArray();
}

void TestProtocol::strictHexParsing()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto parsed = parseHexBytes(text.toStdString());
    // This has to come before the dereference: on a mismatch QCOMPARE leaves the slot, so *parsed
    // is reached only with a value.
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QTEST(bytes(*parsed), "expected");
}

// Check values worked by hand: the XOR of every byte after STX.
void TestProtocol::framesFromParts_data()
{
    QTest::addColumn<QByteArray>("deviceId");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("data");
    // The length byte counts what follows it, including the two check characters: ID "07", command
    // "Z" and data "ab" give 2 + 1 + 2 + 2 = 7. The card report gives 2 + 2 + 10 + 2 = 16, written
    // 0x10.
    QTest::addColumn<QByteArray>("expected");
    // 05 ^ 30 ^ 31 ^ 52 = 56: the poll frame as built
    QTest::newRow("02 05 30 31 52 35 36")
        << QByteArray("01") << QByteArray("R") << QByteArray() << wire("02 05 30 31 52 35 36");
    // 06 ^ 30 ^ 41 ^ 46 ^ 31 = 00
    QTest::newRow("02 06 30 41 46 31 30 30")
        << QByteArray("0A") << QByteArray("F1") << QByteArray() << wire("02 06 30 41 46 31 30 30");
    // 07 ^ 30 ^ 37 ^ 5A ^ 61 ^ 62 = 59: data is covered
    QTest::newRow("02 07 30 37 5A 61 62 35 39")
        << QByteArray("07") << QByteArray("Z") << QByteArray("ab") << wire("02 07 30 37 5A 61 62 35 39");
    // The README's card report, check 60
    QTest::newRow("02 10 30 31 41 31 ... 36 30") << QByteArray("01") << QByteArray("A1") << QByteArray("1234567890")
                                                 << wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30");
    // 07 ^ 01 ^ FF ^ 52 ^ 00 ^ 80 = 2B: any byte, zero included
    QTest::newRow("02 07 01 FF 52 00 80 32 42")
        << QByteArray("\x01\xff") << QByteArray("R") << QByteArray("\x00\x80", 2) << wire("02 07 01 FF 52 00 80 32 42");
}

void TestProtocol::framesFromParts()
{
    QFETCH(QByteArray, deviceId);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, data);
    // toStdString() copies by size, so zero bytes in the data reach the builder and are covered by
    // the check.
    QTEST(bytes(buildFrameFromParts(deviceId.toStdString(), command.toStdString(), data.toStdString())), "expected");
}

void TestProtocol::hexRunsParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("spaced") << "02 10 3a" << true << QByteArray("\x02\x10\x3a", 3);
    QTest::newRow("run together") << "02103A" << true << QByteArray("\x02\x10\x3a", 3);
    // Spaces may fall between any whole bytes, so runs of two and one bytes mix freely: 0210 and
    // ff give three bytes.
    QTest::newRow("mixed, extra spaces") << "  0210 ff " << true << QByteArray("\x02\x10\xff", 3);
    QTest::newRow("empty") << "" << true << QByteArray();
    QTest::newRow("odd digit at the end") << "0210 3" << false << QByteArray();
    // Four digits in all, but the runs hold three and one. Digits are not paired across a space,
    // so each run must be even by itself.
    QTest::newRow("odd run") << "021 0" << false << QByteArray();
    QTest::newRow("not hex") << "02 G0" << false << QByteArray();
    QTest::newRow("comma") << "02,10" << false << QByteArray();
}

void TestProtocol::hexRunsParsing()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // The result has the same shape as that of parseHexBytes: empty for bad text, possibly zero
    // bytes for good text.
    const auto parsed = parseHexRuns(text.toStdString());
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QTEST(bytes(*parsed), "expected");
}

// The test kit's own reading of expected frames: a typo must not become bytes.
void TestProtocol::expectedBytesTextIsStrict_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("02 05 30") << "02 05 30" << true << QByteArray("\x02\x05\x30", 3);
    QTest::newRow("lowercase, extra spaces") << " 0a  ff " << true << QByteArray("\x0a\xff", 2);
    // The second pair starts with the letter O, which looks like a zero. Accepting or skipping it
    // would quietly change what a test expects.
    QTest::newRow("letter O for zero") << "02 O5 30" << false << QByteArray();
    QTest::newRow("one digit") << "02 5 30" << false << QByteArray();
    QTest::newRow("run together") << "0205" << false << QByteArray();
    QTest::newRow("not hex") << "02 0G" << false << QByteArray();
}

void TestProtocol::expectedBytesTextIsStrict()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QString problem;
    // problem receives the reason for a rejection, which also serves as the failure message below
    // when a valid row is refused.
    const auto parsed = loopback::parseWire(qPrintable(text), &problem);
    QVERIFY2(parsed.has_value() == valid, qPrintable(problem));
    // A rejected text must come with a reason, so the optional and the message are checked
    // together.
    if (valid)
        QTEST(*parsed, "expected");
    else
        QVERIFY(!problem.isEmpty());
}

void TestProtocol::frameDescriptions_data()
{
    // The expected text is the description's lines joined with '|', so one string pins their
    // number, order and wording.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("description");
    QTest::newRow("02 10 30 31 41 31 ... 36 30: card report, right check")
        << wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30")
        << "length 10: 16 bytes follow|device ID \"01\", command \"A1\"|card number \"1234567890\"|check value \"60\": "
           "right";
    // The check characters are not part of the XOR, so replacing them with 58 58 leaves the
    // computed value at 60, and the text names both.
    QTest::newRow("02 10 ... 58 58: wrong check")
        << wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58")
        << "length 10: 16 bytes follow|device ID \"01\", command \"A1\"|card number \"1234567890\"|check value \"XX\": "
           "wrong, should be \"60\"";
    QTest::newRow("02 05 30 31 52 35 36: poll")
        << wire("02 05 30 31 52 35 36")
        << "length 05: 5 bytes follow|device ID \"01\", command \"R\"|check value \"56\": right";
    // The zero byte is shown as the four characters \x00, followed by the ID's second character
    // '1'. Swapping 30 for 00 also takes 30 out of the XOR: 60 ^ 30 = 50.
    QTest::newRow("02 10 00 31 ...: zero byte shown escaped")
        << wire("02 10 00 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30")
        << "length 10: 16 bytes follow|device ID \"\\x001\", command \"A1\"|card number \"1234567890\"|check value "
           "\"60\": wrong, should be \"50\"";
    QTest::newRow("41 42: not STX") << wire("41 42") << "not a frame: it starts with 41, not STX (02)";
    // The shortest frame has STX, length, two ID characters, one command character and two check
    // characters: 1 + 1 + 2 + 1 + 2 = 7.
    QTest::newRow("02 05 30: too short") << wire("02 05 30")
                                         << "not a frame: 3 bytes, fewer than the 7 of the shortest";
    QTest::newRow("02 09 30 31 52 35 36: length disagrees")
        << wire("02 09 30 31 52 35 36") << "not a frame: length 09 says 9 bytes follow, but 5 do";
    QTest::newRow("nothing") << QByteArray() << "no bytes";
}

void TestProtocol::frameDescriptions()
{
    // This local hides the bytes() helper for the rest of the slot; the same goes for frameFields
    // and frameProblems.
    QFETCH(QByteArray, bytes);
    QStringList lines;
    for (const std::string &line : frameDescriptionLines(describeFrame(bytes.toStdString())))
        lines << QString::fromStdString(line);
    QTEST(lines.join(u'|'), "description");
}

// The fields behind those lines, written out by hand: where each sits in
// the bytes, what it holds and what is wrong with it.
void TestProtocol::frameFields_data()
{
    using F = FrameFieldName;
    using V = FrameVerdict;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isFrame");
    QTest::addColumn<std::vector<FrameField>>("fields");
    // The two numbers in a field are its offset and its length in bytes. Each field starts where
    // the one before it ends: 0, 1, 2, 4, 6 and 16, and 16 + 2 = 18 is the frame's size. ID,
    // command and card number stay Unchecked because only start, length and check value are
    // judged.
    QTest::newRow("02 10 30 31 41 31 ... 58 58: card report, wrong check")
        << wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58") << true
        << std::vector<FrameField>{{F::Stx, 0, 1, "02", V::Right, ""},
                                   {F::Length, 1, 1, "10", V::Right, "16 bytes follow"},
                                   {F::DeviceId, 2, 2, "01", V::Unchecked, ""},
                                   {F::Command, 4, 2, "A1", V::Unchecked, ""},
                                   {F::CardNumber, 6, 10, "1234567890", V::Unchecked, ""},
                                   {F::CheckValue, 16, 2, "XX", V::Wrong, "should be \"60\""}};
    // With 5 bytes following, 5 - 2 - 2 = 1 is left for the command, so the check value starts at
    // 5 and there is no card number.
    QTest::newRow("02 05 30 31 52 35 36: poll, one command byte")
        << wire("02 05 30 31 52 35 36") << true
        << std::vector<FrameField>{{F::Stx, 0, 1, "02", V::Right, ""},
                                   {F::Length, 1, 1, "05", V::Right, "5 bytes follow"},
                                   {F::DeviceId, 2, 2, "01", V::Unchecked, ""},
                                   {F::Command, 4, 1, "R", V::Unchecked, ""},
                                   {F::CheckValue, 5, 2, "56", V::Right, ""}};
    // Quote and backslash are escaped although printable, since the description puts values
    // between quotes. The value grows to eight characters while the length stays at 2 raw bytes.
    // The check should be 06 ^ 22 ^ 5C ^ 46 ^ 31 = 0F.
    QTest::newRow("02 06 22 5C 46 31 ...: quote and backslash as \\xNN")
        << wire("02 06 22 5C 46 31 30 30") << true
        << std::vector<FrameField>{{F::Stx, 0, 1, "02", V::Right, ""},
                                   {F::Length, 1, 1, "06", V::Right, "6 bytes follow"},
                                   {F::DeviceId, 2, 2, "\\x22\\x5C", V::Unchecked, ""},
                                   {F::Command, 4, 2, "F1", V::Unchecked, ""},
                                   {F::CheckValue, 6, 2, "00", V::Wrong, "should be \"0F\""}};
    // The list ends at the first field that rules out a frame. These two bytes are too short as
    // well, but only the start byte is reported.
    QTest::newRow("41 42: not STX") << wire(
        "41 42") << false << std::vector<FrameField>{{F::Stx, 0, 1, "41", V::Wrong, "it starts with 41, not STX (02)"}};
    // Size covers the whole input from offset 0 instead of one place in it, and takes the place of
    // the Length field although a length byte is there.
    QTest::newRow("02 05 30: too short") << wire("02 05 30") << false
                                         << std::vector<FrameField>{{F::Stx, 0, 1, "02", V::Right, ""},
                                                                    {F::Size, 0, 3, "3", V::Wrong,
                                                                     "3 bytes, fewer than the 7 of the shortest"}};
    QTest::newRow("02 09 30 31 52 35 36: length disagrees")
        << wire("02 09 30 31 52 35 36") << false
        << std::vector<FrameField>{{F::Stx, 0, 1, "02", V::Right, ""},
                                   {F::Length, 1, 1, "09", V::Wrong, "length 09 says 9 bytes follow, but 5 do"}};
    QTest::newRow("nothing") << QByteArray() << false << std::vector<FrameField>{};
}

void TestProtocol::frameFields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::vector<FrameField>, fields);
    const FrameDescription description = describeFrame(bytes.toStdString());
    QTEST(description.isFrame, "isFrame");
    // Comparing the counts first ends the test on a mismatch, so the index below stays inside both
    // lists.
    QCOMPARE(description.fields.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FrameField &got = description.fields[i];
        const QString where = QStringLiteral("field %1 (%2)").arg(i).arg(frameFieldName(got.name));
        // The message shows the name, value, verdict and note that came out. Offset and length are
        // part of the expected row but not of this text, so look there when the printed parts
        // agree.
        QVERIFY2(got == fields[i],
                 qPrintable(where + ": " + QString::fromStdString(got.value) + " / " + frameVerdictName(got.verdict)
                            + " / " + QString::fromStdString(got.note)));
    }
}

// The same judgement without the description, as statistics count frames.
void TestProtocol::frameProblems_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("problem");  // -1: no bytes
    QTest::newRow("02 10 ... 36 30: right")
        << wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30") << int(FrameProblem::None);
    QTest::newRow("02 10 ... 58 58: check")
        << wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58") << int(FrameProblem::CheckValue);
    QTest::newRow("02 05 30 31 52 35 36: right") << wire("02 05 30 31 52 35 36") << int(FrameProblem::None);
    QTest::newRow("41 42: start byte") << wire("41 42") << int(FrameProblem::StartByte);
    // Too few bytes and a wrong length byte are one problem here, while the description tells them
    // apart as Size and Length.
    QTest::newRow("02 05 30: too short") << wire("02 05 30") << int(FrameProblem::Length);
    QTest::newRow("02 09 30 31 52 35 36: length disagrees")
        << wire("02 09 30 31 52 35 36") << int(FrameProblem::Length);
    // The length must match exactly: 05 is announced and 6 bytes follow. An extra byte is a length
    // problem even when it could begin the next frame.
    QTest::newRow("02 05 30 31 52 35 36 02: one byte more")
        << wire("02 05 30 31 52 35 36 02") << int(FrameProblem::Length);
    QTest::newRow("nothing") << QByteArray() << -1;
}

void TestProtocol::frameProblems()
{
    QFETCH(QByteArray, bytes);
    const std::optional<FrameProblem> problem = frameProblem(bytes.toStdString());
    // An empty optional means that there was nothing to judge, which is kept apart from None, the
    // result for a right frame. Both sides become int to fit the column.
    QTEST(problem ? int(*problem) : -1, "problem");
}

// This main creates a QCoreApplication, so the tests run without a display. The .moc file is
// included below it because the Q_OBJECT class is defined in a source file, and its meta-object
// code needs to see that definition.
QTEST_GUILESS_MAIN(TestProtocol)
#include "test_protocol.moc"
