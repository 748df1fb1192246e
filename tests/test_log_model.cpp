// SPDX-License-Identifier: GPL-3.0-or-later
// The log view's pure parts on their own: the row index over a LogStore,
// the edit model over plain strings, and the follow state. Every expectation
// is worked out by hand from the lines written here.
#include <QtTest>

#include "log_edit_model.h"
#include "log_follow.h"
#include "log_row_index.h"
#include "log_store.h"

namespace {

using Pair = std::pair<qsizetype, int>;

// A text line of the given rows.
void appendLine(LogStore &store, int rows)
{
    LogLine line;
    line.text = QStringLiteral("x");
    store.append(line, rows);
}

// 600 lines of one row, but every hundredth (0, 100, ..., 500) of three: the
// rows above line L are L + 2 * (the hundreds below L), 612 rows in all.
constexpr int lineCount = 600;
int rowsOfLine(int line)
{
    return line % 100 == 0 ? 3 : 1;
}

// Plain strings, laid out in rows of `columns` characters broken anywhere,
// x counted in characters. As in the view, the caret on a row that is not
// its line's last stops before the row's last character.
class PlainDocument final : public LogDocument {
public:
    PlainDocument(QStringList lines, bool emptyLastLine, int columns)
        : m_lines(std::move(lines)), m_kept(m_lines.size()), m_columns(columns)
    {
        if (emptyLastLine)
            m_lines << QString();
    }
    qsizetype lineCount() const override { return m_lines.size(); }
    qsizetype keptLineCount() const override { return m_kept; }
    QString lineText(qsizetype line) const override { return m_lines.value(line); }
    qsizetype lineLength(qsizetype line) const override { return m_lines.value(line).size(); }
    qint64 rowCount() const override
    {
        qint64 rows = 0;
        for (qsizetype line = 0; line < lineCount(); ++line)
            rows += rowsOf(line);
        return rows;
    }
    qint64 rowOf(const LogPosition &position, qreal *x) const override
    {
        qint64 row = 0;
        for (qsizetype line = 0; line < position.line; ++line)
            row += rowsOf(line);
        const qsizetype within = std::min<qsizetype>(position.column / m_columns, rowsOf(position.line) - 1);
        if (x)
            *x = qreal(position.column - within * m_columns);
        return row + within;
    }
    LogPosition positionInRow(qint64 row, qreal x) const override
    {
        row = std::clamp<qint64>(row, 0, rowCount() - 1);
        qsizetype line = 0;
        while (row >= rowsOf(line))
            row -= rowsOf(line++);
        const qsizetype start = row * m_columns;
        const bool lastRow = row + 1 == rowsOf(line);
        const qsizetype lastColumn = lastRow ? lineLength(line) - start : m_columns - 1;
        return {line, start + std::clamp<qsizetype>(qsizetype(std::floor(x + 0.5)), 0, lastColumn)};
    }

private:
    qsizetype rowsOf(qsizetype line) const
    {
        return std::max<qsizetype>(1, (lineLength(line) + m_columns - 1) / m_columns);
    }

    QStringList m_lines;
    qsizetype m_kept;
    int m_columns;
};

}  // namespace

// Failures print positions as (line, column).
char *toString(const LogPosition &position)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(position.line).arg(position.column));
}

Q_DECLARE_METATYPE(LogPosition)
Q_DECLARE_METATYPE(LogMove)

class TestLogModel : public QObject {
    Q_OBJECT
private slots:
    void rowIndexAddsUpTheStoresRows_data();
    void rowIndexAddsUpTheStoresRows();
    void rowIndexAfterAnEdit();
    void moves_data();
    void moves();
    void edits_data();
    void edits();
    void selections();
    void followState_data();
    void followState();
};

void TestLogModel::rowIndexAddsUpTheStoresRows_data()
{
    QTest::addColumn<bool>("lineByLine");
    QTest::newRow("counted at once") << false;
    QTest::newRow("counted as lines are appended") << true;
}

