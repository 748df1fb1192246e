// SPDX-License-Identifier: GPL-3.0-or-later
// The log view's time and ASCII columns and its frame marks: the column
// texts and the mark for tables of lines, what the view paints with them on
// and off, and the choices kept in the user's settings between two views.
#include <QtTest>

#include "log_columns.h"
#include "log_view.h"
#include "log_view_settings.h"
#include "support/console_fixture.h"
#include "support/wire.h"

#include <QImage>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <ctime>

namespace {

// A zone of fixed offset without summer time: local times are known apart
// from the console.
void useTestZone()
{
    qputenv("TZ", "<+0545>-5:45");
    ::tzset();
}

constexpr qint64 epochMs = 1797230577887;  // 2026-12-14T06:42:57.887Z, 12:27:57.887 at +05:45

LogLine frameLine(LogLineKind kind, const QByteArray &bytes)
{
    LogLine line;
    line.kind = kind;
    line.bytes = std::string_view(bytes.constData(), std::size_t(bytes.size()));
    line.timeMs = epochMs;
    return line;
}

const QColor markRed(0xD0, 0x00, 0x00);

// Whether the view's left margin shows the bad-frame mark anywhere.
bool marginMarked(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        if (QColor(image.pixel(1, y)) == markRed)
            return true;
    }
    return false;
}

// Pixels clearly blue (received frames' text) or green (sent frames'):
// the text is smoothed, so its exact colour is not what counts.
int bluePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            count += c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
        }
    return count;
}

int greenPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            count += c.green() > c.red() + 60 && c.green() > c.blue() + 60;
        }
    return count;
}

QImage painted(LogView &view)
{
    view.viewport()->repaint();
    return view.viewport()->grab().toImage();
}

}  // namespace

class TestLogColumns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void timeTexts_data();
    void timeTexts();
    void previousTimes_data();
    void previousTimes();
    void asciiTexts_data();
    void asciiTexts();
    void asciiRows_data();
    void asciiRows();
    void asciiColumnWidths_data();
    void asciiColumnWidths();
    void asciiColumnHoldsTheLastByte();
    void marks_data();
    void marks();
    void offPaintsAsBefore();
    void columnsLeaveTheTextAlone();
    void markedFrameFromADevice();
    void settingsRemembered();
    void cleanupTestCase();

private:
    QTemporaryDir m_config;
};

void TestLogColumns::initTestCase()
{
    // Never the real user's settings.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("cardconsole-test"));
    QSettings().clear();
}

void TestLogColumns::cleanupTestCase()
{
    QSettings settings;
    settings.clear();
    settings.sync();
    QFile::remove(settings.fileName());
}

void TestLogColumns::timeTexts_data()
{
    QTest::addColumn<qint64>("timeMs");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<qint64>("previousMs");  // -1: no earlier line with a time
    QTest::addColumn<QString>("absolute");
    QTest::addColumn<QString>("delta");
    QTest::newRow("first line: no delta") << epochMs << false << qint64(-1) << "12:27:57.887"
                                          << "";
    QTest::newRow("same millisecond") << epochMs << false << epochMs << "12:27:57.887"
                                      << "+0.000";
    QTest::newRow("a quarter second") << epochMs << false << epochMs - 250 << "12:27:57.887"
                                      << "+0.250";
    QTest::newRow("over a minute") << epochMs << false << epochMs - 61003 << "12:27:57.887"
                                   << "+61.003";
    QTest::newRow("clock went back") << epochMs << false << epochMs + 2 << "12:27:57.887"
                                     << "-0.002";
    QTest::newRow("midnight UTC is 05:45 local")
        << qint64(1797206400000) << false << qint64(1797206399999) << "05:45:00.000"
        << "+0.001";
    QTest::newRow("typed line: no time") << epochMs << true << epochMs - 5 << ""
                                         << "";
}

void TestLogColumns::timeTexts()
{
    QFETCH(qint64, timeMs);
    QFETCH(bool, typed);
    QFETCH(qint64, previousMs);
    useTestZone();
    LogLine line;
    line.text = QStringLiteral("Client Connected 127.0.0.1");
    line.timeMs = timeMs;
    line.typed = typed;
    QTEST(absoluteTimeText(line), "absolute");
    QTEST(deltaTimeText(line, previousMs < 0 ? std::nullopt : std::optional<qint64>(previousMs)), "delta");
    QCOMPARE(QString::number(timeColumnChars), QString::number(QStringLiteral("12:27:57.887 ").size()));
}

