// SPDX-License-Identifier: GPL-3.0-or-later
// Find and filter in the log views. Every expectation comes from the lines
// the test appended, scanned here by plain loops written for the test (the
// shown text of a frame is spelt out byte by byte, matches are counted with
// lowered strings and a hex reading of the test's own), and the rows on
// screen are compared with the lines the filter should let through. Long
// logs are only checked to let the event loop run while they are searched;
// the figures are bench/run.sh's.
#include <QtTest>

#include "console_log.h"
#include "filtered_lines.h"
#include "find_results.h"
#include "line_filter.h"
#include "line_match.h"
#include "log_filter_band.h"
#include "log_find_bar.h"
#include "log_saver.h"
#include "log_view.h"
#include "support/console_fixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// A line as the test appended it.
struct Appended {
    LogLineKind kind = LogLineKind::Text;
    std::string bytes;  // a frame's
    QString text;       // a text line's
    QString address;    // the origin: a frame's, or a text line's about a connection
    bool typed = false;
};

Appended textLine(const QString &text)
{
    return {LogLineKind::Text, {}, text, {}, false};
}
Appended typedLine(const QString &text)
{
    return {LogLineKind::Text, {}, text, {}, true};
}
Appended frame(LogLineKind kind, std::string bytes, const QString &address)
{
    return {kind, std::move(bytes), {}, address, false};
}
// A line the session writes about a connection, with its origin.
Appended eventLine(const QString &text, const QString &address)
{
    return {LogLineKind::Text, {}, text, address, false};
}

// The lines every find case searches, in this order (the counts in the
// tables below were worked out by hand over them).
std::vector<Appended> fixedLines()
{
    using namespace std::string_literals;
    return {
        textLine(QStringLiteral("Listen start")),                // 0
        textLine(QStringLiteral("Client Connected 127.0.0.2")),  // 1
        frame(LogLineKind::Received, "\x02\x10\x30\x31\x41\x31\x31\x32\x33\x34\x35\x36\x37\x38\x39\x30\x58\x58"s,
              QStringLiteral("127.0.0.2")),                                                  // 2
        frame(LogLineKind::Sent, "\x02\x06\x30\x31\x59\x03"s, QStringLiteral("127.0.0.2")),  // 3
        textLine(QStringLiteral("001번(127.0.0.2) 카드번호:1234567890")),                    // 4
        frame(LogLineKind::Received, "\x02\x10\x02\x10\xFF"s, QStringLiteral("127.0.0.3")),  // 5
        textLine(QStringLiteral("client disconnected")),                                     // 6
        typedLine(QStringLiteral("note 0210 here")),                                         // 7
        textLine(QStringLiteral("Client Connected 127.0.0.20")),                             // 8
        frame(LogLineKind::Sent, "\x02\x06\x30\x32\x4E\x03"s, QStringLiteral("127.0.0.3")),  // 9
    };
}

// fixedLines(), then lines the session ties to a connection, frames the
// ASCII column reads as words, and frames that read right.
std::vector<Appended> linesWithOrigins()
{
    using namespace std::string_literals;
    std::vector<Appended> lines = fixedLines();
    const QString second = QStringLiteral("127.0.0.2"), third = QStringLiteral("127.0.0.3");
    lines.push_back(frame(LogLineKind::Received, "\x48\x45\x4C\x4C\x4F"s, QStringLiteral("127.0.0.4")));  // 10: HELLO
    lines.push_back(eventLine(QStringLiteral("Client Disconnected"), third));                             // 11
    lines.push_back(eventLine(QStringLiteral("fault: dropped"), second));                                 // 12
    // 06 ^ 30 ^ 31 ^ 46 ^ 31 = 70: the check value 58 58 is wrong.
    lines.push_back(frame(LogLineKind::Sent, "\x02\x06\x30\x31\x46\x31\x58\x58"s, second));  // 13
    // Names the entry the error handler found, another device's: the
    // origin says whose line it is.
    lines.push_back(eventLine(QStringLiteral("Client에러발생 0-127.0.0.3"), second));  // 14
    // 10 ^ 30 ^ 31 ^ 41 ^ 31 ^ '1'..'9' ^ '0' = 60: right.
    lines.push_back(frame(LogLineKind::Received,
                          "\x02\x10\x30\x31\x41\x31\x31\x32\x33\x34\x35\x36\x37\x38\x39\x30\x36\x30"s,
                          second));                                                          // 15
    lines.push_back(frame(LogLineKind::Sent, "\x02\x06\x30\x31\x46\x31\x37\x30"s, second));  // 16: right
    return lines;
}

void append(ConsoleLog &log, const Appended &line)
{
    if (line.kind != LogLineKind::Text) {
        log.appendFrame(line.kind, line.bytes, {line.address, 0});
        return;
    }
    LogLine text;
    text.text = line.text;
    text.typed = line.typed;
    if (!line.address.isEmpty())
        text.origin = {line.address, 0};
    log.append(text);
}

// "     Re: 02 10 " as the operator reads it, spelt out here.
QString shownByHand(const Appended &line)
{
    if (line.kind == LogLineKind::Text)
        return line.text;
    QString text = line.kind == LogLineKind::Sent ? QStringLiteral("Send-->: ") : QStringLiteral("     Re: ");
    for (unsigned char byte : line.bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        text += QLatin1String(digits);
    }
    return text;
}

