// SPDX-License-Identifier: GPL-3.0-or-later
// The Protocol View holds where the operator put it while lines keep
// arriving, and follows them again on End, Ctrl+End, a click on its marker, a
// scroll to the bottom, Scroll Lock or its menu item. The lines come in
// batches with the event loop running between them, as a device's frames
// do; the first line on screen is read before and after.
#include <QtTest>

#include "Unit1.h"
#include "console_log.h"
#include "log_view.h"

#include <QMenu>

#include "support/context_menu.h"
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

// Drives a real TForm1 window with synthetic key, wheel and mouse events and checks how its
// LogView reacts while lines arrive. One window, built in initTestCase(), serves every case, so
// init() clears and refills the log before each data row and checks that the view is back at its
// end. A case then acts on the view, reads isFollowing() and the top line, appends more lines and
// reads them again. What the view does on append is thus tested apart from what the action itself
// did.
class TestLogFollow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void holdsWhereTheOperatorPutIt_data();
    void holdsWhereTheOperatorPutIt();
    void followsAgain_data();
    void followsAgain();
    void markerCountsAndIsPaintedOnlyWhileHolding();
    void scrollLockToggles();
    void heldTopLineSurvivesRewrapping();
    void touchesThatKeepFollowing_data();
    void touchesThatKeepFollowing();
    void menuItemShowsAndSetsTheState_data();
    void menuItemShowsAndSetsTheState();

private:
    // `count` lines "line <n>", numbered on from what the log holds, in
    // batches of ten with the event loop turning between them.
    void appendLines(int count);
    // The point lies just inside the viewport's top left corner, so this is the first line on
    // screen. A result of -1 means no stored line is there, as on the empty row after the last
    // line.
    qsizetype topLine() const { return m_view->lineAt(QPoint(8, 6)); }
    void wheel(int steps);
    void dragScrollBarHandle(int dy, bool release);
    void key(const QString &sequence);

    // Owns the window; m_view points to a child of it and is valid only as long as the form lives.
    std::unique_ptr<TForm1> m_form;
    LogView *m_view = nullptr;
};

void TestLogFollow::initTestCase()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_view = m_form->findChild<LogView *>(QStringLiteral("Memo1"));
    QVERIFY(m_view);
    // The cases read scroll ranges, positions and painted pixels, which need a window that is laid
    // out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

// Each case starts with 200 lines, the view following them at the end.
void TestLogFollow::init()
{
    // The case before may have left the view holding. The isFollowing() check below fails if
    // clearing and refilling the log does not end that.
    m_view->log().clear();
    appendLines(200);
    QScrollBar *bar = m_view->verticalScrollBar();
    QVERIFY(m_view->isFollowing());
    QVERIFY(bar->maximum() > 150);
    QCOMPARE(bar->value(), bar->maximum());
    m_view->setFocus();
}

void TestLogFollow::appendLines(int count)
{
    for (int i = 0; i < count; ++i) {
        LogLine line;
        line.text = QStringLiteral("line %1").arg(m_view->store().size());
        m_view->log().append(line);
        // For 25 lines this waits after the 10th and the 20th; the last five are left to the
        // longer wait after the loop.
        if (i % 10 == 9)
            QTest::qWait(20);
    }
    QTest::qWait(50);
}

void TestLogFollow::wheel(int steps)
{
    const QPoint at(50, 30);
    // An angle delta of 120 is one notch, and a positive one turns the wheel up: wheel(2) sends a
    // single event of 240, not two events.
    QWheelEvent event(at, m_view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_view->viewport(), &event);
}

