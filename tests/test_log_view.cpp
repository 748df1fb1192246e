// SPDX-License-Identifier: GPL-3.0-or-later
// The console's log view against a plain text field as the reference: for
// each sequence of appended lines, typing, deleting, pasting and moving, both
// must hold the same text, break it into the same rows, and leave the caret
// in the same place. Also lines taller than 16 bits of rows, a long paste,
// what the view keeps in memory and gives back, and the store's edits.
#include <QtTest>

#include "Unit1.h"
#include "console_log.h"
#include "log_view.h"
#include "support/console_fixture.h"
#include "support/wire.h"

#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <malloc.h>
#include <unistd.h>

namespace {

// The console appends a line to both: "R:<hex>" and "S:<hex>" are frames
// received and sent, anything else is text.
LogLine consoleLine(const QString &written, QByteArray &bytes)
{
    LogLine line;
    line.timeMs = 1;
    if (written.startsWith("R:") || written.startsWith("S:")) {
        line.kind = written.startsWith("R:") ? LogLineKind::Received : LogLineKind::Sent;
        bytes = loopback::wire(qPrintable(written.mid(2)));
        line.bytes = std::string_view(bytes.constData(), std::size_t(bytes.size()));
        line.origin = {QStringLiteral("127.0.0.2"), 0};
    } else {
        line.text = written;
    }
    return line;
}

// A line appended the console's way: the text and a line break at the end.
// When the operator is typing a line of their own at the end (their text,
// with no line break after it yet), the console's line goes in above it: a
// note typed there stays one line, the last, however many lines arrive.
// Otherwise, when the text does not end with a line break (the operator
// deleted the last one), the line still goes on a line of its own after
// the text (a line break first). The operator's selection stays on the
// characters selected (a plain text field would stretch a selection that
// reaches the end over the new text); a lone caret at the end moves on with
// the text, as a plain text field moves it. The view scrolls to it.
// `consoleLines` holds a cursor at the start of each line the console
// appended, which the document moves along with the edits: a line that
// starts where one of them stands is the console's, even once the operator
// joined a line of their own onto it.
void appendToReference(QPlainTextEdit &reference, const QString &text, std::vector<QTextCursor> &consoleLines)
{
    QTextDocument *document = reference.document();
    const QString all = reference.toPlainText();
    const int lastStart = document->lastBlock().position();
    const bool lastIsConsoles = std::ranges::any_of(
        consoleLines, [&](const QTextCursor &line) { return line.position() == lastStart; });
    QTextCursor at(document);
    if (!all.isEmpty() && !all.endsWith(u'\n') && !lastIsConsoles) {
        // The document moves the caret and the selection on over what goes
        // in before them.
        at.setPosition(lastStart);
        at.insertText(text + u'\n');
        at.setPosition(lastStart);
    } else {
        const int anchor = reference.textCursor().anchor(), position = reference.textCursor().position();
        at.movePosition(QTextCursor::End);
        if (!all.isEmpty() && !all.endsWith(u'\n'))
            at.insertText(QStringLiteral("\n"));
        const int start = at.position();
        // A cursor left at the very end marks no line any more: its line was
        // deleted.
        std::erase_if(consoleLines, [&](const QTextCursor &line) { return line.position() == start; });
        at.insertText(text + u'\n');
        at.setPosition(start);
        if (anchor != position) {
            QTextCursor selection(document);
            selection.setPosition(anchor);
            selection.setPosition(position, QTextCursor::KeepAnchor);
            reference.setTextCursor(selection);
        }
    }
    consoleLines.push_back(at);
    reference.verticalScrollBar()->setValue(reference.verticalScrollBar()->maximum());
}

// Resident memory of this process, as the system counts it.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const qint64 pages = statm.readAll().split(' ').value(1).toLongLong();
    return double(pages) * double(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

std::size_t receivedBytes(const LogStore &store)
{
    std::size_t bytes = 0;
    for (qsizetype line = 0; line < store.size(); ++line) {
        const LogStore::Line stored = store.at(line);
        bytes += stored.kind == LogLineKind::Received ? stored.bytes.size() : 0;
    }
    return bytes;
}

QStringList referenceRows(QPlainTextEdit &reference)
{
    QStringList rows;
    for (QTextBlock block = reference.document()->firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            rows << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
    }
    return rows;
}

}  // namespace

class TestLogView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void matchesPlainTextField_data();
    void matchesPlainTextField();
    void keepsToTheEndAndRepaintsOncePerTurn();
    void lineTallerThan65535RowsIsReachable_data();
    void lineTallerThan65535RowsIsReachable();
    void memoryPerLine();
    void clearFreesMemory();
    void clearGivesMemoryBackToTheSystem();
    void replaceKeepsAnUnchangedLastLine_data();
    void replaceKeepsAnUnchangedLastLine();
    void frameRowsAsTheRenderedTextWraps();

private:
    std::unique_ptr<TForm1> m_form;
    LogView *m_view = nullptr;
};