// The bytes a query names: space-separated groups of an even number of hex
// digits; nothing if it is anything else.
std::optional<std::string> hexOfQuery(const QString &query)
{
    std::string bytes;
    const QStringList groups = query.split(u' ', Qt::SkipEmptyParts);
    if (groups.isEmpty())
        return std::nullopt;
    for (const QString &group : groups) {
        if (group.size() % 2 != 0)
            return std::nullopt;
        for (qsizetype i = 0; i < group.size(); i += 2) {
            bool ok = false;
            const uint value = group.mid(i, 2).toUInt(&ok, 16);
            if (!ok || group.mid(i, 2).contains(u'+') || group.mid(i, 2).contains(u'-'))
                return std::nullopt;
            bytes += char(value);
        }
    }
    return bytes;
}

// Where a line shows a query, scanned plainly: lowered text, one place after
// another; in a frame also the bytes, at 9 + 3 i for byte i; overlapping
// places give way to the one starting first.
std::vector<std::pair<qsizetype, qsizetype>> placesByHand(const QString &query, const Appended &line)
{
    std::vector<std::pair<qsizetype, qsizetype>> places;  // start, length
    const QString shown = shownByHand(line).toLower(), wanted = query.toLower();
    for (qsizetype at = shown.indexOf(wanted); !wanted.isEmpty() && at >= 0;
         at = shown.indexOf(wanted, at + wanted.size()))
        places.emplace_back(at, wanted.size());
    // The ASCII column: each byte as itself when printable, else '.'.
    if (line.kind != LogLineKind::Text && !wanted.isEmpty()) {
        QString column;
        for (unsigned char byte : line.bytes)
            column += byte >= 0x20 && byte <= 0x7E ? QChar(byte).toLower() : QChar(u'.');
        for (qsizetype at = column.indexOf(wanted); at >= 0; at = column.indexOf(wanted, at + wanted.size()))
            places.emplace_back(9 + 3 * at, 3 * wanted.size() - 1);
    }
    const std::optional<std::string> bytes = hexOfQuery(query);
    if (bytes && line.kind != LogLineKind::Text) {
        for (std::size_t i = 0; i + bytes->size() <= line.bytes.size();) {
            if (line.bytes.compare(i, bytes->size(), *bytes) == 0) {
                places.emplace_back(9 + 3 * qsizetype(i), 3 * qsizetype(bytes->size()) - 1);
                i += bytes->size();
            } else {
                ++i;
            }
        }
    }
    std::sort(places.begin(), places.end());
    std::vector<std::pair<qsizetype, qsizetype>> kept;
    for (const auto &place : places) {
        if (kept.empty() || place.first >= kept.back().first + kept.back().second)
            kept.push_back(place);
    }
    return kept;
}

qint64 countByHand(const QString &query, const std::vector<Appended> &lines)
{
    qint64 count = 0;
    for (const Appended &line : lines)
        count += qint64(placesByHand(query, line).size());
    return count;
}

// Whether bytes are not a frame with the right check value, worked out
// plainly: STX, at least 7 bytes, the length byte the count after it, and
// the XOR of the bytes from LEN to before the check as two capital digits.
bool badByHand(const std::string &bytes)
{
    if (bytes.size() < 7 || bytes[0] != '\x02' || std::size_t(static_cast<unsigned char>(bytes[1])) + 2 != bytes.size())
        return true;
    unsigned char check = 0;
    for (std::size_t i = 1; i + 2 < bytes.size(); ++i)
        check ^= static_cast<unsigned char>(bytes[i]);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", check);
    return bytes.compare(bytes.size() - 2, 2, digits) != 0;
}

// The lines a filter should let through, decided plainly.
bool passesByHand(const LineFilter &filter, const Appended &line)
{
    const bool isFrame = line.kind != LogLineKind::Text;
    bool passes = true;
    switch (filter.kind) {
    case LineFilter::Kind::All: break;
    case LineFilter::Kind::Received: passes = line.kind == LogLineKind::Received; break;
    case LineFilter::Kind::Sent: passes = line.kind == LogLineKind::Sent; break;
    case LineFilter::Kind::Events: passes = !isFrame && !line.typed; break;
    }
    if (filter.badFramesOnly)
        passes = passes && isFrame && badByHand(line.bytes);
    if (filter.address.isEmpty())
        return passes;
    // The origin if the line has one, else the address in the text, not
    // followed by another digit.
    if (isFrame || !line.address.isEmpty())
        return passes && line.address == filter.address;
    return passes && !line.typed
        && QRegularExpression(QRegularExpression::escape(filter.address) + QStringLiteral("(?![0-9.])"))
               .match(line.text)
               .hasMatch();
}

// Lets the event loop run until the scans are done.
bool waitForScans(const LogView &view)
{
    return QTest::qWaitFor([&] { return !view.findResults().scanning() && !view.filteredLines().scanning(); }, 20000);
}

}  // namespace

