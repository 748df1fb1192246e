// SPDX-License-Identifier: GPL-3.0-or-later
// The comforts of a text field in the log views: undo and redo of the
// operator's edits (expected texts written by hand, lines from a device on
// loopback kept, CLEAR forgetting, the memory bound), word moves and word
// deletes and the triple click against a plain text field fed the same
// lines, the focus frame read back from the pixels, and the X11 primary
// selection (under a real X server; skipped where the platform has none).
#include <QtTest>

#include "Unit1.h"
#include "console_log.h"
#include "log_undo.h"
#include "log_view.h"
#include "support/console_fixture.h"
#include "support/context_menu.h"

#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// A log's text as the steps below write it: lines joined by '|', a final
// '|' when the log ends with a line break.
QString barred(const LogView &view)
{
    QString text = view.toPlainText() + (view.endsWithLineBreak() ? "\n" : "");
    return text.replace(u'\n', u'|');
}

// Keys written as "Ctrl+Home,Down,Shift+End", each pressed and released.
void pressKeys(QWidget *target, const QString &keys)
{
    for (const QString &key : keys.split(u',')) {
        const QKeyCombination combination = QKeySequence::fromString(key)[0];
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    }
}

// Each kept line as stored: kind, bytes in hex, time, connection, typed.
QStringList storedLines(const LogStore &store)
{
    QStringList lines;
    for (qsizetype line = 0; line < store.size(); ++line) {
        const LogLine stored = store.at(line);
        lines << QStringLiteral("%1 %2 %3 %4:%5 %6")
                     .arg(int(stored.kind))
                     .arg(QByteArray(stored.bytes.data(), qsizetype(stored.bytes.size())).toHex(' '))
                     .arg(stored.timeMs)
                     .arg(stored.origin.peerAddress)
                     .arg(stored.origin.position)
                     .arg(stored.typed);
    }
    return lines;
}

// Plain strings; every line one row.
class Lines final : public LogDocument {
public:
    Lines(QStringList lines, bool emptyLastLine) : m_lines(std::move(lines)), m_kept(m_lines.size())
    {
        if (emptyLastLine)
            m_lines << QString();
    }
    qsizetype lineCount() const override { return m_lines.size(); }
    qsizetype keptLineCount() const override { return m_kept; }
    QString lineText(qsizetype line) const override
    {
        ++textsRead;
        return m_lines.value(line);
    }
    qsizetype lineLength(qsizetype line) const override { return m_lines.value(line).size(); }
    qint64 rowCount() const override { return m_lines.size(); }
    qint64 rowOf(const LogPosition &position, qreal *x) const override
    {
        if (x)
            *x = qreal(position.column);
        return position.line;
    }
    LogPosition positionInRow(qint64 row, qreal x) const override
    {
        row = std::clamp<qint64>(row, 0, rowCount() - 1);
        return {row, std::clamp<qsizetype>(qsizetype(x), 0, lineLength(row))};
    }
    mutable qsizetype textsRead = 0;

private:
    QStringList m_lines;
    qsizetype m_kept;
};

// Right-clicks the view and returns its menu's items as "text:enabled";
// picks `item` in the menu's own loop when it is there.
QStringList useMenu(LogView &view, const QString &item)
{
    QStringList items;
    useContextMenu(view.viewport(), item, [&](QAction *action) {
        if (!action->isSeparator())
            items << QStringLiteral("%1:%2").arg(action->text()).arg(action->isEnabled());
    });
    return items;
}

}  // namespace

class TestLogEditComforts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void undoRedo_data();
    void undoRedo();
    void menuItemsUndoAndRedo();
    void undoKeepsLinesFromADevice();
    void clearForgetsTheEdits();
    void editsPastTheBoundAreNotUndoable();
    void oldestStepsGoFirst();
    void wordMovesAsAPlainTextField_data();
    void wordMovesAsAPlainTextField();
    void tripleClickSelectsTheLine_data();
    void tripleClickSelectsTheLine();
    void dragAfterTripleClickTakesWholeLines_data();
    void dragAfterTripleClickTakesWholeLines();
    void focusFrameOnlyWithTheFocus();
    void primarySelection();

private:
    std::unique_ptr<LogView> m_view;
};