// Presses the scroll bar's handle and moves it `dy` pixels, letting go or not.
void TestLogFollow::dragScrollBarHandle(int dy, bool release)
{
    QScrollBar *bar = m_view->verticalScrollBar();
    // QScrollBar keeps its initStyleOption() protected, so the option is filled by hand. The style
    // works out the handle's place and size from the range, the page step and the position, so
    // these must match the bar's.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->sliderPosition();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    // A failed check here returns from this helper only; the caller runs on, though the case is
    // already marked as failed.
    QVERIFY(!handle.isEmpty());
    const QPoint from = handle.center(), to = from + QPoint(0, dy);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    // Shows that the press hit the handle and not the groove beside it, where the move below would
    // drag nothing.
    QVERIFY(bar->isSliderDown());
    // A move event has no button of its own, but the left button must be among those held down, or
    // the scroll bar ignores the move.
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    if (release)
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

void TestLogFollow::key(const QString &sequence)
{
    // Only the first key combination of the sequence is used: "Ctrl+End" gives the key End with
    // the Ctrl modifier.
    const QKeyCombination combination = QKeySequence::fromString(sequence)[0];
    QTest::keyClick(m_view, combination.key(), combination.keyboardModifiers());
}

void TestLogFollow::holdsWhereTheOperatorPutIt_data()
{
    // An action is either a name the test has a branch for, such as "wheel", or a key sequence
    // handed to key() as it stands, such as "PgUp".
    QTest::addColumn<QString>("action");
    QTest::newRow("the wheel turned up") << "wheel";
    QTest::newRow("Page Up") << "PgUp";
    QTest::newRow("Up, out of the end") << "Up";
    QTest::newRow("the scroll bar dragged up and let go") << "drag";
    QTest::newRow("the scroll bar dragged up and still held") << "hold";
    QTest::newRow("a selection made with the mouse at the end") << "select";
    QTest::newRow("a selection made with Shift+Up") << "Shift+Up";
}

void TestLogFollow::holdsWhereTheOperatorPutIt()
{
    QFETCH(QString, action);
    QScrollBar *bar = m_view->verticalScrollBar();
    const int end = bar->maximum();
    if (action == "wheel") {
        wheel(2);
    } else if (action == "drag" || action == "hold") {
        // For "hold" the button stays down, so the lines below arrive while the slider is still
        // pressed.
        dragScrollBarHandle(-20, action == "drag");
    } else if (action == "select") {
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, QPoint(10, 20));
        QMouseEvent move(QEvent::MouseMove, QPoint(40, 50), m_view->viewport()->mapToGlobal(QPoint(40, 50)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view->viewport(), &move);
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {}, QPoint(40, 50));
        QVERIFY(!m_view->selectedText().isEmpty());
    } else if (action == "Up") {
        // One step up would leave the caret inside the page and the view at its end. Twenty take
        // it past the top edge, so the view has to scroll.
        for (int i = 0; i < 20; ++i)
            key("Up");
    } else {
        key(action);
    }
    QVERIFY(!m_view->isFollowing());
    // A selection holds the view without having to scroll it, so the bar may still stand at the
    // old end in those two cases.
    if (action != "select" && action != "Shift+Up")
        QVERIFY(bar->value() < end);
    const qsizetype top = topLine();
    // Rules out -1, which would compare equal to a later -1 and let the checks below pass with no
    // line at the top.
    QVERIFY(top >= 0);
    const QString topText = m_view->store().textAt(top);

    appendLines(60);
    QCOMPARE(topLine(), top);
    // The same index is not enough: the line behind it must be the same one too.
    QCOMPARE(m_view->store().textAt(topLine()), topText);
    QCOMPARE(m_view->newLinesWhileHeld(), 60);
    QVERIFY(bar->value() < bar->maximum());

    appendLines(25);
    QCOMPARE(topLine(), top);
    // The count adds up over batches, 60 + 25, and does not start again with each.
    QCOMPARE(m_view->newLinesWhileHeld(), 85);
    // Lets go of the handle, since the window and its scroll bar are shared with the next case.
    if (action == "hold")
        QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->rect().center());
}

void TestLogFollow::followsAgain_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("End") << "End";
    QTest::newRow("Ctrl+End") << "Ctrl+End";
    QTest::newRow("a click on the marker") << "marker";
    QTest::newRow("the wheel turned down to the bottom") << "wheel";
    QTest::newRow("the scroll bar dragged to the bottom") << "drag";
}