class TestLogAnalysis : public QObject {
    Q_OBJECT
private slots:
    void findCountsAsAPlainScan_data();
    void findCountsAsAPlainScan();
    void findWalksTheMatchesAndHolds_data();
    void findWalksTheMatchesAndHolds();
    void findBarKeys();
    void matchesPaintedOnScreen();
    void findInTheWindowKeepsItsSize();
    void endStaysAboveTheFindBar();
    void filterShowsThePlainScansLines_data();
    void filterShowsThePlainScansLines();
    void filtersCombine_data();
    void filtersCombine();
    void filterItemsCombine();
    void findMatchesTheAsciiColumn_data();
    void findMatchesTheAsciiColumn();
    void markerCountsOnlyShownLines();
    void noteTypedWhileLinesArriveStaysOneLine();
    void deviceFilterOnLoopbackDevices();
    void streamKeepsFilterAndCountRight();
    void filteredViewIsReadOnly();
    void showAllKeepsTheHeldLine();
    void saveShownLines();
    void longScanLetsTheLoopRun();
    void untouchedViewIsTheDesignedOne();

private:
    // A view of the lines, shown, with the find bar open on the query, the
    // walk done; the count a plain scan gives is `byHand`.
    static void findInView(LogView &view, const std::vector<Appended> &lines, const QString &query, qint64 byHand);
    static void showsThePlainScansLines(const LineFilter &filter, const std::vector<Appended> &lines,
                                        const QList<int> &byHand);
    static void fill(LogView &view, const std::vector<Appended> &lines)
    {
        for (const Appended &line : lines)
            append(view.log(), line);
        QTest::qWait(30);
    }
};

void TestLogAnalysis::findCountsAsAPlainScan_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<qint64>("byHand");  // worked out over fixedLines()
    QTest::newRow("text") << "Connected" << qint64(3);
    QTest::newRow("mixed case") << "cLiEnT" << qint64(3);
    QTest::newRow("hex spaced") << "02 10" << qint64(3);
    QTest::newRow("hex run together") << "0210" << qint64(4);
    QTest::newRow("hex run together, two groups") << "3031" << qint64(2);
    QTest::newRow("hex lower case") << "4e03" << qint64(1);
    QTest::newRow("odd digits") << "021" << qint64(1);
    QTest::newRow("one byte, also text") << "ff" << qint64(1);
    QTest::newRow("frame prefix") << "re:" << qint64(2);
    QTest::newRow("Korean text") << "카드번호" << qint64(1);
    QTest::newRow("no match") << "zzz" << qint64(0);
    QTest::newRow("address") << "127.0.0.2" << qint64(3);
}

void TestLogAnalysis::findCountsAsAPlainScan()
{
    QFETCH(QString, query);
    QFETCH(qint64, byHand);
    const std::vector<Appended> lines = fixedLines();
    LogView view;
    findInView(view, lines, query, byHand);
    // Line by line: the places the walk counts and the view paints are the
    // plain scan's.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LogLine stored = view.store().at(qsizetype(i));
        std::vector<std::pair<qsizetype, qsizetype>> counted, painted;
        for (const TextSpan &span : matchSpans(parseLineQuery(query), stored))
            counted.emplace_back(span.start, span.length);
        for (const TextSpan &span : matchSpans(parseLineQuery(query), stored, shownByHand(lines[i])))
            painted.emplace_back(span.start, span.length);
        QCOMPARE(counted, placesByHand(query, lines[i]));
        QCOMPARE(painted, counted);
    }
    QCOMPARE(view.findBar()->status(), byHand == 0   ? QStringLiteral("No matches")
                                       : byHand == 1 ? QStringLiteral("1 match")
                                                     : QStringLiteral("%1 matches").arg(byHand));
}

void TestLogAnalysis::findInView(LogView &view, const std::vector<Appended> &lines, const QString &query, qint64 byHand)
{
    QCOMPARE(countByHand(query, lines), byHand);
    view.resize(900, 400);
    view.show();
    fill(view, lines);
    view.openFind();
    view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"))->setText(query);
    QVERIFY(waitForScans(view));
    QCOMPARE(view.findResults().count(), byHand);
}

void TestLogAnalysis::findWalksTheMatchesAndHolds_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("selections");  // the text each F3 selects, in turn
    QTest::newRow("hex run together") << "0210" << QStringList{"02 10", "02 10", "02 10", "0210", "02 10"};
    QTest::newRow("text") << "connected" << QStringList{"Connected", "connected", "Connected", "Connected"};
}

void TestLogAnalysis::findWalksTheMatchesAndHolds()
{
    QFETCH(QString, query);
    QFETCH(QStringList, selections);
    LogView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const std::vector<Appended> lines = fixedLines();
    fill(view, lines);
    QVERIFY(view.isFollowing());
    view.openFind();
    view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"))->setText(query);
    QVERIFY(waitForScans(view));
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    const qint64 total = countByHand(query, lines);
    for (int i = 0; i < selections.size(); ++i) {
        QVERIFY(view.findNext());
        QCOMPARE(view.selectedText(), selections[i]);
        QCOMPARE(view.findBar()->status(), QStringLiteral("%1 of %2").arg(i % total + 1).arg(total));
        QVERIFY(!view.isFollowing());
    }
    // Back again: the one before the last.
    QVERIFY(view.findNext(true));
    QCOMPARE(view.selectedText(), selections.at(selections.size() - 2));
}

void TestLogAnalysis::findBarKeys()
{
    LogView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QSize before = view.size();
    fill(view, fixedLines());
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(view.findBar()->isVisible());
    auto *edit = view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"));
    QVERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("CLIENT"));
    QVERIFY(waitForScans(view));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(view.findBar()->status(), QStringLiteral("1 of 3"));
    QTest::keyClick(edit, Qt::Key_F3);
    QCOMPARE(view.findBar()->status(), QStringLiteral("2 of 3"));
    QTest::keyClick(edit, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(view.findBar()->status(), QStringLiteral("1 of 3"));
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(view.findBar()->status(), QStringLiteral("3 of 3"));
    QCOMPARE(view.selectedText(), QStringLiteral("Client"));
    // The bar lies over the view; the view keeps its size.
    QCOMPARE(view.size(), before);
    QVERIFY(view.viewport()->geometry().contains(view.findBar()->geometry()));
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!view.findBar()->isVisible());
    QVERIFY(!view.findResults().active());
}