void TestLogModel::rowIndexAddsUpTheStoresRows()
{
    QFETCH(bool, lineByLine);
    LogStore store;
    LogRowIndex index(store);
    for (int line = 0; line < lineCount; ++line) {
        appendLine(store, rowsOfLine(line));
        if (lineByLine)
            index.appended();
    }
    if (!lineByLine)
        index.rebuild();

    QCOMPARE(index.totalRows(), qint64(612));
    QCOMPARE(index.firstRowOf(0), qint64(0));
    QCOMPARE(index.firstRowOf(1), qint64(3));
    QCOMPARE(index.firstRowOf(255), qint64(261));  // the last line of the first chunk
    QCOMPARE(index.firstRowOf(256), qint64(262));  // the first of the second
    QCOMPARE(index.firstRowOf(300), qint64(306));
    QCOMPARE(index.firstRowOf(599), qint64(611));
    QCOMPARE(index.firstRowOf(600), qint64(612));  // past the last line: after every row

    QCOMPARE(index.lineOfRow(0), Pair(0, 0));
    QCOMPARE(index.lineOfRow(2), Pair(0, 2));
    QCOMPARE(index.lineOfRow(3), Pair(1, 0));
    QCOMPARE(index.lineOfRow(261), Pair(255, 0));
    QCOMPARE(index.lineOfRow(262), Pair(256, 0));
    QCOMPARE(index.lineOfRow(305), Pair(299, 0));
    QCOMPARE(index.lineOfRow(307), Pair(300, 1));
    QCOMPARE(index.lineOfRow(611), Pair(599, 0));
    QCOMPARE(index.lineOfRow(5000), Pair(599, 0));  // past the last row: the last line's last

    index.clear();
    QCOMPARE(index.totalRows(), qint64(0));
    QCOMPARE(index.firstRowOf(0), qint64(0));
}

// Lines 250 to 259 (one row each) become three lines of 5, 1 and 1 rows: 3
// rows fewer from line 253 on, 609 in all. Counting again from the edit's
// line gives what counting every line gives.
void TestLogModel::rowIndexAfterAnEdit()
{
    LogStore store;
    LogRowIndex index(store);
    for (int line = 0; line < lineCount; ++line)
        appendLine(store, rowsOfLine(line));
    index.rebuild();
    store.replace(250, 10, {"a", "b", "c"}, {5, 1, 1});
    index.rebuildFrom(250);

    QCOMPARE(store.size(), qsizetype(593));
    QCOMPARE(index.totalRows(), qint64(609));
    QCOMPARE(index.firstRowOf(250), qint64(256));
    QCOMPARE(index.firstRowOf(251), qint64(261));
    QCOMPARE(index.firstRowOf(253), qint64(263));
    QCOMPARE(index.firstRowOf(293), qint64(303));  // what was line 300, of three rows
    QCOMPARE(index.lineOfRow(260), Pair(250, 4));
    QCOMPARE(index.lineOfRow(261), Pair(251, 0));
    QCOMPARE(index.lineOfRow(304), Pair(293, 1));
    LogRowIndex counted(store);
    counted.rebuild();
    for (qsizetype line = 0; line <= store.size(); ++line)
        QCOMPARE(index.firstRowOf(line), counted.firstRowOf(line));
}