// A log of five lines: two with times, two the operator typed, one more
// with a time. The delta of a line is to the nearest one before with a time.
void TestLogColumns::previousTimes_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("furthest");
    QTest::addColumn<qint64>("previousMs");  // -1: none
    QTest::newRow("first line: none") << 0 << 256 << qint64(-1);
    QTest::newRow("second: the first's") << 1 << 256 << qint64(1000);
    QTest::newRow("typed after it") << 2 << 256 << qint64(1250);
    QTest::newRow("typed lines passed over") << 4 << 256 << qint64(1250);
    QTest::newRow("no further than asked") << 4 << 2 << qint64(-1);
    QTest::newRow("past the end: the last with a time") << 9 << 256 << qint64(4000);
}

void TestLogColumns::previousTimes()
{
    QFETCH(int, line);
    QFETCH(int, furthest);
    QFETCH(qint64, previousMs);
    ConsoleLog log(QStringLiteral("test"));
    for (const auto &[timeMs, typed] : {std::pair{qint64(1000), false},
                                        {qint64(1250), false},
                                        {qint64(0), true},
                                        {qint64(0), true},
                                        {qint64(4000), false}}) {
        LogLine kept;
        kept.text = QStringLiteral("line");
        kept.timeMs = timeMs;
        kept.typed = typed;
        log.append(kept);
    }
    QCOMPARE(log.store().size(), 5);
    const std::optional<qint64> previous = previousLineTime(log.store(), line, furthest);
    QCOMPARE(previous.value_or(-1), previousMs);
}

void TestLogColumns::asciiTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("ascii");
    const int received = int(LogLineKind::Received), sent = int(LogLineKind::Sent), text = int(LogLineKind::Text);
    QTest::newRow("card report") << received << loopback::wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30")
                                 << ".\x10"
                                    "01A11234567890"
                                    "60";
    QTest::newRow("approve, sent") << sent << loopback::wire("02 06 30 31 46 31 37 30")
                                   << ".\x06"
                                      "01F170";
    QTest::newRow("edges of printable") << received << loopback::wire("1F 20 7E 7F 80 FF 00") << ". ~....";
    QTest::newRow("no bytes") << received << QByteArray() << "";
    QTest::newRow("text line: none") << text << QByteArray("Client Connected") << "";
}

void TestLogColumns::asciiTexts()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, ascii);
    LogLine line = frameLine(LogLineKind(kind), bytes);
    // Control bytes are dots, not themselves.
    ascii.replace(QChar(0x10), u'.').replace(QChar(0x06), u'.');
    QCOMPARE(asciiText(line), ascii);
}

// Rows of "     Re: 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30 ":
// a byte's ASCII stands beside the row its hex starts in.
void TestLogColumns::asciiRows_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("ascii");
    QTest::newRow("whole line") << 0 << 63 << "..01A1123456789060";
    QTest::newRow("first row: prefix and four bytes") << 0 << 21 << "..01";
    QTest::newRow("second row") << 21 << 12 << "A112";
    QTest::newRow("a row broken inside a byte") << 22 << 6 << "11";
    QTest::newRow("the prefix alone") << 0 << 9 << "";
    QTest::newRow("the last byte's hex") << 60 << 3 << "0";
    QTest::newRow("empty row") << 30 << 0 << "";
}

void TestLogColumns::asciiRows()
{
    QFETCH(int, start);
    QFETCH(int, length);
    const QByteArray bytes = loopback::wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30");
    const LogLine line = frameLine(LogLineKind::Received, bytes);
    QCOMPARE(line.rendered().size(), 63);
    QTEST(asciiOfRow(line, start, length), "ascii");
    LogLine text;
    text.text = line.rendered();
    QCOMPARE(asciiOfRow(text, start, length), QString());
}

// Worked by hand: beside an ASCII column of a characters and its space, a
// row of c columns has c - a - 1 for the hex, whose bytes take three
// columns each, the last one's space hanging past the edge.
void TestLogColumns::asciiColumnWidths_data()
{
    QTest::addColumn<double>("columns");
    QTest::addColumn<int>("chars");
    // 18 columns hold the 18 bytes of hex of 72 - 18 - 1 = 53 columns;
    // 17 would leave 54, which hold 18 bytes.
    QTest::newRow("72 columns: 18 bytes a row") << 72.0 << 18;
    QTest::newRow("71 columns: 17 bytes a row in 52, 18 in 53") << 71.0 << 18;
    QTest::newRow("70 columns: 17 bytes a row in 52") << 70.0 << 17;
    QTest::newRow("59.9 columns: 14 bytes in 43.9, 15 in 44.9") << 59.9 << 15;
    QTest::newRow("20 columns: 5 bytes in 14") << 20.0 << 5;
    QTest::newRow("4 columns: one byte") << 4.0 << 1;
    QTest::newRow("too narrow for a byte: one column still") << 2.5 << 1;
}

