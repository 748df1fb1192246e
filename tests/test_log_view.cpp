// The console's log view against a plain text field as the reference: for
// each sequence of appended lines, typing, deleting, pasting and moving, both
// must hold the same text, break it into the same rows, and leave the caret
// in the same place. Also what the view keeps in memory.
#include <QtTest>

#include "Unit1.h"
#include "log_view.h"
#include "support/wire.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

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
    void memoryPerLine();
    void clearFreesMemory();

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
    QTest::newRow("frames wrap at word boundaries") << QStringList{"append R:" + hundredBytes, "append S:02 06 30 31 46 31 37 30"};
    QTest::newRow("an empty read") << QStringList{"append R:", "append Listen start"};
    QTest::newRow("card line with Korean") << QStringList{"append 001번(127.0.0.1) 카드번호:1234567890", "append Client에러발생 0-127.0.0.1"};
    QTest::newRow("a word longer than a row breaks anywhere") << QStringList{"append " + QString(200, u'x')};
    QTest::newRow("spaces hang past the edge") << QStringList{"append " + QString(68, u'a') + "     b"};
    QTest::newRow("typing at the end of a console line")
        << QStringList{"append Listen start", "key Ctrl+End", "type  more"};
    QTest::newRow("Enter splits a line; appends still go to the end")
        << QStringList{"append A line", "append B line", "key Ctrl+Home", "key End", "key Return", "type typed", "append C line"};
    QTest::newRow("Backspace joins lines") << QStringList{"append one", "append two", "key Ctrl+End", "key Home", "key Backspace"};
    QTest::newRow("Delete at a line's end joins the next")
        << QStringList{"append one", "append two", "key Ctrl+Home", "key End", "key Delete"};
    QTest::newRow("select all, delete, append") << QStringList{"append x", "append y", "key Ctrl+A", "key Delete", "append z"};
    QTest::newRow("paste several lines in the middle") << QStringList{"append ab", "key Ctrl+Home", "key Right", "paste 1\n2\n3"};
    QTest::newRow("a selection across lines typed over")
        << QStringList{"append hello", "append world", "key Ctrl+Home", "key Right", "key Right", "key Shift+Down", "type Z"};
    QTest::newRow("Down moves by rows of a wrapped line")
        << QStringList{"append R:" + hundredBytes, "key Ctrl+Home", "key Right", "key Down", "key Down", "type #"};
    QTest::newRow("Up from the end into a wrapped line")
        << QStringList{"append R:" + hundredBytes, "append tail", "key Ctrl+End", "key Up", "key Up", "type #"};
    QTest::newRow("Home and End on a wrapped row")
        << QStringList{"append R:" + hundredBytes, "key Ctrl+Home", "key Down", "key End", "type <", "key Home", "type >"};
    QTest::newRow("typing into an empty log, then a console line") << QStringList{"type note", "append Listen start", "type !"};
    QTest::newRow("Enter in an empty log") << QStringList{"key Return", "append Listen start"};
    QTest::newRow("Page Down and Shift+Page Up")
        << QStringList{"append R:" + hundredBytes, "append R:" + hundredBytes, "append R:" + hundredBytes, "key Ctrl+Home",
                       "key PgDown", "key Shift+PgUp", "type *"};
    QTest::newRow("a typed line wraps like a console line") << QStringList{"type " + QStringLiteral("word ").repeated(30)};
    QTest::newRow("a mouse drag selects, typing replaces it")
        << QStringList{"append Listen start", "append Client Connected 127.0.0.2", "drag 33,9 51,21", "type #"};
    QTest::newRow("a click places the caret, Shift+click extends")
        << QStringList{"append R:" + hundredBytes, "click 100,22", "shiftclick 40,34", "key Ctrl+C", "type @"};
}

// Each step goes to the log view and to the reference alike.
void TestLogView::matchesPlainTextField()
{
    QFETCH(QStringList, steps);
    m_view->clear();
    QPlainTextEdit reference;
    reference.setFont(m_view->font());
    reference.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reference.resize(m_view->size());
    reference.show();

    std::vector<QByteArray> frames;
    for (const QString &step : std::as_const(steps)) {
        const QString verb = step.section(u' ', 0, 0), argument = step.section(u' ', 1);
        if (verb == "append") {
            frames.emplace_back();
            const LogLine line = consoleLine(argument, frames.back());
            m_view->appendLine(line);
            reference.appendPlainText(line.rendered());
            continue;
        }
        for (QWidget *target : {static_cast<QWidget *>(m_view), static_cast<QWidget *>(&reference)}) {
            target->setFocus();
            QWidget *mouseTarget = target == m_view ? m_view->viewport() : reference.viewport();
            const auto point = [&](int index) {
                const QStringList xy = argument.section(u' ', index, index).split(u',');
                return QPoint(xy.value(0).toInt(), xy.value(1).toInt());
            };
            if (verb == "drag") {
                QTest::mousePress(mouseTarget, Qt::LeftButton, {}, point(0));
                QMouseEvent move(QEvent::MouseMove, point(1), mouseTarget->mapToGlobal(point(1)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(mouseTarget, &move);
                QTest::mouseRelease(mouseTarget, Qt::LeftButton, {}, point(1));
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
                QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
            }
        }
    }
    QCoreApplication::processEvents();

    QCOMPARE(m_view->toPlainText(), reference.toPlainText());
    QCOMPARE(m_view->rowTexts().join(u'|'), referenceRows(reference).join(u'|'));
    const QTextCursor caret = reference.textCursor();
    QCOMPARE(m_view->cursorPosition().line, qsizetype(caret.blockNumber()));
    QCOMPARE(m_view->cursorPosition().column, qsizetype(caret.positionInBlock()));
    QCOMPARE(m_view->selectedText(), caret.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
}

void TestLogView::keepsToTheEndAndRepaintsOncePerTurn()
{
    m_view->clear();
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
        m_view->appendLine(line);
    }
    QTest::qWait(100);
    m_view->viewport()->removeEventFilter(&counter);
    QCOMPARE(paints, 1);
    QScrollBar *bar = m_view->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(bar->maximum() > 900);
    QVERIFY(m_view->rowTexts().last() == QStringLiteral("line 999"));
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

QTEST_MAIN(TestLogView)
#include "test_log_view.moc"
