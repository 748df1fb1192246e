// SPDX-License-Identifier: GPL-3.0-or-later
// Free text (SEND, and headless `send`) on the wire: the Windows Korean code
// page 949 as glibc's iconv has it, and long texts whole, also to a device
// that reads slowly.
#include <QtTest>

#include "failure.h"
#include "korean_code_page.h"
#include "support/console_fixture.h"
#include "support/headless_process.h"

#include <QStringEncoder>

#include <cerrno>
#include <iconv.h>
#include <sys/socket.h>

using namespace loopback;

namespace {

// glibc's table: its "CP949" is the Windows code page 949 (Unified Hangul
// Code). Fails the test on a character the table cannot hold.
QByteArray glibcCp949(const QString &text)
{
    const iconv_t convert = ::iconv_open("CP949", "UTF-8");
    if (convert == iconv_t(-1))
        qFatal("glibc iconv has no CP949 here");
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() + 16, '\0');  // never longer than its UTF-8
    char *inAt = in.data();
    char *outAt = out.data();
    std::size_t inLeft = std::size_t(in.size());
    std::size_t outLeft = std::size_t(out.size());
    const bool whole = ::iconv(convert, &inAt, &inLeft, &outAt, &outLeft) != std::size_t(-1);
    ::iconv_close(convert);
    if (!whole)
        qFatal("iconv cannot convert the reference text (errno %d)", errno);
    out.truncate(outAt - out.data());
    return out;
}

QString codePoints(char32_t first, char32_t last)
{
    QString text;
    for (char32_t c = first; c <= last; ++c)
        text += QString::fromUcs4(&c, 1);
    return text;
}

// The first difference, so a failure names a character, not 22,344 bytes.
QString firstDifference(const QByteArray &got, const QByteArray &expected)
{
    qsizetype at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return QStringLiteral("first difference at byte %1 of %2 (%3 received): got %4, expected %5")
        .arg(at)
        .arg(expected.size())
        .arg(got.size())
        .arg(QString::fromLatin1(got.mid(at, 4).toHex(' ')), QString::fromLatin1(expected.mid(at, 4).toHex(' ')));
}

// A device that takes at most 16 KiB a read and lets the console run between
// reads, so a long text waits in the console's socket for most of the time.
QByteArray receiveSlowly(DeviceLink &device, qsizetype count)
{
    QByteArray got;
    QDeadlineTimer deadline(30000);
    while (got.size() < count && !deadline.hasExpired()) {
        char chunk[16384];
        const ssize_t read = ::recv(device.descriptor(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (read > 0)
            got.append(chunk, read);
        else if (read == 0)
            break;
        turnEventLoop();
        QTest::qSleep(1);
    }
    return got;
}

// What stays after everything was sent: nothing more must follow.
bool nothingMore(DeviceLink &device)
{
    return receive(device, 1, 200ms).empty();
}

}  // namespace

class TestFreeText : public QObject {
    Q_OBJECT
private slots:
    void codePage949_data();
    void codePage949();
    void missingCodeTableRefusesTheText();
    void fieldTakesAnyLength();
    void longTextGoesOutWhole_data();
    void longTextGoesOutWhole();
    void headlessSend_data();
    void headlessSend();
    void headlessSendTooLongForALine();
};

void TestFreeText::codePage949_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QString ascii = codePoints(0x20, 0x7E);
    const QString syllables = codePoints(0xAC00, 0xD7A3);
    QTest::newRow("ASCII 0x20-0x7E") << ascii << glibcCp949(ascii);
    QTest::newRow("all 11,172 Hangul syllables") << syllables << glibcCp949(syllables);
    QTest::newRow("C:\\dir: 43 3A 5C 64 69 72") << "C:\\dir" << wire("43 3A 5C 64 69 72");
    QTest::newRow("똠 갂: 8C 63 81 41") << QString::fromUtf8("똠갂") << wire("8C 63 81 41");
    QTest::newRow("€: A2 E6") << QString::fromUtf8("€") << wire("A2 E6");
    QTest::newRow("·: A1 A4") << QString::fromUtf8("·") << wire("A1 A4");
    // Not in the code page: one '?' a character, as Windows writes it.
    QTest::newRow("₩: 3F") << QString::fromUtf8("₩") << wire("3F");
    QTest::newRow("é: 3F") << QString::fromUtf8("é") << wire("3F");
    QTest::newRow("emoji: 3F") << QString::fromUtf8("a😀b") << wire("61 3F 62");
    QTest::newRow("heart and variation selector: 3F 3F") << QString::fromUtf8("\u2764\uFE0F") << wire("3F 3F");
    QTest::newRow("zero-width space: 3F") << QString::fromUtf8("a\u200Bb") << wire("61 3F 62");
    QTest::newRow("lone surrogate at the end: 3F") << (QString("a") + QChar(0xD83D)) << wire("61 3F");
}