// Ctrl+F in either log of the window opens the bar over that log; the window
// and the log keep their designed sizes.
void TestLogAnalysis::findInTheWindowKeepsItsSize()
{
    ConsoleFixture console;
    QVERIFY(QTest::qWaitForWindowExposed(&console.form));
    const QSize windowSize = console.form.size();
    for (const char *name : {"Memo1", "Memo2"}) {
        auto *view = console.control<LogView>(name);
        const QRect geometry = view->geometry();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(view->findBar()->isVisible());
        QVERIFY(view->viewport()->geometry().contains(view->findBar()->geometry()));
        QCOMPARE(view->geometry(), geometry);
        QCOMPARE(console.form.size(), windowSize);
        QTest::keyClick(view->findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery")), Qt::Key_Escape);
        QVERIFY(!view->findBar()->isVisible());
    }
}

// A following view with the bar open still shows the newest line, above the
// bar, as lines keep coming; closed, the view ends at the bottom again.
void TestLogAnalysis::endStaysAboveTheFindBar()
{
    LogView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto lastLineAboveBar = [&] {
        const int barTop = view.findBar()->geometry().top() - view.viewport()->geometry().top();
        for (int y = 0; y < barTop; ++y) {
            if (view.lineAt(QPoint(10, y)) == view.store().size() - 1)
                return true;
        }
        return false;
    };
    for (int i = 0; i < 10; ++i)
        fill(view, fixedLines());
    view.openFind();
    QVERIFY(view.isFollowing());
    QVERIFY(lastLineAboveBar());
    fill(view, fixedLines());
    QVERIFY(lastLineAboveBar());
    view.closeFind();
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    QVERIFY(view.lineAt(QPoint(10, view.viewport()->height() - 30)) >= view.store().size() - 2);
}

// The matches on screen are painted in their yellow, and nothing is once the
// bar is closed.
void TestLogAnalysis::matchesPaintedOnScreen()
{
    LogView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    fill(view, fixedLines());
    const auto yellowPixels = [&] {
        const QImage image = view.viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == QColor(0xFF, 0xE0, 0x60) ? 1 : 0;
        }
        return count;
    };
    QCOMPARE(yellowPixels(), 0);
    view.openFind();
    view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"))->setText(QStringLiteral("0210"));
    QVERIFY(waitForScans(view));
    QVERIFY(yellowPixels() > 0);
    view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"))->setText(QStringLiteral("zzz"));
    QVERIFY(waitForScans(view));
    QCOMPARE(yellowPixels(), 0);
    view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"))->setText(QStringLiteral("0210"));
    QVERIFY(waitForScans(view));
    view.closeFind();
    QCOMPARE(yellowPixels(), 0);
}

void TestLogAnalysis::filterShowsThePlainScansLines_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QList<int>>("byHand");  // the lines of fixedLines() shown
    QTest::newRow("device 127.0.0.2") << int(LineFilter::Kind::All) << "127.0.0.2" << QList<int>{1, 2, 3, 4};
    QTest::newRow("device 127.0.0.3") << int(LineFilter::Kind::All) << "127.0.0.3" << QList<int>{5, 9};
    QTest::newRow("device 127.0.0.20") << int(LineFilter::Kind::All) << "127.0.0.20" << QList<int>{8};
    QTest::newRow("received") << int(LineFilter::Kind::Received) << "" << QList<int>{2, 5};
    QTest::newRow("sent") << int(LineFilter::Kind::Sent) << "" << QList<int>{3, 9};
    QTest::newRow("events") << int(LineFilter::Kind::Events) << "" << QList<int>{0, 1, 4, 6, 8};
}

void TestLogAnalysis::filterShowsThePlainScansLines()
{
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(QList<int>, byHand);
    showsThePlainScansLines(LineFilter{LineFilter::Kind(kind), address, false}, fixedLines(), byHand);
}

void TestLogAnalysis::showsThePlainScansLines(const LineFilter &filter, const std::vector<Appended> &lines,
                                              const QList<int> &byHand)
{
    QList<int> plain;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (passesByHand(filter, lines[i]))
            plain << int(i);
    }
    QCOMPARE(plain, byHand);

    LogView view;
    view.resize(900, 300);
    view.show();
    fill(view, lines);
    view.setFilter(filter);
    QVERIFY(waitForScans(view));
    QStringList expectedRows;
    std::vector<qsizetype> expectedLines;
    for (int i : byHand) {
        expectedRows << shownByHand(lines[std::size_t(i)]);
        expectedLines.push_back(i);
    }
    expectedRows << QString();  // the empty line at the end
    QCOMPARE(view.rowTexts(), expectedRows);
    QCOMPARE(view.shownLines(), expectedLines);
    QVERIFY(view.filterBand()->isVisible());
    QVERIFY(view.filterBand()->text().startsWith(QStringLiteral("Filtered: %1").arg(filter.description())));
    // Show All: every line again, the band gone.
    view.setFilter(std::nullopt);
    QCOMPARE(view.rowTexts().size(), qsizetype(lines.size()) + 1);
    QVERIFY(!view.filterBand()->isVisible());
}