void TestLogEditComforts::init()
{
    m_view = std::make_unique<LogView>();
    m_view->resize(420, 240);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestLogEditComforts::cleanup()
{
    m_view.reset();
}

// Steps: "append <line>", "keys <key sequence>", "type <text>", "expect
// <text as barred() writes it>", "selected <text, '|' for line breaks>",
// "undo <0 or 1>" and "redo <0 or 1>" for whether each is possible.
void TestLogEditComforts::undoRedo_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("typing undoes as one step, Ctrl+Y and Ctrl+Shift+Z redo")
        << QStringList{"append one",     "keys Ctrl+End",
                       "undo 0",         "type abc",
                       "expect one|abc", "undo 1",
                       "redo 0",         "keys Ctrl+Z",
                       "expect one|",    "redo 1",
                       "keys Ctrl+Y",    "expect one|abc",
                       "keys Ctrl+Z",    "keys Ctrl+Shift+Z",
                       "expect one|abc", "keys Ctrl+Shift+Z",
                       "expect one|abc", "redo 0"};
    QTest::newRow("Enter is a step of its own")
        << QStringList{"append one",       "keys Ctrl+End", "type ab",        "keys Return", "type cd",
                       "expect one|ab|cd", "keys Ctrl+Z",   "expect one|ab|", "keys Ctrl+Z", "expect one|ab",
                       "keys Ctrl+Z",      "expect one|",   "undo 0"};
    QTest::newRow("Backspace held down undoes as one step")
        << QStringList{"append hello world",
                       "keys Ctrl+Home",
                       "keys End",
                       "keys Backspace,Backspace,Backspace,Backspace,Backspace",
                       "expect hello |",
                       "keys Ctrl+Z",
                       "expect hello world|",
                       "undo 0"};
    QTest::newRow("Delete held down undoes as one step")
        << QStringList{"append hello world",
                       "keys Ctrl+Home",
                       "keys Delete,Delete,Delete,Delete,Delete,Delete",
                       "expect world|",
                       "keys Ctrl+Z",
                       "expect hello world|",
                       "undo 0"};
    QTest::newRow("a caret move between typing makes two steps")
        << QStringList{"append abc",    "keys Ctrl+Home", "type 1",       "keys Right",  "type 2",
                       "expect 1a2bc|", "keys Ctrl+Z",    "expect 1abc|", "keys Ctrl+Z", "expect abc|"};
    QTest::newRow("Select All and Delete comes back selected")
        << QStringList{"append one",  "append two",      "keys Ctrl+A",       "keys Delete", "expect ",
                       "keys Ctrl+Z", "expect one|two|", "selected one|two|", "keys Ctrl+Y", "expect "};
    QTest::newRow("typing over a selection, undone, selects it again")
        << QStringList{"append hello world",
                       "keys Ctrl+Home",
                       "keys Shift+Right,Shift+Right,Shift+Right,Shift+Right,Shift+Right",
                       "type bye",
                       "expect bye world|",
                       "keys Ctrl+Z",
                       "expect hello world|",
                       "selected hello"};
    QTest::newRow("a new edit drops what could be redone")
        << QStringList{"append x", "keys Ctrl+End", "type a",      "keys Ctrl+Z", "redo 1",
                       "type b",   "redo 0",        "keys Ctrl+Y", "expect x|b"};
    QTest::newRow("Ctrl+Backspace and Ctrl+Delete undo")
        << QStringList{"append Send-->: 02 06", "keys Ctrl+Home",       "keys End",         "keys Ctrl+Backspace",
                       "expect Send-->: 02 |",  "keys Ctrl+Home",       "keys Ctrl+Delete", "expect -->: 02 |",
                       "keys Ctrl+Z",           "expect Send-->: 02 |", "keys Ctrl+Z",      "expect Send-->: 02 06|"};
    QTest::newRow("lines that arrived above a note stay when it is undone and redone") << QStringList{
        "append one",      "keys Ctrl+End", "type note",           "append two", "expect one|two|note", "keys Ctrl+Z",
        "expect one|two|", "keys Ctrl+Y",   "expect one|two|note", "type s",     "expect one|two|notes"};
    QTest::newRow("a note typed a key at a time between lines undoes as one step")
        << QStringList{"append one",  "keys Ctrl+End",         "type n",      "append two",
                       "type o",      "append three",          "type te",     "expect one|two|three|note",
                       "keys Ctrl+Z", "expect one|two|three|", "keys Ctrl+Y", "expect one|two|three|note"};
    QTest::newRow("lines appended after a note ended with Enter stay when it is undone") << QStringList{
        "append one",           "keys Ctrl+End",      "type note",       "keys Return",        "append two",
        "expect one|note|two|", "keys Ctrl+Z,Ctrl+Z", "expect one|two|", "keys Ctrl+Y,Ctrl+Y", "expect one|note|two|"};
    QTest::newRow("a pasted note of two lines: what arrives goes above its last, and it cannot be undone as one")
        << QStringList{"append one", "keys Ctrl+End", "paste a\nb", "append two", "expect one|a|two|b", "undo 0"};
    QTest::newRow("an edit in the middle undone after appends") << QStringList{
        "append a",      "append b",      "keys Ctrl+Home",     "type X",         "keys Down,Home,Backspace",
        "append c",      "expect Xab|c|", "keys Ctrl+Z",        "expect Xa|b|c|", "keys Ctrl+Z",
        "expect a|b|c|", "undo 0",        "keys Ctrl+Y,Ctrl+Y", "expect Xab|c|"};
    QTest::newRow("paste is one step") << QStringList{"append ab",     "keys Ctrl+Home", "keys Right", "paste 1\n2",
                                                      "expect a1|2b|", "keys Ctrl+Z",    "expect ab|"};
}