// "hello world" in rows of 4: "hell" "o wo" "rld" (rows 0 to 2), then "ab"
// (row 3), then the empty line after the final line break (row 4).
void TestLogModel::moves_data()
{
    QTest::addColumn<LogPosition>("anchor");
    QTest::addColumn<LogPosition>("cursor");
    QTest::addColumn<LogMove>("move");
    QTest::addColumn<bool>("select");
    QTest::addColumn<LogPosition>("expectedAnchor");
    QTest::addColumn<LogPosition>("expectedCursor");
    using P = LogPosition;
    using M = LogMove;
    QTest::newRow("Right at a line's end: the next line's start")
        << P{0, 11} << P{0, 11} << M::NextChar << false << P{1, 0} << P{1, 0};
    QTest::newRow("Right at the end: stays") << P{2, 0} << P{2, 0} << M::NextChar << false << P{2, 0} << P{2, 0};
    QTest::newRow("Left at a line's start: the line before's end")
        << P{1, 0} << P{1, 0} << M::PreviousChar << false << P{0, 11} << P{0, 11};
    QTest::newRow("Left at the start: stays") << P{0, 0} << P{0, 0} << M::PreviousChar << false << P{0, 0} << P{0, 0};
    QTest::newRow("Right leaves a selection at its end")
        << P{1, 1} << P{0, 2} << M::NextChar << false << P{1, 1} << P{1, 1};
    QTest::newRow("Left leaves a selection at its start")
        << P{0, 2} << P{1, 1} << M::PreviousChar << false << P{0, 2} << P{0, 2};
    QTest::newRow("Shift+Right extends the selection")
        << P{0, 2} << P{1, 1} << M::NextChar << true << P{0, 2} << P{1, 2};
    QTest::newRow("Down within a wrapped line keeps x")
        << P{0, 5} << P{0, 5} << M::NextLine << false << P{0, 9} << P{0, 9};
    QTest::newRow("Down to a shorter line") << P{0, 9} << P{0, 9} << M::NextLine << false << P{1, 1} << P{1, 1};
    QTest::newRow("Down onto the empty last line") << P{1, 2} << P{1, 2} << M::NextLine << false << P{2, 0} << P{2, 0};
    QTest::newRow("Down from the last row: the end")
        << P{2, 0} << P{2, 0} << M::NextLine << false << P{2, 0} << P{2, 0};
    QTest::newRow("Up from the first row: the start")
        << P{0, 2} << P{0, 2} << M::PreviousLine << false << P{0, 0} << P{0, 0};
    QTest::newRow("Shift+Up into a wrapped line's last row")
        << P{1, 2} << P{1, 2} << M::PreviousLine << true << P{1, 2} << P{0, 10};
    QTest::newRow("Page Down by three rows") << P{0, 1} << P{0, 1} << M::NextPage << false << P{1, 1} << P{1, 1};
    QTest::newRow("Page Up by three rows") << P{2, 0} << P{2, 0} << M::PreviousPage << false << P{0, 4} << P{0, 4};
    QTest::newRow("Home: the row's start") << P{0, 6} << P{0, 6} << M::StartOfLine << false << P{0, 4} << P{0, 4};
    QTest::newRow("End of a wrapped row: before its last character")
        << P{0, 5} << P{0, 5} << M::EndOfLine << false << P{0, 7} << P{0, 7};
    QTest::newRow("End of a line's last row: the line's end")
        << P{0, 9} << P{0, 9} << M::EndOfLine << false << P{0, 11} << P{0, 11};
    QTest::newRow("Ctrl+Home") << P{1, 1} << P{1, 1} << M::StartOfDocument << false << P{0, 0} << P{0, 0};
    QTest::newRow("Ctrl+Shift+End") << P{1, 1} << P{1, 1} << M::EndOfDocument << true << P{1, 1} << P{2, 0};
}

void TestLogModel::moves()
{
    QFETCH(LogPosition, anchor);
    QFETCH(LogPosition, cursor);
    QFETCH(LogMove, move);
    QFETCH(bool, select);
    QFETCH(LogPosition, expectedAnchor);
    QFETCH(LogPosition, expectedCursor);
    const PlainDocument document({"hello world", "ab"}, true, 4);
    LogEditModel model(document);
    model.moveTo(anchor, false);
    model.moveTo(cursor, true);
    model.moveTo(model.destination(move, select, 3), select);
    QCOMPARE(model.anchor(), expectedAnchor);
    QCOMPARE(model.cursor(), expectedCursor);
}