// Two devices on loopback, from 127.0.0.2 and 127.0.0.3, each send a card
// report: the Protocol View filtered to one shows its connection, its frame
// and the console's answer to it (as the device received it), and the card
// log filtered to it its card line.
void TestLogAnalysis::deviceFilterOnLoopbackDevices()
{
    ConsoleFixture console;
    auto *protocolView = console.form.findChild<LogView *>(QStringLiteral("Memo1"));
    auto *cardView = console.form.findChild<LogView *>(QStringLiteral("Memo2"));
    QVERIFY(protocolView && cardView);
    const int port = console.listen();
    DeviceLink second = console.device(port, "127.0.0.2");
    DeviceLink third = console.device(port, "127.0.0.3");
    const QString secondReport = QStringLiteral("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58");
    const QString thirdReport = QStringLiteral("02 10 30 32 41 31 39 39 39 39 39 39 39 39 39 39 58 58");
    second.send(loopback::wire(qPrintable(secondReport)).toStdString());
    const std::string secondAnswer = loopback::receive(second, 8);
    third.send(loopback::wire(qPrintable(thirdReport)).toStdString());
    const std::string thirdAnswer = loopback::receive(third, 8);
    QCOMPARE(secondAnswer.size(), std::size_t(8));
    QCOMPARE(thirdAnswer.size(), std::size_t(8));
    QTRY_COMPARE(console.cardLines.size(), 2);
    // Untouched, both views show every line as the log appended it.
    for (auto [view, appended] :
         {std::pair{protocolView, console.protocolLines}, std::pair{cardView, console.cardLines}}) {
        QVERIFY(!view->isFiltered());
        QVERIFY(!view->findBar()->isVisible());
        QVERIFY(!view->filterBand()->isVisible());
        QCOMPARE(view->rowTexts(), appended + QStringList{QString()});
    }

    // The filter is picked from the menu of the second device's frame.
    const std::vector<qsizetype> all = protocolView->shownLines();
    qsizetype frameLine = -1;
    for (qsizetype line : all) {
        if (protocolView->store().textAt(line) == QStringLiteral("     Re: ") + secondReport + u' ')
            frameLine = line;
    }
    QVERIFY(frameLine >= 0);
    QMenu menu;
    protocolView->addFilterActions(&menu, frameLine);
    QAction *device = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->text() == QStringLiteral("Show Only 127.0.0.2's Lines"))
            device = action;
    }
    QVERIFY(device && device->isEnabled());
    device->trigger();
    QVERIFY(waitForScans(*protocolView));
    QStringList answer;
    answer << QStringLiteral("Send-->: ") + QString::fromLatin1(QByteArray(secondAnswer.data(), 8).toHex(' ').toUpper())
                  + u' ';
    QCOMPARE(protocolView->rowTexts(),
             QStringList({QStringLiteral("Client Connected 127.0.0.2"),
                          QStringLiteral("     Re: ") + secondReport + u' ', answer.first(), QString()}));
    QVERIFY(protocolView->filterBand()->text().startsWith(QStringLiteral("Filtered: 127.0.0.2")));

    // The card log: lines carry no origin there, the address they name ties them.
    QMenu cardMenu;
    cardView->addFilterActions(&cardMenu, 1);
    QAction *thirdsLines = nullptr;
    for (QAction *action : cardMenu.actions()) {
        if (action->text() == QStringLiteral("Show Only 127.0.0.3's Lines"))
            thirdsLines = action;
    }
    QVERIFY(thirdsLines);
    thirdsLines->trigger();
    QVERIFY(waitForScans(*cardView));
    QCOMPARE(console.cardLines.size(), 2);
    QVERIFY(console.cardLines.at(1).contains(QStringLiteral("(127.0.0.3)")));
    QCOMPARE(cardView->rowTexts(), QStringList({console.cardLines.at(1), QString()}));
}

// Lines appended while a filter and a find are on are matched as they
// arrive: the shown lines and the count are the plain scan's after every batch.
void TestLogAnalysis::streamKeepsFilterAndCountRight()
{
    LogView view;
    view.resize(600, 300);
    view.show();
    std::vector<Appended> lines = fixedLines();
    fill(view, lines);
    const LineFilter filter = LineFilter::device(QStringLiteral("127.0.0.3"));
    view.setFilter(filter);
    view.openFind();
    view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"))->setText(QStringLiteral("0210"));
    for (int batch = 0; batch < 5; ++batch) {
        for (const Appended &line : fixedLines()) {
            lines.push_back(line);
            append(view.log(), line);
        }
        QTest::qWait(5);
        QVERIFY(waitForScans(view));
        std::vector<Appended> passed;
        std::vector<qsizetype> expectedLines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (passesByHand(filter, lines[i])) {
                passed.push_back(lines[i]);
                expectedLines.push_back(qsizetype(i));
            }
        }
        QCOMPARE(view.shownLines(), expectedLines);
        QCOMPARE(view.rowTexts().size(), qsizetype(passed.size()) + 1);
        QCOMPARE(view.findResults().count(), countByHand(QStringLiteral("0210"), passed));
    }
}