void TestLogFollow::followsAgain()
{
    QFETCH(QString, action);
    QScrollBar *bar = m_view->verticalScrollBar();
    // Each action starts from a held view with 30 lines counted, so the reset to 0 and the
    // vanished marker below are real changes.
    key("PgUp");
    QVERIFY(!m_view->isFollowing());
    appendLines(30);
    QCOMPARE(m_view->newLinesWhileHeld(), 30);

    if (action == "marker") {
        const QRect marker = m_view->followMarkerRect();
        QVERIFY(m_view->viewport()->rect().contains(marker));
        // Line and column are packed into a QPoint so that one comparison covers both.
        const QPoint caretBefore(m_view->cursorPosition().line, m_view->cursorPosition().column);
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, marker.center());
        // The click is the marker's: the caret stays where it was.
        QCOMPARE(QPoint(m_view->cursorPosition().line, m_view->cursorPosition().column), caretBefore);
    } else if (action == "wheel") {
        // A notch scrolls three rows, however far the wheel turns at once
        // no more than a page.
        for (int i = 0; i < 20; ++i)
            wheel(-1);
    } else if (action == "drag") {
        // Far more than the handle can travel in this window; the bar stops at its maximum.
        dragScrollBarHandle(1000, true);
    } else {
        key(action);
    }
    QVERIFY(m_view->isFollowing());
    QCOMPARE(m_view->newLinesWhileHeld(), 0);
    QVERIFY(m_view->followMarkerRect().isEmpty());
    QCOMPARE(bar->value(), bar->maximum());

    // Reaching the end once is not yet following: the view must also move along with lines that
    // come later.
    appendLines(40);
    QCOMPARE(bar->value(), bar->maximum());
    // 200 + 30 + 40 lines: the last, "line 269", is on screen, above the
    // empty line after it.
    const QStringList rows = m_view->rowTexts();
    QCOMPARE(rows.mid(rows.size() - 2), QStringList({"line 269", ""}));
    const qsizetype lastOnScreen = m_view->lineAt(QPoint(8, m_view->viewport()->height() - 8));
    QVERIFY(lastOnScreen == 269 || lastOnScreen == -1);  // -1: the empty last line
    // These short lines take one row each, so the scroll value, counted in rows, is also the index
    // of the top line.
    QCOMPARE(topLine(), qsizetype(bar->value()));
}

void TestLogFollow::markerCountsAndIsPaintedOnlyWhileHolding()
{
    const QColor highlight = m_view->palette().color(QPalette::Highlight);
    // grab() renders the viewport, so this tests what is painted, not just what followMarkerRect()
    // reports.
    const auto markerPixel = [&](const QRect &marker) {
        // Just inside the marker's left edge, clear of its rounded corners
        // and of its text.
        return m_view->viewport()->grab().toImage().pixelColor(marker.left() + 1, marker.center().y());
    };
    QVERIFY(m_view->followMarkerRect().isEmpty());

    wheel(1);
    QVERIFY(!m_view->isFollowing());
    QCOMPARE(m_view->newLinesWhileHeld(), 0);
    // No line came yet: no marker saying "0 new lines".
    QVERIFY(m_view->followMarkerRect().isEmpty());

    appendLines(1);
    QCOMPARE(m_view->newLinesWhileHeld(), 1);
    QRect marker = m_view->followMarkerRect();
    QVERIFY(!marker.isEmpty());
    QCOMPARE(markerPixel(marker), highlight);
    // From 1 to 124 lines, so the number on the marker grows from one digit to three.
    appendLines(123);
    QCOMPARE(m_view->newLinesWhileHeld(), 124);
    // Wider for more digits, and still in the bottom right corner.
    QVERIFY(m_view->followMarkerRect().width() > marker.width());
    marker = m_view->followMarkerRect();
    // QRect::right() is the last pixel inside the rectangle: in a viewport 600 wide it is 595,
    // which leaves pixels 596 to 599 free, a margin of four.
    QCOMPARE(marker.right(), m_view->viewport()->width() - 5);
    QCOMPARE(marker.bottom(), m_view->viewport()->height() - 5);
    QCOMPARE(markerPixel(marker), highlight);

    key("Ctrl+End");
    QVERIFY(m_view->followMarkerRect().isEmpty());
    // `marker` still holds the old rectangle, so this reads the spot where the marker was painted
    // before.
    QVERIFY(markerPixel(marker) != highlight);
}

void TestLogFollow::scrollLockToggles()
{
    QScrollBar *bar = m_view->verticalScrollBar();
    key("ScrollLock");
    QVERIFY(!m_view->isFollowing());
    const qsizetype top = topLine();
    appendLines(50);
    QCOMPARE(topLine(), top);
    QCOMPARE(m_view->newLinesWhileHeld(), 50);

    key("ScrollLock");
    QVERIFY(m_view->isFollowing());
    // The second press goes to the end at once, before another line arrives.
    QCOMPARE(bar->value(), bar->maximum());
    appendLines(10);
    QCOMPARE(bar->value(), bar->maximum());
    const QStringList rows = m_view->rowTexts();
    QCOMPARE(rows.mid(rows.size() - 2), QStringList({"line 259", ""}));
}