// Typing, Enter, Backspace and Delete in "hello world", "ab" and the empty
// line after them, or in "one", "note" where the operator typed at the end
// (no line break after it).
void TestLogModel::edits_data()
{
    QTest::addColumn<bool>("endsWithLineBreak");
    QTest::addColumn<LogPosition>("anchor");
    QTest::addColumn<LogPosition>("cursor");
    QTest::addColumn<QString>("key");  // text typed, or "<Backspace>" or "<Delete>"
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("replaced");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("endsAfter");
    QTest::addColumn<LogPosition>("caret");
    using P = LogPosition;
    QTest::newRow("two lines typed over a selection across lines")
        << true << P{0, 6} << P{1, 1} << "X\nY" << true << 0 << 2 << QStringList{"hello X", "Yb"} << true << P{1, 1};
    QTest::newRow("typing on the empty last line makes it a line")
        << true << P{2, 0} << P{2, 0} << "note" << true << 2 << 0 << QStringList{"note"} << false << P{2, 4};
    QTest::newRow("Enter on the empty last line: an empty line before it")
        << true << P{2, 0} << P{2, 0} << "\n"
        << true << 2 << 0 << QStringList{""} << true << P{3, 0};
    QTest::newRow("Enter in a line splits it") << true << P{0, 5} << P{0, 5} << "\n"
                                               << true << 0 << 1 << QStringList{"hello", " world"} << true << P{1, 0};
    QTest::newRow("Backspace at a line's start joins it to the one before")
        << true << P{1, 0} << P{1, 0} << "<Backspace>" << true << 0 << 2 << QStringList{"hello worldab"} << true
        << P{0, 11};
    QTest::newRow("Backspace at the start deletes nothing")
        << true << P{0, 0} << P{0, 0} << "<Backspace>" << false << 0 << 0 << QStringList{} << true << P{0, 0};
    QTest::newRow("Delete at the end deletes nothing")
        << true << P{2, 0} << P{2, 0} << "<Delete>" << false << 0 << 0 << QStringList{} << true << P{2, 0};
    QTest::newRow("Delete of everything leaves no line")
        << true << P{0, 0} << P{2, 0} << "<Delete>" << true << 0 << 2 << QStringList{} << true << P{0, 0};
    QTest::newRow("typing after the operator's own last line")
        << false << P{1, 4} << P{1, 4} << "!" << true << 1 << 1 << QStringList{"note!"} << false << P{1, 5};
    QTest::newRow("Enter after the operator's own last line ends the log with a line break")
        << false << P{1, 4} << P{1, 4} << "\n"
        << true << 1 << 1 << QStringList{"note"} << true << P{2, 0};
}

void TestLogModel::edits()
{
    QFETCH(bool, endsWithLineBreak);
    QFETCH(LogPosition, anchor);
    QFETCH(LogPosition, cursor);
    QFETCH(QString, key);
    QFETCH(bool, edited);
    const PlainDocument document(endsWithLineBreak ? QStringList{"hello world", "ab"} : QStringList{"one", "note"},
                                 endsWithLineBreak, 80);
    LogEditModel model(document);
    model.moveTo(anchor, false);
    model.moveTo(cursor, true);
    if (key.startsWith(u'<')) {
        QCOMPARE(model.selectForDeletion(key == "<Delete>"), edited);
        if (!edited)
            return;
        key.clear();
    }
    const LogEdit edit = model.typed(key);
    QTEST(int(edit.first), "first");
    QTEST(int(edit.replaced), "replaced");
    QTEST(edit.lines, "lines");
    QTEST(edit.endsWithLineBreak, "endsAfter");
    QTEST(edit.caret, "caret");
}