void TestLogAnalysis::filteredViewIsReadOnly()
{
    LogView view;
    view.resize(600, 300);
    view.show();
    fill(view, fixedLines());
    // An edit made before filtering: its undo waits until all is shown again.
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&view, QStringLiteral("before"));
    QVERIFY(view.canUndo());
    view.setFilter(LineFilter{LineFilter::Kind::Received, {}});
    QVERIFY(waitForScans(view));
    QVERIFY(view.filterBand()->text().contains(QStringLiteral("read-only")));
    QVERIFY(!view.canUndo());
    const QStringList rows = view.rowTexts();
    QTest::keyClicks(&view, QStringLiteral("typed"));
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view.rowTexts(), rows);
    QCOMPARE(view.store().size(), qsizetype(fixedLines().size()) + 1);
    QCOMPARE(view.store().textAt(view.store().size() - 1), QStringLiteral("before"));
    view.setFilter(std::nullopt);
    QVERIFY(view.canUndo());
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view.store().size(), qsizetype(fixedLines().size()));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&view, QStringLiteral("typed"));
    QCOMPARE(view.store().textAt(view.store().size() - 1), QStringLiteral("typed"));
}

// A match moved to in a filtered view holds it; Show All keeps the caret on
// that log line, the view still held.
void TestLogAnalysis::showAllKeepsTheHeldLine()
{
    LogView view;
    view.resize(600, 300);
    view.show();
    fill(view, fixedLines());
    view.setFilter(LineFilter{LineFilter::Kind::Received, {}});
    QVERIFY(waitForScans(view));
    view.openFind();
    view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"))->setText(QStringLiteral("FF"));
    QVERIFY(waitForScans(view));
    QCOMPARE(view.findResults().count(), qint64(1));
    QVERIFY(view.findNext());
    QCOMPARE(view.cursorPosition().line, qsizetype(1));  // the second line shown: line 5 of the log
    QVERIFY(!view.isFollowing());
    view.setFilter(std::nullopt);
    QCOMPARE(view.cursorPosition(), LogView::Position({5, 0}));
    QVERIFY(!view.isFollowing());
}

// Save Shown Lines writes the filter's lines as Save As writes lines; Save
// As still writes them all.
void TestLogAnalysis::saveShownLines()
{
    LogView view;
    view.resize(600, 300);
    fill(view, fixedLines());
    view.setFilter(LineFilter{LineFilter::Kind::Sent, {}});
    QVERIFY(waitForScans(view));
    QTemporaryDir dir;
    const auto save = [&](const QString &name, std::optional<std::vector<qsizetype>> lines) {
        const QString path = dir.filePath(name);
        LogSaver saver(view.log(), path, false);
        if (lines)
            saver.setLines(*lines);
        QSignalSpy finished(&saver, &LogSaver::finished);
        saver.start();
        if (!finished.wait(5000))
            return QByteArray();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QCOMPARE(save(QStringLiteral("shown.txt"), view.shownLines()),
             QByteArray("Send-->: 02 06 30 31 59 03 \nSend-->: 02 06 30 32 4E 03 \n"));
    const QByteArray whole = save(QStringLiteral("all.txt"), std::nullopt);
    QCOMPARE(whole.count('\n'), qsizetype(fixedLines().size()));
    QVERIFY(whole.startsWith("Listen start\nClient Connected 127.0.0.2\n     Re: 02 10 30 31 "));
}

// A log of 200,000 lines is searched and filtered in slices: a zero timer
// fires many times before either is done, progress rises, and the results
// are the plain scan's.
void TestLogAnalysis::longScanLetsTheLoopRun()
{
    LogView view;
    view.resize(600, 300);
    const std::vector<Appended> pattern = fixedLines();
    std::vector<Appended> lines;
    constexpr int copies = 20000;
    for (int i = 0; i < copies; ++i) {
        for (const Appended &line : pattern) {
            lines.push_back(line);
            append(view.log(), line);
        }
    }
    QTest::qWait(30);
    int ticks = 0;
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    QList<int> percents;
    connect(&view.findResults(), &FindResults::progress, [&](int percent) { percents << percent; });
    tick.start();
    view.openFind();
    view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"))->setText(QStringLiteral("02 10"));
    QVERIFY(view.findResults().scanning());
    QVERIFY(waitForScans(view));
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    QVERIFY(percents.size() >= 2);
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    QCOMPARE(percents.last(), 100);
    QCOMPARE(view.findResults().count(), countByHand(QStringLiteral("02 10"), pattern) * copies);

    ticks = 0;
    view.setFilter(LineFilter::device(QStringLiteral("127.0.0.2")));
    QVERIFY(view.filteredLines().scanning());
    QVERIFY(waitForScans(view));
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    qsizetype byHand = 0;
    for (const Appended &line : pattern)
        byHand += passesByHand(view.filteredLines().filter().value(), line) ? 1 : 0;
    QCOMPARE(qsizetype(view.shownLines().size()), byHand * copies);
    // The find restarted within the filter: the second device's matches only.
    std::vector<Appended> passed;
    for (const Appended &line : pattern) {
        if (passesByHand(*view.filteredLines().filter(), line))
            passed.push_back(line);
    }
    QCOMPARE(view.findResults().count(), countByHand(QStringLiteral("02 10"), passed) * copies);
}

void TestLogAnalysis::filtersCombine_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("bad");
    QTest::addColumn<QList<int>>("byHand");  // the lines of linesWithOrigins() shown
    const int all = int(LineFilter::Kind::All), received = int(LineFilter::Kind::Received),
              sent = int(LineFilter::Kind::Sent), events = int(LineFilter::Kind::Events);
    QTest::newRow("device 127.0.0.2: its lines by origin, and those naming it")
        << all << "127.0.0.2" << false << QList<int>{1, 2, 3, 4, 12, 13, 14, 15, 16};
    QTest::newRow("device 127.0.0.3: its disconnect line, not the error line naming it")
        << all << "127.0.0.3" << false << QList<int>{5, 9, 11};
    QTest::newRow("device and received") << received << "127.0.0.2" << false << QList<int>{2, 15};
    QTest::newRow("device and sent") << sent << "127.0.0.2" << false << QList<int>{3, 13, 16};
    QTest::newRow("device and events") << events << "127.0.0.2" << false << QList<int>{1, 4, 12, 14};
    QTest::newRow("bad frames") << all << "" << true << QList<int>{2, 3, 5, 9, 10, 13};
    QTest::newRow("bad received frames") << received << "" << true << QList<int>{2, 5, 10};
    QTest::newRow("bad frames of a device") << all << "127.0.0.2" << true << QList<int>{2, 3, 13};
    QTest::newRow("bad sent frames of a device") << sent << "127.0.0.2" << true << QList<int>{3, 13};
    QTest::newRow("events") << events << "" << false << QList<int>{0, 1, 4, 6, 8, 11, 12, 14};
}