void TestLogView::initTestCase()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_view = m_form->findChild<LogView *>(QStringLiteral("Memo1"));
    QVERIFY(m_view);
}

void TestLogView::matchesPlainTextField_data()
{
    QTest::addColumn<QStringList>("steps");
    const QString hundredBytes = QStringLiteral("02 ").repeated(100).trimmed();
    QTest::newRow("frames wrap at word boundaries")
        << QStringList{"append R:" + hundredBytes, "append S:02 06 30 31 46 31 37 30"};
    QTest::newRow("an empty read") << QStringList{"append R:", "append Listen start"};
    QTest::newRow("card line with Korean")
        << QStringList{"append 001번(127.0.0.1) 카드번호:1234567890", "append Client에러발생 0-127.0.0.1"};
    QTest::newRow("a word longer than a row breaks anywhere") << QStringList{"append " + QString(200, u'x')};
    QTest::newRow("spaces hang past the edge") << QStringList{"append " + QString(68, u'a') + "     b"};
    QTest::newRow("typing at the end of a console line")
        << QStringList{"append Listen start", "key Ctrl+End", "key Left", "type  more"};
    QTest::newRow("Ctrl+End is the empty line after the last; typing there is a line of its own")
        << QStringList{"append R:02 05 30 37 52 35 30", "key Ctrl+End", "type typed one"};
    QTest::newRow("typing while the console appends: the note stays one line, the last")
        << QStringList{"append Listen start",           "key Ctrl+End", "type ab",
                       "append R:02 05 30 37 52 35 30", "type c",       "append Client Connected 127.0.0.2"};
    QTest::newRow("a note ended with Enter: appends go after it") << QStringList{
        "append Listen start", "key Ctrl+End", "type ab", "append one", "key Return", "append two", "type c"};
    QTest::newRow("the caret moved off the note: appends still go above it")
        << QStringList{"append Listen start", "key Ctrl+End", "type note", "key Ctrl+Home", "append one", "type >",
                       "key Ctrl+End",        "type !",       "append two"};
    QTest::newRow("a selection from a console line into the note grows over what goes in between")
        << QStringList{"append one", "key Ctrl+End", "type note", "key Shift+Up", "append two", "key Ctrl+C"};
    QTest::newRow("Select All and Copy take the last line break")
        << QStringList{"append Listen start", "append R:02 05 30 37 52 35 30", "key Ctrl+A", "key Ctrl+C"};
    QTest::newRow("a selection stays while lines arrive") << QStringList{
        "append one", "append two", "key Ctrl+A", "append three", "append R:" + hundredBytes, "key Ctrl+C"};
    QTest::newRow("a selection ending at a typed line's end stays too") << QStringList{
        "append one", "key Ctrl+End", "type note", "key Shift+Left", "key Shift+Left", "append two", "key Ctrl+C"};
    QTest::newRow("a drag stays on the rows under the mouse while lines arrive")
        << QStringList{"append Listen start",
                       "append Client Connected 127.0.0.2",
                       "press 33,9",
                       "append R:" + hundredBytes,
                       "append R:" + hundredBytes,
                       "append R:" + hundredBytes,
                       "move 51,21",
                       "release 51,21",
                       "key Ctrl+C"};
    QTest::newRow("Backspace at the empty last line, then an append")
        << QStringList{"append one", "key Ctrl+End", "key Backspace", "append two", "type x"};
    QTest::newRow("Enter splits a line; appends still go to the end") << QStringList{
        "append A line", "append B line", "key Ctrl+Home", "key End", "key Return", "type typed", "append C line"};
    QTest::newRow("Backspace joins lines")
        << QStringList{"append one", "append two", "key Ctrl+End", "key Home", "key Backspace"};
    QTest::newRow("Delete at a line's end joins the next")
        << QStringList{"append one", "append two", "key Ctrl+Home", "key End", "key Delete"};
    QTest::newRow("select all, delete, append")
        << QStringList{"append x", "append y", "key Ctrl+A", "key Delete", "append z"};
    QTest::newRow("paste several lines in the middle")
        << QStringList{"append ab", "key Ctrl+Home", "key Right", "paste 1\n2\n3"};
    QTest::newRow("a selection across lines typed over") << QStringList{
        "append hello", "append world", "key Ctrl+Home", "key Right", "key Right", "key Shift+Down", "type Z"};
    QTest::newRow("Down moves by rows of a wrapped line")
        << QStringList{"append R:" + hundredBytes, "key Ctrl+Home", "key Right", "key Down", "key Down", "type #"};
    QTest::newRow("Up from the end into a wrapped line")
        << QStringList{"append R:" + hundredBytes, "append tail", "key Ctrl+End", "key Up", "key Up", "type #"};
    QTest::newRow("Home and End on a wrapped row") << QStringList{
        "append R:" + hundredBytes, "key Ctrl+Home", "key Down", "key End", "type <", "key Home", "type >"};
    QTest::newRow("typing into an empty log, then a console line")
        << QStringList{"type note", "append Listen start", "type !"};
    QTest::newRow("Enter in an empty log") << QStringList{"key Return", "append Listen start"};
    QTest::newRow("Page Down and Shift+Page Up") << QStringList{"append R:" + hundredBytes,
                                                                "append R:" + hundredBytes,
                                                                "append R:" + hundredBytes,
                                                                "key Ctrl+Home",
                                                                "key PgDown",
                                                                "key Shift+PgUp",
                                                                "type *"};
    QTest::newRow("a typed line wraps like a console line")
        << QStringList{"type " + QStringLiteral("word ").repeated(30)};
    QTest::newRow("a mouse drag selects, typing replaces it")
        << QStringList{"append Listen start", "append Client Connected 127.0.0.2", "drag 33,9 51,21", "type #"};
    QTest::newRow("a click places the caret, Shift+click extends")
        << QStringList{"append R:" + hundredBytes, "click 100,22", "shiftclick 40,34", "key Ctrl+C", "type @"};
    QTest::newRow("Shift+Backspace deletes as Backspace does")
        << QStringList{"append one", "key Ctrl+End", "type abc", "key Shift+Backspace", "key Backspace"};
    QTest::newRow("Left and Right leave a selection at its start and end")
        << QStringList{"append hello world", "key Ctrl+Home", "key Right", "key Shift+Right",
                       "key Shift+Right",    "key Right",     "type >",    "key Shift+Left",
                       "key Shift+Left",     "key Left",      "type <"};
    QTest::newRow("Ctrl+X cuts the selection")
        << QStringList{"append hello", "append world", "key Ctrl+Home", "key Shift+Down", "key Ctrl+X", "type >"};
    QTest::newRow("Shift+End selects to a wrapped row's end") << QStringList{
        "append R:" + hundredBytes, "key Ctrl+Home", "key Down", "key Right", "key Shift+End", "key Ctrl+C"};
    QTest::newRow("Ctrl+Shift+Home selects to the start")
        << QStringList{"append one", "append two", "key Ctrl+End", "key Ctrl+Shift+Home", "key Ctrl+C"};
    QTest::newRow("the keypad's Enter breaks the line; keys the log has no use for do nothing")
        << QStringList{"append one", "key Ctrl+Home", "key Right", "key Enter", "key Escape", "key Ctrl+B", "type x"};
}