void TestLogEditComforts::undoRedo()
{
    QFETCH(QStringList, steps);
    m_view->setFocus();
    for (const QString &step : std::as_const(steps)) {
        const QString verb = step.section(u' ', 0, 0), argument = step.section(u' ', 1);
        if (verb == "append")
            m_view->log().appendLine(argument);
        else if (verb == "keys")
            pressKeys(m_view.get(), argument);
        else if (verb == "type")
            QTest::keyClicks(m_view.get(), argument);
        else if (verb == "paste") {
            QGuiApplication::clipboard()->setText(argument);
            QTest::keySequence(m_view.get(), QKeySequence::Paste);
        } else if (verb == "expect")
            QCOMPARE(barred(*m_view), argument);
        else if (verb == "selected")
            QCOMPARE(m_view->selectedText().replace(u'\n', u'|'), argument);
        else if (verb == "undo")
            QCOMPARE(m_view->canUndo(), argument == "1");
        else if (verb == "redo")
            QCOMPARE(m_view->canRedo(), argument == "1");
        else
            QFAIL(qPrintable("no such step: " + step));
    }
}

void TestLogEditComforts::menuItemsUndoAndRedo()
{
    m_view->log().appendLine(QStringLiteral("one"));
    m_view->setFocus();
    QVERIFY(useMenu(*m_view, {}).mid(0, 2) == QStringList({"&Undo:0", "&Redo:0"}));
    pressKeys(m_view.get(), QStringLiteral("Ctrl+End"));
    QTest::keyClicks(m_view.get(), QStringLiteral("two"));
    QCOMPARE(useMenu(*m_view, QStringLiteral("&Undo")).mid(0, 2), QStringList({"&Undo:1", "&Redo:0"}));
    QCOMPARE(barred(*m_view), QStringLiteral("one|"));
    QCOMPARE(useMenu(*m_view, QStringLiteral("&Redo")).mid(0, 2), QStringList({"&Undo:0", "&Redo:1"}));
    QCOMPARE(barred(*m_view), QStringLiteral("one|two"));
}