void TestLogAnalysis::filtersCombine()
{
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(bool, bad);
    QFETCH(QList<int>, byHand);
    showsThePlainScansLines(LineFilter{LineFilter::Kind(kind), address, bad}, linesWithOrigins(), byHand);
}

// The menu's filter items add to the filter shown or take away from it,
// each checked while the filter has it; the band says what is shown.
void TestLogAnalysis::filterItemsCombine()
{
    LogView view;
    view.resize(900, 400);
    view.show();
    const std::vector<Appended> lines = linesWithOrigins();
    fill(view, lines);
    // Picks an item of the menu opened over a log line; the items checked.
    const auto pick = [&](qsizetype line, const QString &item) {
        QMenu menu;
        view.addFilterActions(&menu, line);
        QStringList checked;
        QAction *picked = nullptr;
        for (QAction *action : menu.actions()) {
            if (action->isChecked())
                checked << action->text();
            if (action->text() == item)
                picked = action;
        }
        if (picked)
            picked->trigger();
        return checked;
    };
    const auto shown = [&] {
        if (!waitForScans(view))
            return QList<int>{-1};
        QList<int> lines;
        for (qsizetype line : view.shownLines())
            lines << int(line);
        return lines;
    };
    QCOMPARE(pick(15, "Show Only 127.0.0.2's Lines"), QStringList());
    QCOMPARE(shown(), (QList<int>{1, 2, 3, 4, 12, 13, 14, 15, 16}));
    QCOMPARE(pick(0, "Show Only Received Frames"), QStringList{"Show Only 127.0.0.2's Lines"});
    QCOMPARE(shown(), (QList<int>{2, 15}));
    QVERIFY(view.filterBand()->text().startsWith("Filtered: 127.0.0.2, Received Frames (read-only)"));
    QCOMPARE(pick(0, "Show Only Bad Frames"),
             (QStringList{"Show Only 127.0.0.2's Lines", "Show Only Received Frames"}));
    QCOMPARE(shown(), QList<int>{2});
    QVERIFY(view.filterBand()->text().startsWith("Filtered: 127.0.0.2, Bad Received Frames (read-only)"));
    // The device item, over a line of no device, is the filter's device.
    QCOMPARE(pick(0, "Show Only 127.0.0.2's Lines"),
             (QStringList{"Show Only 127.0.0.2's Lines", "Show Only Received Frames", "Show Only Bad Frames"}));
    QCOMPARE(shown(), (QList<int>{2, 5, 10}));
    QVERIFY(view.filterBand()->text().startsWith("Filtered: Bad Received Frames (read-only)"));
    // Events and bad frames rule each other out.
    QCOMPARE(pick(0, "Show Only Events"), (QStringList{"Show Only Received Frames", "Show Only Bad Frames"}));
    QCOMPARE(shown(), (QList<int>{0, 1, 4, 6, 8, 11, 12, 14}));
    QCOMPARE(pick(11, "Show Only 127.0.0.3's Lines"), QStringList{"Show Only Events"});
    QCOMPARE(shown(), QList<int>{11});
    // Taking the last part away shows every line.
    QCOMPARE(pick(11, "Show Only Events"), (QStringList{"Show Only 127.0.0.3's Lines", "Show Only Events"}));
    QCOMPARE(pick(11, "Show Only 127.0.0.3's Lines"), QStringList{"Show Only 127.0.0.3's Lines"});
    QVERIFY(!view.isFiltered());
    QVERIFY(!view.filterBand()->isVisible());
    QCOMPARE(view.rowTexts().size(), qsizetype(lines.size()) + 1);
}

void TestLogAnalysis::findMatchesTheAsciiColumn_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<qint64>("byHand");     // worked out over linesWithOrigins()
    QTest::addColumn<QString>("selected");  // the first match, as F3 selects it
    QTest::newRow("HELLO: 48 45 4C 4C 4F") << "HELLO" << qint64(1) << "48 45 4C 4C 4F";
    QTest::newRow("without regard to case") << "ell" << qint64(1) << "45 4C 4C";
    // Twice as bytes, and once in the card line's text.
    QTest::newRow("a card number's digits") << "567890" << qint64(3) << "35 36 37 38 39 30";
    // Non-printing bytes show as '.': 02 10 before "01A1", twice.
    QTest::newRow("dots for what does not print") << "..01a1" << qint64(2) << "02 10 30 31 41 31";
    QTest::newRow("a hex query still finds bytes") << "4C4C" << qint64(1) << "4C 4C";
    QTest::newRow("a byte as text and as bytes, found once") << "4f" << qint64(1) << "4F";
    QTest::newRow("a text line's words are not its bytes") << "disconnected" << qint64(2) << "disconnected";
}