void TestLogModel::selections()
{
    const PlainDocument document({"001번(127.0.0.1) 카드번호:1234567890", "Listen start"}, true, 80);
    LogEditModel model(document);
    // A double click takes the word between spaces.
    model.selectWord({0, 20});
    QCOMPARE(model.anchor(), (LogPosition{0, 16}));
    QCOMPARE(model.cursor(), (LogPosition{0, 31}));
    QCOMPARE(model.selectedText(), QStringLiteral("카드번호:1234567890"));
    // Across lines, backwards: a line break between the parts.
    model.moveTo({1, 6}, false);
    model.moveTo({0, 27}, true);
    QCOMPARE(model.selectedText(), QStringLiteral("7890\nListen"));
    QCOMPARE(model.selection(), std::make_pair(LogPosition{0, 27}, LogPosition{1, 6}));
    // Select All reaches the empty last line, so it takes the last line break.
    model.selectAll();
    QCOMPARE(model.selectedText(), QStringLiteral("001번(127.0.0.1) 카드번호:1234567890\nListen start\n"));
    // A line appended after the end: a selection stays, a lone caret at the
    // old end moves on, a caret elsewhere stays.
    model.followAppend({2, 0});
    QCOMPARE(model.cursor(), (LogPosition{2, 0}));
    QCOMPARE(model.anchor(), (LogPosition{0, 0}));
    model.moveTo({1, 12}, false);
    model.followAppend({1, 12});
    QCOMPARE(model.cursor(), (LogPosition{2, 0}));
    QCOMPARE(model.anchor(), (LogPosition{2, 0}));
    model.moveTo({1, 3}, false);
    model.followAppend({2, 0});
    QCOMPARE(model.cursor(), (LogPosition{1, 3}));
}

// Steps: "append", "shown <count>" (a filtered view's lines that came at
// once), "hold", "follow", "toggle", or "act <scrolled><atEnd>
// <selecting>" with each a 0 or 1; then whether it follows and the lines
// counted since it began to hold.
void TestLogModel::followState_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("following");
    QTest::addColumn<int>("newLines");
    QTest::newRow("untouched, it follows and counts nothing") << QStringList{"append", "append"} << true << 0;
    QTest::newRow("held, it counts what comes")
        << QStringList{"append", "hold", "append", "append", "append"} << false << 3;
    QTest::newRow("a scroll off the end holds") << QStringList{"act 100", "append"} << false << 1;
    QTest::newRow("a scroll to the end follows and forgets the count")
        << QStringList{"hold", "append", "act 110", "append"} << true << 0;
    QTest::newRow("a selection holds even at the end") << QStringList{"act 011", "append", "append"} << false << 2;
    QTest::newRow("an act that neither scrolls nor selects changes nothing")
        << QStringList{"hold", "append", "act 010", "append"} << false << 2;
    QTest::newRow("toggled twice, it follows again with a clean count")
        << QStringList{"toggle", "append", "toggle", "append"} << true << 0;
    QTest::newRow("held twice, the count goes on") << QStringList{"hold", "append", "hold", "append"} << false << 2;
    QTest::newRow("lines shown together count each, none while following")
        << QStringList{"shown 4", "hold", "shown 3", "shown 0", "append"} << false << 4;
}

void TestLogModel::followState()
{
    QFETCH(QStringList, steps);
    LogFollow follow;
    for (const QString &step : std::as_const(steps)) {
        if (step == "append")
            follow.linesShown(1);
        else if (step.startsWith("shown "))
            follow.linesShown(step.mid(6).toInt());
        else if (step == "hold")
            follow.hold();
        else if (step == "follow")
            follow.follow();
        else if (step == "toggle")
            follow.toggle();
        else
            follow.operatorActed(step[4] == u'1', step[5] == u'1', step[6] == u'1');
    }
    QTEST(follow.following(), "following");
    QTEST(int(follow.newLines()), "newLines");
}

QTEST_GUILESS_MAIN(TestLogModel)
#include "test_log_model.moc"