// Lines that wrap take more or fewer rows when the width changes; a view
// that holds must still show the same line at the top.
void TestLogFollow::heldTopLineSurvivesRewrapping()
{
    m_view->log().clear();
    for (int i = 0; i < 150; ++i) {
        LogLine line;
        // About 137 characters each, long enough to wrap, so that a narrower view needs more rows.
        line.text = QStringLiteral("wrapping line %1 ").arg(i) + QStringLiteral("word ").repeated(24);
        m_view->log().append(line);
    }
    QTest::qWait(50);
    key("PgUp");
    key("PgUp");
    QVERIFY(!m_view->isFollowing());
    const qsizetype top = topLine();
    const QSize size = m_view->size();
    // The maximum is counted in rows, so it grows when lines wrap into more of them, though the
    // number of lines stays the same.
    const int rowsBefore = m_view->verticalScrollBar()->maximum();
    m_view->resize(size.width() - 120, size.height());
    QTest::qWait(20);
    QVERIFY(m_view->verticalScrollBar()->maximum() > rowsBefore);  // the lines wrap into more rows now
    QCOMPARE(topLine(), top);
    // Back to fewer rows: the scroll value kept from the narrow layout would now show a later
    // line.
    m_view->resize(size);
    QTest::qWait(20);
    QCOMPARE(topLine(), top);
    LogColumnOptions withTimes;
    withTimes.times = true;
    // A change of layout without a resize. The top line is read with no wait after it, so the view
    // must have put it right by the time the call returns.
    m_view->setColumnOptions(withTimes);
    QCOMPARE(topLine(), top);
    m_view->setColumnOptions(LogColumnOptions());
    QCOMPARE(topLine(), top);
    // Scrolling done to keep the line in place must not be taken for the operator reaching the
    // end.
    QVERIFY(!m_view->isFollowing());
}

void TestLogFollow::touchesThatKeepFollowing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("a click, no selection") << "click";
    QTest::newRow("typing at the end") << "type";
    QTest::newRow("Down at the end") << "Down";
    QTest::newRow("Left at the end") << "Left";
}

// What does not scroll the view off the end nor select leaves it following.
void TestLogFollow::touchesThatKeepFollowing()
{
    QFETCH(QString, action);
    QScrollBar *bar = m_view->verticalScrollBar();
    // Press and release fall on one point, so nothing is selected; the same press with a move
    // before the release would hold the view.
    if (action == "click")
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(20, 30));
    else if (action == "type")
        QTest::keyClicks(m_view, QStringLiteral("note"));
    else
        key(action);
    QVERIFY(m_view->isFollowing());
    appendLines(30);
    QVERIFY(m_view->isFollowing());
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(m_view->followMarkerRect().isEmpty());
}

void TestLogFollow::menuItemShowsAndSetsTheState_data()
{
    QTest::addColumn<bool>("holding");
    QTest::newRow("following: checked, picking it holds") << false;
    QTest::newRow("holding: unchecked, picking it follows") << true;
}

void TestLogFollow::menuItemShowsAndSetsTheState()
{
    QFETCH(bool, holding);
    QScrollBar *bar = m_view->verticalScrollBar();
    if (holding)
        key("PgUp");
    QCOMPARE(m_view->isFollowing(), !holding);

    int seen = 0;
    bool checkable = false, checked = false;
    // sendEvent() below does not return until the menu is closed, so the menu has to be worked
    // from a timer that fires while it is open.
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, [&] {
        // Null until the menu has opened; the next tick tries again.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *follow = nullptr;
        forEachMenuItem(menu, [&](QAction *action) {
            if (!follow && action->text() == "Follow New Lines")
                follow = action;
        });
        if (!follow)
            return;
        // The state is copied before stepTowards() acts on the menu, because picking the item
        // flips it. `seen` counts the ticks that get this far and must end at 1.
        if (itemLeadingTo(menu, follow) == follow) {
            ++seen;
            checkable = follow->isCheckable();
            checked = follow->isChecked();
        }
        stepTowards(menu, follow);
    });
    driver.start();
    const QPoint at(30, 30);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(m_view->viewport(), &event);
    driver.stop();

    QCOMPARE(seen, 1);
    QVERIFY(checkable);
    QCOMPARE(checked, !holding);
    // Picking the item turns the state round: a view that held now follows, and one that followed
    // now holds.
    QCOMPARE(m_view->isFollowing(), holding);
    const qsizetype top = topLine();
    appendLines(20);
    if (holding) {
        QCOMPARE(bar->value(), bar->maximum());
    } else {
        QCOMPARE(topLine(), top);
        // The count starts at the pick: the 200 lines from init() are not in it.
        QCOMPARE(m_view->newLinesWhileHeld(), 20);
    }
}

// Creates a QApplication, which the widgets here cannot do without.
QTEST_MAIN(TestLogFollow)
#include "test_log_follow.moc"