// The protocol view with a real device: the console's lines (as the log
// announced them, whatever the view did since) go in above the note the
// operator is typing at the end, and undoing the notes leaves every one of
// them as it came.
void TestLogEditComforts::undoKeepsLinesFromADevice()
{
    ConsoleFixture console;
    auto *view = console.form.findChild<LogView *>(QStringLiteral("Memo1"));
    QVERIFY(view);
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    QTRY_VERIFY(!console.protocolLines.isEmpty());
    const QStringList before = console.protocolLines;
    view->setFocus();
    pressKeys(view, QStringLiteral("Ctrl+Home"));
    QTest::keyClicks(view, QStringLiteral("note: "));
    pressKeys(view, QStringLiteral("Ctrl+End"));
    QTest::keyClicks(view, QStringLiteral("last"));
    QCOMPARE(barred(*view), "note: " + before.join(u'|') + "|last");
    device.send(std::string(loopback::wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58").toStdString()));
    QCOMPARE(loopback::receive(device, 8).size(), std::size_t(8));
    QTRY_VERIFY(console.protocolLines.size() >= before.size() + 2);
    const QStringList arrived = console.protocolLines.mid(before.size());
    QCOMPARE(arrived.at(0), QStringLiteral("     Re: 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58 "));
    QCOMPARE(barred(*view), "note: " + before.join(u'|') + u'|' + arrived.join(u'|') + "|last");
    pressKeys(view, QStringLiteral("Ctrl+Z"));
    QCOMPARE(barred(*view), "note: " + before.join(u'|') + u'|' + arrived.join(u'|') + u'|');
    pressKeys(view, QStringLiteral("Ctrl+Z"));
    QCOMPARE(barred(*view), console.protocolLines.join(u'|') + u'|');
    QVERIFY(!view->canUndo());
    pressKeys(view, QStringLiteral("Ctrl+Y,Ctrl+Y"));
    QCOMPARE(barred(*view), "note: " + before.join(u'|') + u'|' + arrived.join(u'|') + "|last");

    // Everything typed over and undone: every line comes back as it was
    // stored, the device's frames as frames with their bytes, times and
    // connection, not as their text.
    const QStringList stored = storedLines(view->store());
    QCOMPARE(stored.filter(QStringLiteral("1 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58 ")).size(), 1);
    QVERIFY(stored.filter(QStringLiteral(" 127.0.0.2:0 0")).size() >= 2);
    pressKeys(view, QStringLiteral("Ctrl+A"));
    QTest::keyClicks(view, QStringLiteral("x"));
    QCOMPARE(barred(*view), QStringLiteral("x"));
    pressKeys(view, QStringLiteral("Ctrl+Z"));
    QCOMPARE(storedLines(view->store()), stored);
    QCOMPARE(barred(*view), "note: " + before.join(u'|') + u'|' + arrived.join(u'|') + "|last");
}

// CLEAR (the designed button) empties both logs: nothing is left to undo in
// either, and Ctrl+Z after it changes nothing.
void TestLogEditComforts::clearForgetsTheEdits()
{
    ConsoleFixture console;
    auto *protocol = console.form.findChild<LogView *>(QStringLiteral("Memo1"));
    auto *cards = console.form.findChild<LogView *>(QStringLiteral("Memo2"));
    QVERIFY(protocol && cards);
    for (LogView *view : {protocol, cards}) {
        view->log().appendLine(QStringLiteral("a line"));
        view->setFocus();
        QTest::keyClicks(view, QStringLiteral("typed"));
        QVERIFY(view->canUndo());
    }
    console.press("Button6");
    for (LogView *view : {protocol, cards}) {
        QVERIFY(!view->canUndo());
        QVERIFY(!view->canRedo());
        view->log().appendLine(QStringLiteral("after"));
        pressKeys(view, QStringLiteral("Ctrl+Z"));
        QCOMPARE(barred(*view), QStringLiteral("after|"));
    }
}

// A limit of 4 KB: an edit replacing 100 lines of 100 characters (10 KB)
// is made but not kept, and the steps before it go; reading the replaced
// lines stopped at the limit. In the view, with its 32 MB limit, a
// Select All and Delete of 40 MB of text leaves Undo unavailable.
void TestLogEditComforts::editsPastTheBoundAreNotUndoable()
{
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred << QString(100, QChar(u'a' + i % 26));
    const Lines document(hundred, true);
    LogUndoStack stack(4096);
    LogEdit small{3, 1, {QStringLiteral("x")}, true, {3, 1}};
    stack.record(document, small, {3, 0}, {3, 0}, LogUndoStack::Kind::Other);
    QVERIFY(stack.canUndo());
    document.textsRead = 0;
    LogEdit all{0, 100, {}, false, {0, 0}};
    stack.record(document, all, {0, 0}, {100, 0}, LogUndoStack::Kind::Other);
    QVERIFY(!stack.canUndo());
    QCOMPARE(stack.bytes(), std::size_t(0));
    // Each line counts at least its 100 bytes: 41 lines pass 4 KB.
    QVERIFY2(document.textsRead <= 41, qPrintable(QString::number(document.textsRead)));

    const QString line(200, u'z');
    for (int i = 0; i < 200'000; ++i)
        m_view->log().appendLine(line);
    m_view->setFocus();
    QTest::keyClicks(m_view.get(), QStringLiteral("q"));
    QVERIFY(m_view->canUndo());
    pressKeys(m_view.get(), QStringLiteral("Ctrl+A,Delete"));
    QCOMPARE(barred(*m_view), QString());
    QVERIFY(!m_view->canUndo());
    pressKeys(m_view.get(), QStringLiteral("Ctrl+Z"));
    QCOMPARE(barred(*m_view), QString());
}

// Steps of about 1 KB each under a 4 KB limit: the newest are kept and undo
// in order, newest first, each giving back the line it replaced; the oldest
// went.
void TestLogEditComforts::oldestStepsGoFirst()
{
    const Lines document(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")},
        true);
    LogUndoStack stack(4096);
    const QString kilobyte(400, u'k');
    for (qsizetype line = 0; line < 5; ++line)
        stack.record(document, LogEdit{line, 1, {kilobyte}, true, {line, 0}}, {line, 0}, {line, 0},
                     LogUndoStack::Kind::Other);
    QVERIFY(stack.bytes() <= 4096);
    QList<qsizetype> undone;
    while (const auto step = stack.undo(document)) {
        QCOMPARE(step->edit.replaced, qsizetype(1));
        QCOMPARE(step->restored.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(step->restored.front().bytes),
                 QString(QChar(char16_t(u'a' + step->edit.first))));
        undone << step->edit.first;
    }
    // Five steps of over 800 bytes do not fit in 4 KB, three of under 1,300 do.
    QVERIFY2(undone == QList<qsizetype>({4, 3, 2}) || undone == QList<qsizetype>({4, 3, 2, 1}),
             qPrintable(QString::number(undone.size())));
}

// Lines fed to both the view and a QPlainTextEdit; the same keys pressed in
// both from the start; after each key the caret, the selection and the text
// must agree.
void TestLogEditComforts::wordMovesAsAPlainTextField_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("keys");
    const QStringList frames{"Send-->: 02 06 30 31 46 31 37 30 ", "     Re: 02 05 30 37 52 35 30 ", "Listen start"};
    const QString right = QStringLiteral("Ctrl+Right,").repeated(24).chopped(1);
    QTest::newRow("Ctrl+Right through frames and over line ends") << frames << right;
    QTest::newRow("Ctrl+Left back from the end")
        << frames << "Ctrl+End," + QStringLiteral("Ctrl+Left,").repeated(24).chopped(1);
    const QStringList punctuation{"001번(127.0.0.1) 카드번호:1234567890", "a, b;; c...d  e",
                                  "Client에러발생 0-127.0.0.1"};
    QTest::newRow("punctuation runs and Korean, forward") << punctuation << right;
    QTest::newRow("punctuation runs and Korean, back")
        << punctuation << "Ctrl+End," + QStringLiteral("Ctrl+Left,").repeated(24).chopped(1);
    QTest::newRow("tabs and runs of spaces")
        << QStringList{"a\tb   c", "   leading", "trailing   "}
        << right + ",Ctrl+End," + QStringLiteral("Ctrl+Left,").repeated(12).chopped(1);
    QTest::newRow("Shift selects by words, either way")
        << frames
        << "Ctrl+Shift+Right,Ctrl+Shift+Right,Ctrl+Shift+Right,Ctrl+Shift+Left,Ctrl+End,Ctrl+Shift+Left,"
           "Ctrl+Shift+Left,Ctrl+Shift+Left,Ctrl+Shift+Right";
    QTest::newRow("a word move from a selection")
        << frames << "Right,Right,Shift+Right,Shift+Right,Ctrl+Right,Shift+Left,Shift+Left,Shift+Left,Ctrl+Left";
    QTest::newRow("Ctrl+Backspace and Ctrl+Delete")
        << frames
        << "End,Ctrl+Backspace,Ctrl+Backspace,Ctrl+Home,Ctrl+Delete,Ctrl+Delete,Down,Home,Ctrl+Backspace,"
           "End,Ctrl+Delete,Ctrl+End,Ctrl+Backspace,Ctrl+Backspace";
    QTest::newRow("Ctrl+Delete and Ctrl+Backspace over a selection delete it")
        << punctuation << "Shift+Right,Shift+Right,Shift+Right,Ctrl+Delete,Down,Shift+Left,Shift+Left,Ctrl+Backspace";
}

void TestLogEditComforts::wordMovesAsAPlainTextField()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, keys);
    QPlainTextEdit reference;
    reference.setFont(m_view->font());
    reference.resize(m_view->size());
    reference.setPlainText(lines.join(u'\n') + u'\n');
    reference.show();
    for (const QString &line : std::as_const(lines))
        m_view->log().appendLine(line);
    const QStringList pressed = keys.split(u',');
    for (QWidget *target : {static_cast<QWidget *>(m_view.get()), static_cast<QWidget *>(&reference)})
        pressKeys(target, QStringLiteral("Ctrl+Home"));
    for (const QString &key : pressed) {
        for (QWidget *target : {static_cast<QWidget *>(m_view.get()), static_cast<QWidget *>(&reference)})
            pressKeys(target, key);
        const QTextCursor caret = reference.textCursor();
        const QString after = "after " + key;
        QVERIFY2(m_view->cursorPosition() == LogView::Position({caret.blockNumber(), caret.positionInBlock()}),
                 qPrintable(after
                            + QStringLiteral(": (%1, %2) against (%3, %4)")
                                  .arg(m_view->cursorPosition().line)
                                  .arg(m_view->cursorPosition().column)
                                  .arg(caret.blockNumber())
                                  .arg(caret.positionInBlock())));
        QCOMPARE(m_view->selectedText(), caret.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
        QCOMPARE(m_view->toPlainText() + (m_view->endsWithLineBreak() ? "\n" : ""), reference.toPlainText());
    }
}

// A double click and a third click at the same place, in the view and in a
// QPlainTextEdit fed the same lines: the same selection, the line and its
// break. The double click alone still takes the word between spaces, as
// the view always did.
void TestLogEditComforts::tripleClickSelectsTheLine_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("word");
    QTest::newRow("the first line") << 0 << "Listen";
    QTest::newRow("a line in the middle") << 1 << "Client";
    QTest::newRow("the last kept line") << 2 << "Re:";
    QTest::newRow("the empty line after it") << 3 << "";
}