void TestLogColumns::asciiColumnWidths()
{
    QFETCH(double, columns);
    QTEST(asciiColumnChars(columns), "chars");
}

// Frames of digits, whose characters are as wide as the '0' the columns are
// measured by, fill every row; at none of a range of widths does the ASCII
// column's last character reach into the margin at the view's right edge.
void TestLogColumns::asciiColumnHoldsTheLastByte()
{
    LogView view;
    view.resize(420, 160);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QByteArray digits = QByteArray("0123456789").repeated(30);
    view.log().append(frameLine(LogLineKind::Received, digits));
    view.setColumnOptions({false, false, true, false});
    view.clearFocus();  // no focus frame on the edge
    const QColor background = view.palette().color(QPalette::Base);
    for (int width = 300; width <= 700; width += 7) {
        view.resize(width, 160);
        QTest::qWait(5);
        const QImage image = painted(view);
        const int edge = image.width() - 3;  // the margin is 4 pixels
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = edge; x < image.width(); ++x)
                ink += QColor(image.pixel(x, y)) != background;
        QVERIFY2(ink == 0, qPrintable(QStringLiteral("width %1: %2 pixels in the right margin").arg(width).arg(ink)));
    }
}

void TestLogColumns::marks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("mark");
    QTest::addColumn<int>("tint");
    const int received = int(LogLineKind::Received), sent = int(LogLineKind::Sent), text = int(LogLineKind::Text);
    const QByteArray report = loopback::wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30");
    const QByteArray badCheck = loopback::wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58");
    QTest::newRow("card report, right check") << received << report << int(FrameMark::None) << int(LineTint::Received);
    QTest::newRow("wrong check") << received << badCheck << int(FrameMark::WrongCheck) << int(LineTint::Received);
    QTest::newRow("length disagrees") << received << loopback::wire("02 09 30 31 52 35 36")
                                      << int(FrameMark::WrongLength) << int(LineTint::Received);
    QTest::newRow("too short") << received << loopback::wire("02 05 30") << int(FrameMark::TooShort)
                               << int(LineTint::Received);
    QTest::newRow("no STX") << received << loopback::wire("41 42 43 44 45 46 47") << int(FrameMark::NotStx)
                            << int(LineTint::Received);
    QTest::newRow("approve, sent") << sent << loopback::wire("02 06 30 31 46 31 37 30") << int(FrameMark::None)
                                   << int(LineTint::Sent);
    // What the console sends it built; the tool tip reads only what arrives.
    QTest::newRow("sent, wrong check: not read")
        << sent << loopback::wire("02 06 30 31 46 31 58 58") << int(FrameMark::None) << int(LineTint::Sent);
    QTest::newRow("text line") << text << QByteArray("Client Connected") << int(FrameMark::None)
                               << int(LineTint::Plain);
}

void TestLogColumns::marks()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    const LogLine line = frameLine(LogLineKind(kind), bytes);
    QTEST(int(frameMark(line)), "mark");
    QTEST(int(lineTint(line)), "tint");
}