// Through SEND to a real device; every row's non-'?' bytes are also what
// glibc gives (checked here, so a typo in a row cannot agree with the code).
void TestFreeText::codePage949()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    if (!bytes.contains('?'))
        QCOMPARE(glibcCp949(text), bytes);
    ConsoleFixture console;
    DeviceLink device = console.device(console.listen(), "127.0.0.2");
    console.setField("Edit2", "0");
    console.setField("Edit1", text);
    console.press("Button2");
    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('|')));
    const QByteArray got = QByteArray::fromStdString(receive(device, std::size_t(bytes.size())));
    QVERIFY2(got == bytes, qPrintable(firstDifference(got, bytes)));
    QVERIFY(nothingMore(device));
}

// Never some other table in its place.
void TestFreeText::missingCodeTableRefusesTheText()
{
    QVERIFY(!QStringEncoder("no-such-code-page").isValid());
    try {
        inCodePage(QStringLiteral("C:\\dir"), "no-such-code-page");
        QFAIL("text encoded without a code table");
    } catch (const Failure &failure) {
        QCOMPARE(
            failure.message(),
            QStringLiteral("Code page no-such-code-page is not available on this system, so the text is not sent"));
    }
}

// Typed or pasted text is kept whole, as the free-text field has no maximum.
void TestFreeText::fieldTakesAnyLength()
{
    ConsoleFixture console;
    QLineEdit *field = console.field("Edit1");
    field->setFocus();
    const QString text(100000, u'x');
    field->insert(text);
    QCOMPARE(field->text().size(), text.size());
}

void TestFreeText::longTextGoesOutWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("waitsForTheDevice");
    const QString ascii = QString(32768, u'a');
    QTest::newRow("32,768 characters") << ascii << QByteArray(32768, 'a') << false;
    // More than the system takes from a connection whose device does not
    // read (about 4 MB on loopback here).
    const QString hangul = QString::fromUtf8("똠방각하 ").repeated(600000);
    QTest::newRow("3,000,000 characters, 5.4 MB") << hangul << glibcCp949(hangul) << true;
}

// A device that reads slowly gets every byte, in order, once: the socket
// layer keeps what the system did not take and sends it later.
void TestFreeText::longTextGoesOutWhole()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, waitsForTheDevice);
    ConsoleFixture console;
    DeviceLink device = console.device(console.listen(), "127.0.0.2");
    console.setField("Edit2", "0");
    console.setField("Edit1", text);
    QCOMPARE(console.field("Edit1")->text().size(), text.size());
    console.press("Button2");
    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('|')));
    if (waitsForTheDevice)  // the case this row is for: the system took only part
        QVERIFY2(console.form.ServerSocket1->connectionAt(0)->unsentByteCount() > 0,
                 qPrintable(QString::number(console.form.ServerSocket1->connectionAt(0)->unsentByteCount()) + " of "
                            + QString::number(bytes.size())));
    const QByteArray got = receiveSlowly(device, bytes.size());
    QVERIFY2(got == bytes, qPrintable(firstDifference(got, bytes)));
    QVERIFY(nothingMore(device));
}

void TestFreeText::headlessSend_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Korean, backslash, euro, won, emoji")
        << QString::fromUtf8("C:\\dir 똠 갂 € ₩ 😀") << wire("43 3A 5C 64 69 72 20 8C 63 20 81 41 20 A2 E6 20 3F 20 3F");
    QTest::newRow("32,768 characters") << QString(32768, u'a') << QByteArray(32768, 'a');
    // Within a command line's 64 KiB, also as 3-byte UTF-8 characters.
    const QString hangul = codePoints(0xAC00, 0xD7A3).repeated(2).left(20000);
    QTest::newRow("20,000 Hangul syllables") << hangul << glibcCp949(hangul);
    QTest::newRow("60,000 characters") << QString(60000, u'b') << QByteArray(60000, 'b');
}

void TestFreeText::headlessSend()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    HeadlessProcess console({"--commands"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port());
    QVERIFY(!console.awaitLine("Client Connected").isEmpty());
    console.command("send 0 " + text);
    const QByteArray got = receiveSlowly(device, bytes.size());
    QVERIFY2(got == bytes, qPrintable(firstDifference(got, bytes)));
    QVERIFY(nothingMore(device));
    QCOMPARE(console.errors(), QString());
}

// Longer than a command line may be: sent whole or refused with one error
// line, never cut.
void TestFreeText::headlessSendTooLongForALine()
{
    HeadlessProcess console({"--commands"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port());
    QVERIFY(!console.awaitLine("Client Connected").isEmpty());
    const qsizetype length = 100000;
    console.command("send 0 " + QString(length, u'c'));
    QByteArray got;
    QVERIFY(QTest::qWaitFor(
        [&] {
            got += QByteArray::fromStdString(device.takeAvailable());
            return !got.isEmpty() || !console.errors().isEmpty();
        },
        10000));
    if (got.isEmpty()) {
        QTRY_COMPARE(console.errors().count(u'\n'), 1);
        QVERIFY(nothingMore(device));
        return;
    }
    got += receiveSlowly(device, length - got.size());
    QVERIFY2(got == QByteArray(length, 'c'), qPrintable(firstDifference(got, QByteArray(length, 'c'))));
    QCOMPARE(console.errors(), QString());
}

QTEST_MAIN(TestFreeText)
#include "test_free_text.moc"