void TestLogEditComforts::tripleClickSelectsTheLine()
{
    QFETCH(int, line);
    QFETCH(QString, word);
    const QStringList lines{"Listen start", "Client Connected 127.0.0.2", "     Re: 02 05 30 37 52 35 30 "};
    QPlainTextEdit reference;
    reference.setFont(m_view->font());
    reference.resize(m_view->size());
    reference.setPlainText(lines.join(u'\n') + u'\n');
    reference.show();
    for (const QString &text : lines)
        m_view->log().appendLine(text);
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    const int rowHeight = QFontMetrics(m_view->font()).height();
    const QPoint at(int(4 + 5.5 * QFontMetricsF(m_view->font()).horizontalAdvance(u'0')),
                    4 + line * rowHeight + rowHeight / 2);
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(reference.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(m_view->selectedText(), word);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(reference.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(m_view->selectedText(), reference.textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    const QStringList expected{"Listen start\n", "Client Connected 127.0.0.2\n", "     Re: 02 05 30 37 52 35 30 \n",
                               ""};
    QCOMPARE(m_view->selectedText(), expected.at(line));
    // Clicked again later: one click, a caret and no selection.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(m_view->selectedText(), QString());
}

// A triple click held down and dragged to another line selects every line
// from the one clicked to the one under the mouse, breaks included, either
// way; as a QPlainTextEdit fed the same lines does.
void TestLogEditComforts::dragAfterTripleClickTakesWholeLines_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("down") << 1 << 2 << "Client Connected 127.0.0.2\n     Re: 02 05 30 37 52 35 30 \n";
    QTest::newRow("up") << 1 << 0 << "Listen start\nClient Connected 127.0.0.2\n";
    QTest::newRow("down to the empty last line")
        << 0 << 3 << "Listen start\nClient Connected 127.0.0.2\n     Re: 02 05 30 37 52 35 30 \n";
}

void TestLogEditComforts::dragAfterTripleClickTakesWholeLines()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, expected);
    const QStringList lines{"Listen start", "Client Connected 127.0.0.2", "     Re: 02 05 30 37 52 35 30 "};
    QPlainTextEdit reference;
    reference.setFont(m_view->font());
    reference.resize(m_view->size());
    reference.setPlainText(lines.join(u'\n') + u'\n');
    reference.show();
    for (const QString &text : lines)
        m_view->log().appendLine(text);
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    const int rowHeight = QFontMetrics(m_view->font()).height();
    const int x = int(4 + 5.5 * QFontMetricsF(m_view->font()).horizontalAdvance(u'0'));
    const QPoint start(x, 4 + from * rowHeight + rowHeight / 2), end(x, 4 + to * rowHeight + rowHeight / 2);
    for (QWidget *target : {m_view->viewport(), reference.viewport()}) {
        QTest::mouseDClick(target, Qt::LeftButton, {}, start);
        QTest::mousePress(target, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, end, target->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QTest::mouseRelease(target, Qt::LeftButton, {}, end);
    }
    QCOMPARE(m_view->selectedText(), expected);
    QCOMPARE(m_view->selectedText(), reference.textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
}

// Without the focus the viewport's edge is the base colour, as it always
// was; with it a 1-pixel frame of the highlight colour, and inside it only
// the caret (at the start, x = 4) differs; the focus gone, every pixel is
// as before.
void TestLogEditComforts::focusFrameOnlyWithTheFocus()
{
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    m_view->log().appendLine(QStringLiteral("Listen start"));
    m_view->log().appendLine(QStringLiteral("     Re: 02 05 30 37 52 35 30 "));
    other.activateWindow();
    other.setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(other.hasFocus());
    QVERIFY(!m_view->hasFocus());
    QTRY_VERIFY(m_view->log().store().size() == 2);
    QCoreApplication::processEvents();
    const QImage unfocused = m_view->viewport()->grab().toImage();
    const QRgb base = m_view->palette().color(QPalette::Base).rgb();
    const QRgb highlight = m_view->palette().color(QPalette::Highlight).rgb();
    const int w = unfocused.width(), h = unfocused.height();
    const auto onEdge = [&](int x, int y) { return x == 0 || y == 0 || x == w - 1 || y == h - 1; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (onEdge(x, y))
                QCOMPARE(unfocused.pixel(x, y), base);

    m_view->activateWindow();
    m_view->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_view->hasFocus());
    const QImage focused = m_view->viewport()->grab().toImage();
    QCOMPARE(focused.size(), unfocused.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (onEdge(x, y))
                QCOMPARE(focused.pixel(x, y), highlight);
            else if (x != 4)
                QCOMPARE(focused.pixel(x, y), unfocused.pixel(x, y));
        }
    }

    other.activateWindow();
    other.setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!m_view->hasFocus());
    QCOMPARE(m_view->viewport()->grab().toImage(), unfocused);
}