// What the ASCII column shows is found in frame lines, the match standing on
// the bytes in the dump; Find and its count agree with a plain scan.
void TestLogAnalysis::findMatchesTheAsciiColumn()
{
    QFETCH(QString, query);
    QFETCH(qint64, byHand);
    QFETCH(QString, selected);
    LogView view;
    findInView(view, linesWithOrigins(), query, byHand);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(view.findNext());
    QCOMPARE(view.selectedText(), selected);
}

// A held view's marker counts the lines it shows that came since: a
// filtered view only those its filter lets through. At none, there is no
// marker.
void TestLogAnalysis::markerCountsOnlyShownLines()
{
    LogView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < 5; ++i)
        fill(view, fixedLines());
    view.setFilter(LineFilter::device(QStringLiteral("127.0.0.3")));
    QVERIFY(waitForScans(view));
    view.setFollowing(false);
    QCOMPARE(view.newLinesWhileHeld(), qint64(0));
    QVERIFY(view.followMarkerRect().isEmpty());
    const QImage unmarked = view.viewport()->grab().toImage();
    fill(view,
         {textLine(QStringLiteral("Listen start")), frame(LogLineKind::Sent, "\x02", QStringLiteral("127.0.0.2"))});
    QCOMPARE(view.newLinesWhileHeld(), qint64(0));
    QVERIFY(view.followMarkerRect().isEmpty());
    QCOMPARE(view.viewport()->grab().toImage(), unmarked);
    fill(view, fixedLines());  // two lines of 127.0.0.3 among ten
    QCOMPARE(view.newLinesWhileHeld(), qint64(2));
    QVERIFY(!view.followMarkerRect().isEmpty());
    view.setFilter(std::nullopt);
    view.setFollowing(true);
    view.setFollowing(false);
    fill(view, fixedLines());
    QCOMPARE(view.newLinesWhileHeld(), qint64(fixedLines().size()));
}

// The operator types a note at the end a key at a time while lines arrive
// between the keys: the lines go in above the note, which stays one line,
// the last; Find counts it once among them, and Enter ends it, so lines
// come after it from then on. Undo takes the note back whole.
void TestLogAnalysis::noteTypedWhileLinesArriveStaysOneLine()
{
    LogView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    fill(view, {textLine(QStringLiteral("Listen start"))});
    view.openFind();
    view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"))->setText(QStringLiteral("e"));
    QVERIFY(waitForScans(view));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QStringList arrived;
    for (const QChar c : QStringLiteral("note")) {
        QTest::keyClicks(&view, QString(c));
        const QString line = QStringLiteral("line %1").arg(arrived.size());
        arrived << line;
        fill(view, {textLine(line)});
    }
    QVERIFY(waitForScans(view));
    QCOMPARE(view.toPlainText(), "Listen start\n" + arrived.join(u'\n') + "\nnote");
    QVERIFY(!view.endsWithLineBreak());
    QCOMPARE(view.cursorPosition(), LogView::Position({5, 4}));
    QVERIFY(view.store().at(5).typed);
    // "Listen start" and "line" four times hold an 'e' each, the note one.
    QCOMPARE(view.findResults().count(), qint64(6));
    QCOMPARE(view.findResults().lines().back(), qsizetype(5));
    QTest::keyClick(&view, Qt::Key_Return);
    fill(view, {textLine(QStringLiteral("after"))});
    QCOMPARE(view.toPlainText(), "Listen start\n" + arrived.join(u'\n') + "\nnote\nafter");
    QVERIFY(waitForScans(view));
    QCOMPARE(view.findResults().count(), qint64(7));
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view.toPlainText(), "Listen start\n" + arrived.join(u'\n') + "\nafter");
}

// An operator who never opens the find bar nor picks a filter sees the lines
// as appended, and one who does and undoes it sees them again, painted alike.
void TestLogAnalysis::untouchedViewIsTheDesignedOne()
{
    LogView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const std::vector<Appended> lines = fixedLines();
    fill(view, lines);
    QStringList byHand;
    for (const Appended &line : lines)
        byHand << shownByHand(line);
    byHand << QString();
    QCOMPARE(view.rowTexts(), byHand);
    QVERIFY(!view.findBar()->isVisible());
    QVERIFY(!view.filterBand()->isVisible());
    QVERIFY(!view.isFiltered());
    QVERIFY(!view.findResults().active());
    QVERIFY(view.isFollowing());
    view.clearFocus();
    const QImage untouched = view.viewport()->grab().toImage();

    view.setFilter(LineFilter{LineFilter::Kind::Events, {}});
    QVERIFY(waitForScans(view));
    view.setFilter(std::nullopt);
    view.openFind();
    view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"))->setText(QStringLiteral("client"));
    QVERIFY(waitForScans(view));
    view.closeFind();
    view.setFollowing(true);
    view.clearFocus();
    QCOMPARE(view.rowTexts(), byHand);
    QCOMPARE(view.viewport()->grab().toImage(), untouched);
}

QTEST_MAIN(TestLogAnalysis)
#include "test_log_analysis.moc"