// Each step goes to the log view and to the reference alike. Lines the
// console appends while the operator holds the mouse button reach the
// reference when the button is released: a drag selects what was under the
// mouse when it moved, not rows scrolled in under it meanwhile.
void TestLogView::matchesPlainTextField()
{
    QFETCH(QStringList, steps);
    m_view->log().clear();
    QPlainTextEdit reference;
    reference.setFont(m_view->font());
    reference.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reference.resize(m_view->size());
    reference.show();

    std::vector<QByteArray> frames;
    std::vector<QTextCursor> consoleLines;
    QStringList heldForReference;
    bool buttonDown = false;
    QStringList copied[2];
    for (const QString &step : std::as_const(steps)) {
        const QString verb = step.section(u' ', 0, 0), argument = step.section(u' ', 1);
        if (verb == "append") {
            frames.emplace_back();
            const LogLine line = consoleLine(argument, frames.back());
            m_view->log().append(line);
            if (buttonDown)
                heldForReference << line.rendered();
            else
                appendToReference(reference, line.rendered(), consoleLines);
            continue;
        }
        for (QWidget *target : {static_cast<QWidget *>(m_view), static_cast<QWidget *>(&reference)}) {
            target->setFocus();
            QWidget *mouseTarget = target == m_view ? m_view->viewport() : reference.viewport();
            const auto point = [&](int index) {
                const QStringList xy = argument.section(u' ', index, index).split(u',');
                return QPoint(xy.value(0).toInt(), xy.value(1).toInt());
            };
            const auto moveTo = [&](QPoint at) {
                QMouseEvent move(QEvent::MouseMove, at, mouseTarget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QCoreApplication::sendEvent(mouseTarget, &move);
            };
            if (verb == "drag") {
                QTest::mousePress(mouseTarget, Qt::LeftButton, {}, point(0));
                moveTo(point(1));
                QTest::mouseRelease(mouseTarget, Qt::LeftButton, {}, point(1));
            } else if (verb == "press") {
                QTest::mousePress(mouseTarget, Qt::LeftButton, {}, point(0));
            } else if (verb == "move") {
                QTest::qWait(50);  // the view's refresh, which scrolls to new lines, comes first
                moveTo(point(0));
            } else if (verb == "release") {
                QTest::mouseRelease(mouseTarget, Qt::LeftButton, {}, point(0));
            } else if (verb == "click") {
                QTest::mouseClick(mouseTarget, Qt::LeftButton, {}, point(0));
            } else if (verb == "shiftclick") {
                QTest::mouseClick(mouseTarget, Qt::LeftButton, Qt::ShiftModifier, point(0));
            } else if (verb == "type") {
                QTest::keyClicks(target, argument);
            } else if (verb == "paste") {
                QGuiApplication::clipboard()->setText(argument);
                QTest::keySequence(target, QKeySequence::Paste);
            } else {
                const QKeyCombination combination = QKeySequence::fromString(argument)[0];
                QGuiApplication::clipboard()->clear();
                QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
                if (argument == "Ctrl+C")
                    copied[target == m_view ? 0 : 1] << QGuiApplication::clipboard()->text();
            }
        }
        if (verb == "press")
            buttonDown = true;
        if (verb == "release") {
            buttonDown = false;
            for (const QString &held : std::exchange(heldForReference, {}))
                appendToReference(reference, held, consoleLines);
        }
    }
    QCoreApplication::processEvents();

    QCOMPARE(m_view->toPlainText() + (m_view->endsWithLineBreak() ? "\n" : ""), reference.toPlainText());
    QCOMPARE(copied[0], copied[1]);
    QCOMPARE(m_view->rowTexts().join(u'|'), referenceRows(reference).join(u'|'));
    const QTextCursor caret = reference.textCursor();
    QCOMPARE(m_view->cursorPosition().line, qsizetype(caret.blockNumber()));
    QCOMPARE(m_view->cursorPosition().column, qsizetype(caret.positionInBlock()));
    QCOMPARE(m_view->selectedText(), caret.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
}

void TestLogView::keepsToTheEndAndRepaintsOncePerTurn()
{
    m_view->log().clear();
    QTest::qWait(50);
    int paints = 0;
    struct PaintCounter : QObject {
        int *paints;
        explicit PaintCounter(int *counter) : paints(counter) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            *paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter(&paints);
    m_view->viewport()->installEventFilter(&counter);
    for (int i = 0; i < 1000; ++i) {
        LogLine line;
        line.text = QStringLiteral("line %1").arg(i);
        m_view->log().append(line);
    }
    QTest::qWait(100);
    m_view->viewport()->removeEventFilter(&counter);
    QCOMPARE(paints, 1);
    QScrollBar *bar = m_view->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(bar->maximum() > 900);
    const QStringList rows = m_view->rowTexts();
    QCOMPARE(rows.mid(rows.size() - 2), QStringList({"line 999", ""}));  // the empty line after the last line break
}

// A pasted line of 10.8 MB without a line break, then a line the console
// appends: the pasted line is reachable to its last character and the
// appended line after it, and a key typed there costs no second copy. Hex
// digits with spaces wrap at about 70 characters a row here, so the pasted
// line takes some 150,000 rows; a blob without a space (base64, say) breaks
// anywhere, and must cost no more to lay out than words do.
void TestLogView::lineTallerThan65535RowsIsReachable_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("repeats");
    QTest::newRow("hex with spaces") << QStringLiteral("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30 ")
                                     << 200'000;
    QTest::newRow("one word") << QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo+/") << 300'000;
}

void TestLogView::lineTallerThan65535RowsIsReachable()
{
    QFETCH(QString, unit);
    QFETCH(int, repeats);
    m_view->log().clear();
    QCoreApplication::processEvents();
    const QString pasted = unit.repeated(repeats);
    QVERIFY(pasted.size() >= 10'800'000);
    QGuiApplication::clipboard()->setText(pasted);
    m_view->setFocus();
    QElapsedTimer held;
    held.start();
    QTest::keySequence(m_view, QKeySequence::Paste);
    QCoreApplication::processEvents();  // and paint it
    qInfo("A paste of %lld characters held the window %lld ms", qint64(pasted.size()), held.elapsed());
    // Ended, so that the console's line goes after it: a line the operator
    // has not ended stays below the lines that arrive.
    QTest::keyClick(m_view, Qt::Key_Return);
    LogLine tail;
    tail.text = QStringLiteral("tail");
    m_view->log().append(tail);
    QTest::qWait(50);
    QVERIFY(m_view->verticalScrollBar()->maximum() > 65535);

    // The lowest line on screen (above the empty one) is the appended line.
    qsizetype lowest = -1;
    for (int y = m_view->viewport()->height() - 1; y >= 0 && lowest < 0; --y)
        lowest = m_view->lineAt(QPoint(10, y));
    QCOMPARE(lowest, qsizetype(1));
    // Up from the appended line reaches the pasted line's last row.
    QTest::keyClick(m_view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(m_view, Qt::Key_Up);
    QTest::keyClick(m_view, Qt::Key_Up);
    QTest::keyClick(m_view, Qt::Key_End);
    QTest::keyClicks(m_view, "#");
    const QString text = m_view->toPlainText();
    QCOMPARE(text.size(), pasted.size() + qsizetype(QStringLiteral("#\ntail").size()));
    QVERIFY(text.endsWith(pasted.right(3) + QStringLiteral("#\ntail")));
    // The key stored the line anew; the old copy went back.
    QVERIFY2(m_view->store().memoryUsed() < std::size_t(pasted.size()) * 3 / 2,
             qPrintable(QString::number(m_view->store().memoryUsed())));
    m_view->log().clear();
}

// A 1,024-byte read costs its bytes and 32 more; a short line the same 32.
void TestLogView::memoryPerLine()
{
    LogStore store;
    const std::string read(1024, '\x41');
    LogLine line;
    line.kind = LogLineKind::Received;
    line.bytes = read;
    constexpr int lines = 10000;
    for (int i = 0; i < lines; ++i)
        store.append(line, 1);
    const double perLine = double(store.memoryUsed()) / lines;
    QVERIFY2(perLine <= 1024 + 32 + 8, qPrintable(QString::number(perLine)));  // + the index's growth room
    QCOMPARE(store.at(lines - 1).bytes, std::string_view(read));
    QCOMPARE(store.at(0).origin.peerAddress, QString());
}

void TestLogView::clearFreesMemory()
{
    LogStore store;
    LogLine line;
    line.text = QStringLiteral("Client Connected 127.0.0.1");
    for (int i = 0; i < 100000; ++i)
        store.append(line, 1);
    QVERIFY(store.memoryUsed() > 3'000'000);
    store.clear();
    QCOMPARE(store.memoryUsed(), std::size_t(0));
    QCOMPARE(store.size(), qsizetype(0));
}

// CLEAR after a device streamed 200 MB into the window gives the memory
// back to the system: the resident size, as /proc counts it, drops by what
// the lines took. The heap is put where a window used for a while has it:
// glibc raises its threshold for mapping an allocation on its own each time
// it frees a mapped one, up to 32 MB, and the window keeps allocations made
// after the lines came in (here a megabyte), which the freed lines lie under.
void TestLogView::clearGivesMemoryBackToTheSystem()
{
    ConsoleFixture console;
    // The fixture's own copy of every line as text would outweigh the log.
    QObject::disconnect(&console.form.protocolView(), &ConsoleLog::lineAppended, nullptr, nullptr);
    DeviceLink device = console.device(console.listen(), "127.0.0.2");
    const std::string chunk(1 << 20, '\x41');  // never a card report
    constexpr int streamedMegabytes = 200;
    const auto letConsoleRun = [] {
        for (int turn = 0; turn < 64; ++turn)  // a turn reads 16 KB from a device
            QCoreApplication::processEvents();
    };
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    const double before = residentMegabytes();
    // A console that stops reading fails the test within a stall limit, one
    // that crawls within an overall one.
    const QDeadlineTimer streamed(120'000);
    for (int megabytes = 0; megabytes < streamedMegabytes; ++megabytes) {
        QVERIFY2(!streamed.hasExpired(), qPrintable(QStringLiteral("%1 MB taken in 120 s").arg(megabytes)));
        const QString stalled = loopback::sendUnlessStalled(device, chunk, std::chrono::seconds(10), letConsoleRun);
        QVERIFY2(stalled.isEmpty(), qPrintable(QStringLiteral("after %1 MB: %2").arg(megabytes).arg(stalled)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(receivedBytes(console.form.protocolView().store()), std::size_t(streamedMegabytes) << 20,
                              int(std::max<qint64>(streamed.remainingTime(), 5000)));
    const std::string keptAfter(1 << 20, 'k');
    const double full = residentMegabytes();
    console.press("Button6");  // CLEAR
    QCoreApplication::processEvents();
    const double cleared = residentMegabytes();
    ::mallopt(M_MMAP_THRESHOLD, 128 << 10);
    qInfo("Resident: %.1f MB before, %.1f MB with the lines, %.1f MB after CLEAR", before, full, cleared);
    // Compared with the lines in, not with the start: what else the stream
    // left behind (a sanitizer's quarantine of freed memory) is not the log's.
    QVERIFY2(full - before > streamedMegabytes * 0.9, qPrintable(QString::number(full - before)));
    QVERIFY2(full - cleared > streamedMegabytes * 0.9, qPrintable(QString::number(full - cleared)));
    QCOMPARE(keptAfter.size(), std::size_t(1) << 20);
}

// An edit that leaves the last of its lines as it was (Enter at the start of
// a frame line) keeps that line what it was: a received frame with its time
// and origin. Lines are "R:<hex>" frames from 127.0.0.2 at position 3 or text.
void TestLogView::replaceKeepsAnUnchangedLastLine_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("lastKept");
    const QString frame = QStringLiteral("     Re: 02 05 30 37 52 35 30 ");
    QTest::newRow("Enter at the start of a frame line")
        << QStringList{"R:02 05 30 37 52 35 30"} << 0 << 1 << QStringList{"", frame} << true;
    QTest::newRow("a selection from a text line to a frame line's start, Enter typed over it")
        << QStringList{"Listen start", "R:02 05 30 37 52 35 30"} << 0 << 2 << QStringList{"List", frame} << true;
    QTest::newRow("Enter inside a frame line: both halves typed")
        << QStringList{"R:02 05 30 37 52 35 30"} << 0 << 1 << QStringList{"     Re: 02 05 ", "30 37 52 35 30 "}
        << false;
}

void TestLogView::replaceKeepsAnUnchangedLastLine()
{
    QFETCH(QStringList, lines);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(QStringList, texts);
    QFETCH(bool, lastKept);
    LogStore store;
    std::vector<QByteArray> bytes;
    for (const QString &written : std::as_const(lines)) {
        bytes.emplace_back();
        LogLine line = consoleLine(written, bytes.back());
        line.timeMs = 1'765'000'000'123;
        line.origin.position = 3;
        store.append(line, 1);
    }
    store.replace(first, count, texts, std::vector<int>(std::size_t(texts.size()), 1));
    QCOMPARE(store.size(), qsizetype(lines.size() - count + texts.size()));
    const LogStore::Line last = store.at(first + texts.size() - 1);
    QCOMPARE(last.rendered(), texts.last());
    QCOMPARE(last.kind, lastKept ? LogLineKind::Received : LogLineKind::Text);
    QCOMPARE(last.typed, !lastKept);
    QCOMPARE(last.origin.peerAddress, lastKept ? QStringLiteral("127.0.0.2") : QString());
    QCOMPARE(last.origin.position, lastKept ? 3 : -1);
    QCOMPARE(last.timeMs, lastKept ? 1'765'000'000'123 : 0);
}

// The rows a frame line takes, worked out from its byte count, against the
// general wrapping of the text the line shows, for every byte count up to
// a few rows' worth and every width from one character to a wide window.
void TestLogView::frameRowsAsTheRenderedTextWraps()
{
    const CharWidths widths(m_view->font());
    for (const LogLineKind kind : {LogLineKind::Received, LogLineKind::Sent}) {
        for (int byteCount = 0; byteCount <= 130; ++byteCount) {
            const std::string bytes(std::size_t(byteCount), '\x30');
            LogLine line;
            line.kind = kind;
            line.bytes = bytes;
            const QString shown = line.rendered();
            for (int halfColumns = 2; halfColumns <= 240; ++halfColumns) {
                const qreal width = widths.narrow() * halfColumns / 2;
                const int expected = int(wrapRows(shown, width, widths).size());
                const int rows = frameLineRows(kind, bytes.size(), width, widths);
                if (rows != expected)
                    QFAIL(qPrintable(QStringLiteral("%1 bytes, %2 columns: %3 rows, wrapped text %4")
                                         .arg(byteCount)
                                         .arg(halfColumns / 2.0)
                                         .arg(rows)
                                         .arg(expected)));
            }
        }
    }
}

QTEST_MAIN(TestLogView)
#include "test_log_view.moc"