// With everything off, the view paints exactly what it painted before any
// option was turned on and off again, pixel for pixel, rows and all.
void TestLogColumns::offPaintsAsBefore()
{
    LogView view;
    view.resize(420, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QByteArray a = loopback::wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58");
    QByteArray b = loopback::wire("02 06 30 31 46 31 37 30");
    LogLine text;
    text.text = QStringLiteral("Client Connected 127.0.0.2");
    text.timeMs = epochMs;
    view.log().append(text);
    view.log().append(frameLine(LogLineKind::Received, a));
    view.log().append(frameLine(LogLineKind::Sent, b));
    QTest::qWait(50);
    QCOMPARE(view.columnOptions(), LogColumnOptions());
    const QStringList rows = view.rowTexts();
    const QImage before = painted(view);
    QVERIFY(!marginMarked(before));

    view.setColumnOptions({true, true, true, true});
    const QImage on = painted(view);
    QVERIFY(on != before);
    QVERIFY(marginMarked(on));
    view.setColumnOptions({});
    QCOMPARE(view.rowTexts(), rows);
    QCOMPARE(painted(view), before);
}

// The columns are painted beside the text, not added to it: the rows, Save
// As's text and a selection are the lines alone, and the narrower text
// breaks into more rows.
void TestLogColumns::columnsLeaveTheTextAlone()
{
    LogView view;
    view.resize(420, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QByteArray a = loopback::wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30");
    view.log().append(frameLine(LogLineKind::Received, a));
    const QString hex = QStringLiteral("     Re: 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30 ");
    QCOMPARE(view.toPlainText(), hex);
    const qsizetype plainRows = view.rowTexts().size();
    view.setColumnOptions({true, false, true, true});
    QCOMPARE(view.toPlainText(), hex);
    QVERIFY(view.rowTexts().size() > plainRows);
    QCOMPARE(view.rowTexts().join(QString()), hex);
    view.selectAll();
    QCOMPARE(view.selectedText(), hex + u'\n');
    // A click at the text's left edge is column 0, the time column beside.
    const QPoint textStart(int(4 + timeColumnChars * QFontMetricsF(view.font()).horizontalAdvance(u'0')) + 1, 8);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, textStart);
    QCOMPARE(view.cursorPosition(), LogView::Position({0, 0}));
}

// A device on loopback sends a frame whose check value is wrong and then a
// right one: with marks on, the protocol view marks the bad one and paints
// received and sent frames in their colours; off, none of it.
void TestLogColumns::markedFrameFromADevice()
{
    ConsoleFixture console;
    auto *view = console.form.findChild<LogView *>(QStringLiteral("Memo1"));
    QVERIFY(view);
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    QTRY_VERIFY(!painted(*view).isNull());
    view->setColumnOptions({false, false, false, true});
    QVERIFY(!marginMarked(painted(*view)));
    QCOMPARE(bluePixels(painted(*view)), 0);
    QCOMPARE(greenPixels(painted(*view)), 0);
    device.send(std::string(loopback::wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58").toStdString()));
    // The console answers a card report whatever its check value (it does
    // not check): its answer is a sent frame.
    QCOMPARE(loopback::receive(device, 8).size(), std::size_t(8));
    QTRY_COMPARE(console.protocolLines.size(), 4);
    QCOMPARE(console.protocolLines.at(2),
             QStringLiteral("     Re: 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58 "));
    QVERIFY(console.protocolLines.at(3).startsWith(QStringLiteral("Send-->: 02 06 30 31 ")));
    QTRY_VERIFY(marginMarked(painted(*view)));
    QVERIFY(bluePixels(painted(*view)) > 0);
    QVERIFY(greenPixels(painted(*view)) > 0);
    view->setColumnOptions({});
    QVERIFY(!marginMarked(painted(*view)));
    QCOMPARE(bluePixels(painted(*view)), 0);
    QCOMPARE(greenPixels(painted(*view)), 0);
}

// Choices made in one view's menu are the next view's at start, per view
// name; a view the program did not ask to remember keeps to the plain view.
void TestLogColumns::settingsRemembered()
{
    {
        LogView first;
        QCOMPARE(first.columnOptions(), LogColumnOptions());
        rememberColumnOptions(first, QStringLiteral("Memo1"));
        QCOMPARE(first.columnOptions(), LogColumnOptions());
        QMenu menu;
        first.addColumnActions(&menu);
        QStringList texts;
        for (QAction *action : menu.actions()) {
            texts << action->text();
            QVERIFY(action->isCheckable());
            QVERIFY(!action->isChecked());
        }
        QCOMPARE(texts, QStringList({"Show Times", "Show Time Since Previous Line", "Show ASCII", "Mark Frames"}));
        QVERIFY(!menu.actions().at(1)->isEnabled());
        menu.actions().at(0)->setChecked(true);
        menu.actions().at(2)->setChecked(true);
        QCOMPARE(first.columnOptions(), LogColumnOptions({true, false, true, false}));
    }
    const QString file = QSettings().fileName();
    QVERIFY2(file.startsWith(m_config.path()) || file.contains(QStringLiteral("qttest")), qPrintable(file));
    LogView second, other, plain;
    rememberColumnOptions(second, QStringLiteral("Memo1"));
    rememberColumnOptions(other, QStringLiteral("Memo2"));
    QCOMPARE(second.columnOptions(), LogColumnOptions({true, false, true, false}));
    QCOMPARE(other.columnOptions(), LogColumnOptions());
    QCOMPARE(plain.columnOptions(), LogColumnOptions());
    QMenu menu;
    second.addColumnActions(&menu);
    QVERIFY(menu.actions().at(0)->isChecked());
    QVERIFY(menu.actions().at(1)->isEnabled());
    menu.actions().at(1)->setChecked(true);
    menu.actions().at(2)->setChecked(false);
    LogView third;
    rememberColumnOptions(third, QStringLiteral("Memo1"));
    QCOMPARE(third.columnOptions(), LogColumnOptions({true, true, false, false}));
}

QTEST_MAIN(TestLogColumns)
#include "test_log_columns.moc"