// Under X11: a selection made with the mouse or the keys becomes the primary
// selection, and a middle click pastes it where it is pressed, as in a text
// field. The offscreen platform has no primary selection; CTest runs this
// case again under Xvfb.
void TestLogEditComforts::primarySelection()
{
    if (!QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no primary selection (CTest runs this case under Xvfb too)");
    QClipboard *clipboard = QGuiApplication::clipboard();
    m_view->log().appendLine(QStringLiteral("Listen start"));
    m_view->log().appendLine(QStringLiteral("Client Connected 127.0.0.2"));
    m_view->activateWindow();
    m_view->setFocus();
    const int rowHeight = QFontMetrics(m_view->font()).height();
    clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("before"));
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(20, 4 + rowHeight / 2));
    QCOMPARE(m_view->selectedText(), QStringLiteral("Listen"));
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("Listen"));
    pressKeys(m_view.get(), QStringLiteral("Ctrl+Home,Down,Shift+End"));
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("Client Connected 127.0.0.2"));
    // Column 0 of the empty last line: the pasted text goes there, the
    // caret after it, nothing selected.
    QTest::mouseClick(m_view->viewport(), Qt::MiddleButton, {}, QPoint(2, 4 + 2 * rowHeight + rowHeight / 2));
    QCOMPARE(barred(*m_view), QStringLiteral("Listen start|Client Connected 127.0.0.2|Client Connected 127.0.0.2"));
    QCOMPARE(m_view->selectedText(), QString());
    QCOMPARE(m_view->cursorPosition(), LogView::Position({2, 26}));
    pressKeys(m_view.get(), QStringLiteral("Ctrl+Z"));
    QCOMPARE(barred(*m_view), QStringLiteral("Listen start|Client Connected 127.0.0.2|"));
}

QTEST_MAIN(TestLogEditComforts)
#include "test_log_edit_comforts.moc"
