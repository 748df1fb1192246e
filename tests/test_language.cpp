// SPDX-License-Identifier: GPL-3.0-or-later
// The console in English: the window's captions and menus, the log lines
// and failures, the headless console's lines; and the design's own texts,
// byte for byte, without a choice and after switching back.
#include <QtTest>

#include "support/console_fixture.h"
#include "support/headless_process.h"
#include "support/loopback.h"

#include "card_report.h"
#include "console_language.h"
#include "failure.h"
#include "log_lines.h"

#include <QCheckBox>
#include <QLabel>

using namespace loopback;

namespace {

// A card report from device 01 (check value worked out by hand).
const char *const report01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";

struct Caption {
    const char *control;
    const char *design;
    const char *english;
};
// The design's captions, and the English the translation gives them.
constexpr Caption captions[] = {
    {"Button3", "폴링", "Poll"},          {"Button5", "OK승인", "Approve"},
    {"Button7", "에러승인", "Reject"},    {"CheckBox1", "자동승인처리", "Auto approval"},
    {"Label10", "카드DATA", "Card DATA"}, {"Label8", "수신된 카드번호", "Received card"},
    {"Button1", "CONNECT", "CONNECT"},
};

QString captionOf(ConsoleFixture &console, const char *name)
{
    if (auto *button = console.form.findChild<QAbstractButton *>(QLatin1String(name)))
        return button->text();
    return console.control<QLabel>(name)->text();
}

}  // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { installLanguage(QStringLiteral("ko")); }
    void languagesBuiltIn();
    void windowCaptionsFollowTheLanguage();
    void logLinesAndFailuresInEnglish();
    void headlessConsoleInEnglish();
};

void TestLanguage::languagesBuiltIn()
{
    QCOMPARE(availableLanguages(), (QStringList{"ko", "en"}));
    QCOMPARE(languageName(QStringLiteral("en")), QStringLiteral("English"));
    QCOMPARE(languageName(QStringLiteral("ko")), QStringLiteral("Korean (한국어)"));
    QCOMPARE(installedLanguage(), QStringLiteral("ko"));
    QVERIFY(!installLanguage(QStringLiteral("de")));
    QCOMPARE(installedLanguage(), QStringLiteral("ko"));
}

// Switched while the window runs: the captions change, what the operator
// typed and what the console wrote stay.
void TestLanguage::windowCaptionsFollowTheLanguage()
{
    ConsoleFixture console;
    for (const Caption &caption : captions)
        QCOMPARE(captionOf(console, caption.control), QString::fromUtf8(caption.design));
    console.setField("Edit5", QStringLiteral("1234567890"));
    const QString title = console.form.windowTitle();

    QVERIFY(installLanguage(QStringLiteral("en")));
    // Qt posts the change to each window; it arrives on the next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    for (const Caption &caption : captions)
        QCOMPARE(captionOf(console, caption.control), QString::fromUtf8(caption.english));
    QCOMPARE(console.field("Edit5")->text(), QStringLiteral("1234567890"));
    QCOMPARE(console.field("Edit3")->text(), QStringLiteral("8111"));
    QCOMPARE(console.form.windowTitle(), title);

    QVERIFY(installLanguage(QStringLiteral("ko")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    for (const Caption &caption : captions)
        QCOMPARE(captionOf(console, caption.control), QString::fromUtf8(caption.design));
}

void TestLanguage::logLinesAndFailuresInEnglish()
{
    const std::optional<CardReport> report = decodeCardReport(wireBytes(report01));
    QVERIFY(report);
    QCOMPARE(LogLines::cardReport(*report, "10.0.0.5"), QStringLiteral("001번(10.0.0.5) 카드번호:1234567890"));
    QCOMPARE(LogLines::clientError("0-10.0.0.5"), QStringLiteral("Client에러발생 0-10.0.0.5"));
    QVERIFY(installLanguage(QStringLiteral("en")));
    QCOMPARE(LogLines::cardReport(*report, "10.0.0.5"),
             QStringLiteral("Device 001 (10.0.0.5) card number: 1234567890"));
    QCOMPARE(LogLines::clientError("0-10.0.0.5"), QStringLiteral("Client error 0-10.0.0.5"));
    QCOMPARE(listIndexOutOfBounds(5).message(), QStringLiteral("List index out of bounds (5)"));
}

void TestLanguage::headlessConsoleInEnglish()
{
    HeadlessProcess console({"--language", "en", "--approved-card", "1234567890"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port(), "127.0.0.7");
    device.send(wireBytes(report01));
    QVERIFY(!console.awaitLine(QStringLiteral("[card] Device 001 (127.0.0.7) card number: 1234567890")).isEmpty());
    QCOMPARE(console.terminate(), 0);
    QVERIFY(!console.output().contains(QStringLiteral("카드번호")));
}

QTEST_MAIN(TestLanguage)
#include "test_language.moc"
