// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_view.h"

#include "frame_text.h"
#include "line_details.h"
#include "log_find_bar.h"
#include "log_keys.h"
#include "log_row_painter.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// The most a selection offers as the primary selection, in characters: the
// primary selection is taken at every selection the operator makes, and a
// Select All over a gigabyte log must not copy it.
constexpr std::size_t primarySelectionLimit = std::size_t(4) << 20;

// Pasted text as lines: a CR LF or a lone CR breaks a line as LF does.
QString asLines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

}  // namespace

LogView::LogView(QWidget *parent)
    : QAbstractScrollArea(parent), m_log(new ConsoleLog(QString(), this)), m_layout(*m_log), m_edit(m_layout)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, 0);
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &LogView::refresh);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &LogView::onScrollBarAction);
    // A scroll-bar handle let go where it was pressed, with lines come
    // meanwhile, catches up with them as a released mouse drag does.
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        if (m_keepToEnd)
            scheduleRefresh();
    });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLog(*m_log);
}

// --- the log --------------------------------------------------------------------

void LogView::setLog(ConsoleLog &log)
{
    if (m_log != &log) {
        disconnect(m_log, nullptr, this, nullptr);
        if (m_log->parent() == this)
            delete m_log;
        m_log = &log;
    }
    connect(m_log, &ConsoleLog::appended, this, &LogView::onLineAppended, Qt::UniqueConnection);
    connect(m_log, &ConsoleLog::cleared, this, &LogView::onCleared, Qt::UniqueConnection);
    m_layout.setLog(*m_log);
    bindFindAndFilter();
    forgetCaret();
    relayout();
}

// A lone caret at the end moves on with the lines, as in a plain text field;
// a selection, and a drag in progress, stay on the text the operator chose.
// A line that goes in above the one the operator is typing leaves the caret
// and the selection on the characters they were on.
void LogView::onLineAppended(const LogLine &line)
{
    if (store().size() == 0)
        return;  // the log announces lines it does not keep
    const LogLayout::Appended appended = m_layout.lineAppended(line);
    if (appended.beforeTyped) {
        m_undo.lineInserted(appended.storeLine);
        if (!m_layout.filtered())
            caretLineInserted(appended.storeLine);
    }
    if (m_layout.filtered()) {
        m_filter->lineAppended(appended.storeLine);  // shown, if it is, through onFilterLinesAdded
    } else {
        if (!appended.beforeTyped && !m_dragging)
            m_edit.followAppend(appended.previousEnd);
        m_follow.linesShown(1);
    }
    m_find->lineAppended(appended.storeLine);
    m_keepToEnd = true;
    scheduleRefresh();
}

void LogView::caretLineInserted(qsizetype line)
{
    m_edit.lineInserted(line);
    m_pressSelection = {m_pressSelection.first.afterLineInserted(line),
                        m_pressSelection.second.afterLineInserted(line)};
    if (m_lineSelectionStart >= line)
        ++m_lineSelectionStart;
}

void LogView::onCleared()
{
    m_layout.cleared();
    m_filter->restart();
    m_find->restart();
    forgetCaret();
}

void LogView::forgetCaret()
{
    m_undo.clear();  // the lines its steps were made on are gone
    m_edit.reset();
    m_dragging = false;
    m_follow.follow();
    updateScrollRange();
    viewport()->update();
}

QString LogView::toPlainText() const
{
    QStringList lines;
    lines.reserve(store().size());
    for (qsizetype line = 0; line < store().size(); ++line)
        lines << store().textAt(line);
    return lines.join(u'\n');
}

QStringList LogView::rowTexts() const
{
    QStringList rows;
    for (qsizetype line = 0; line < m_layout.lineCount(); ++line) {
        const LogLayout::Wrapped lineRows = m_layout.wrapped(line);
        for (const RowSpan &span : lineRows->spans)
            rows << lineRows->text.mid(span.start, span.length);
    }
    return rows;
}

// --- geometry and refresh ---------------------------------------------------------

void LogView::relayout()
{
    const QFontMetricsF metrics(font());
    m_rowHeight = metrics.ascent() + metrics.descent();
    m_ascent = metrics.ascent();
    m_charWidth = metrics.horizontalAdvance(u'0');
    qreal width = viewport()->width() - 2 * m_margin;
    m_timeWidth = m_columns.times ? timeColumnChars * m_charWidth : 0;
    width -= m_timeWidth;
    m_asciiChars = 0;
    if (m_columns.ascii && m_charWidth > 0) {
        // About a quarter of the row for the ASCII, after a space: the hex
        // of a byte takes three characters, so a frame's ASCII never needs
        // more rows than its hex.
        m_asciiChars = asciiColumnChars(width / m_charWidth);
        width -= (m_asciiChars + 1) * m_charWidth;
    }
    // A holding view keeps its top line in place when the rows change width,
    // so a resize or a new column does not move what the operator is reading.
    const qint64 topRow = verticalScrollBar()->value();
    const bool keepTopLine = !m_follow.following() && topRow > 0;
    const qsizetype topLine = keepTopLine ? m_layout.lineOfRow(topRow).first : 0;
    m_layout.relayout(font(), width);
    updateScrollRange();
    if (keepTopLine)
        verticalScrollBar()->setValue(int(m_layout.rowOf(LogPosition{topLine, 0}, nullptr)));
}

// The rows under an open find bar are not in view: the end of the log, and
// a match moved to, stay above it.
int LogView::visibleRows() const
{
    const int covered = m_findBar && !m_findBar->isHidden() ? m_findBar->height() : 0;
    return std::max(1, int((viewport()->height() - m_margin - covered) / m_rowHeight));
}

// A plain text field pages by the rows the viewport's height holds, its
// margin left aside, which can be one more than are wholly on screen.
int LogView::pageRows() const
{
    return std::max(1, int(viewport()->height() / m_rowHeight));
}

void LogView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(visibleRows());
    bar->setRange(0, int(std::max<qint64>(0, m_layout.rowCount() - visibleRows())));
}

// Lines that arrive in one turn of the event loop cost one repaint, and a
// stream of them no more than a screen can show (60 a second).
void LogView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    const qint64 sinceLastMs = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : refreshIntervalMs;
    if (sinceLastMs >= refreshIntervalMs)
        QMetaObject::invokeMethod(this, &LogView::refresh, Qt::QueuedConnection);
    else
        m_refreshTimer.start(int(refreshIntervalMs - sinceLastMs));
}

void LogView::refresh()
{
    m_refreshPending = false;
    m_sinceRefresh.start();
    updateScrollRange();
    // A drag in progress keeps its place: the rows under the mouse are the
    // ones the operator is selecting; so does a scroll-bar handle held down.
    // The view catches up on release unless the drag selected something,
    // which holds it. A holding view stays where the operator put it.
    if (m_keepToEnd && !m_dragging && !verticalScrollBar()->isSliderDown() && m_follow.following()) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        m_keepToEnd = false;
    }
    viewport()->update();
}

void LogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    placeOverlays();
}

void LogView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
    // What the find bar and the filter band say, in the language chosen.
    if (event->type() == QEvent::LanguageChange && m_findBar) {
        updateFindStatus();
        updateFilterBand();
    }
}

// --- painting ---------------------------------------------------------------

void LogView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(font());
    LogRowPainter rows(painter, rowGeometry(), m_columns, m_layout.widths(), palette());
    const auto [firstLine, rowWithin] = m_layout.lineOfRow(verticalScrollBar()->value());
    qreal y = m_margin - rowWithin * m_rowHeight;
    for (qsizetype line = firstLine; line < m_layout.lineCount() && y < viewport()->height(); ++line)
        y = rows.paintLine(paintedLine(line), y);
    if (!followMarkerRect().isEmpty())
        paintFollowMarker(painter);
    if (hasFocus())
        paintFocusFrame(painter);
}

RowGeometry LogView::rowGeometry() const
{
    RowGeometry geometry;
    geometry.margin = m_margin;
    geometry.rowHeight = m_rowHeight;
    geometry.ascent = m_ascent;
    geometry.textLeft = textLeft();
    geometry.width = viewport()->width();
    geometry.height = viewport()->height();
    if (m_asciiChars > 0)
        geometry.asciiLeft = geometry.width - m_margin - m_asciiChars * m_charWidth;
    return geometry;
}

// What a line holds for painting: its rows, and what is painted beside and
// under them; matches are worked out for the lines on screen only.
PaintedLine LogView::paintedLine(qsizetype line) const
{
    PaintedLine painted;
    painted.rows = m_layout.wrapped(line);
    painted.kept = line < m_layout.keptLineCount();
    const bool columnsShown = m_columns.times || m_columns.ascii || m_columns.marks;
    if (painted.kept && (columnsShown || m_find->active())) {
        const qsizetype storeLine = m_layout.storeLine(line);
        const LogLine stored = store().at(storeLine);
        if (columnsShown)
            painted.stored = stored;
        if (m_columns.times)
            painted.time = m_columns.timeDeltas ? deltaTimeText(stored, previousLineTime(store(), storeLine))
                                                : absoluteTimeText(stored);
        if (m_find->active())
            painted.matches = matchSpans(m_find->query(), stored, painted.rows->text);
    }
    if (m_edit.hasSelection())
        painted.select(m_edit.selection().first, m_edit.selection().second, line);
    if (hasFocus() && m_edit.cursor().line == line)
        painted.caret = m_edit.cursor().column;
    return painted;
}

// A 1-pixel frame of the selection colour on the viewport's own edge, inside
// the margin the text keeps: nothing moves, and a view without the focus
// paints just as before.
void LogView::paintFocusFrame(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    painter.restore();
}

void LogView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// --- following and holding ----------------------------------------------------

void LogView::setFollowing(bool following)
{
    m_follow.setFollowing(following);
    if (following) {
        updateScrollRange();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        m_keepToEnd = false;
    }
    viewport()->update();
}

// The wheel, Page Up and Down on the view, and the scroll bar's handle,
// arrows and track all come here, before the bar takes the new position: off
// the end holds the view, back at the end follows again.
void LogView::onScrollBarAction(int)
{
    const QScrollBar *bar = verticalScrollBar();
    const bool atEnd = bar->sliderPosition() >= bar->maximum();
    if (atEnd != m_follow.following())
        setFollowing(atEnd);
}

void LogView::operatorActed(int valueBefore, std::pair<Position, Position> selectionBefore)
{
    updateScrollRange();
    const QScrollBar *bar = verticalScrollBar();
    const bool wasFollowing = m_follow.following();
    m_follow.operatorActed(bar->value() != valueBefore, bar->value() >= bar->maximum(),
                           m_edit.hasSelection() && anchorAndCursor() != selectionBefore);
    if (m_follow.following() != wasFollowing)
        viewport()->update();
}

QString LogView::followMarkerText() const
{
    const qint64 lines = m_follow.newLines();
    return lines == 1 ? tr("1 new line") : tr("%1 new lines").arg(lines);
}

QRect LogView::followMarkerRect() const
{
    if (m_follow.newLines() == 0)
        return {};
    const QFontMetrics metrics(font());
    const int padding = metrics.height() / 4 + 2;
    const QSize size(metrics.horizontalAdvance(followMarkerText()) + 2 * padding, metrics.height() + padding);
    const int inset = int(m_margin);
    // Above the find bar while it is open, not under it.
    const int bottom = viewport()->height() - (m_findBar->isHidden() ? 0 : m_findBar->height());
    return QRect(QPoint(viewport()->width() - inset - size.width(), bottom - inset - size.height()), size);
}

// A small tab in the bottom right corner, over the text, in the colours of
// a selection so it reads as the view's own and not as a log line.
void LogView::paintFollowMarker(QPainter &painter) const
{
    const QRect marker = followMarkerRect();
    const QPalette &colours = palette();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.color(QPalette::Highlight));
    painter.drawRoundedRect(marker, 3, 3);
    painter.setPen(colours.color(QPalette::HighlightedText));
    painter.drawText(marker, Qt::AlignCenter, followMarkerText());
    painter.restore();
}

void LogView::setColumnOptions(const LogColumnOptions &options)
{
    if (options == m_columns)
        return;
    m_columns = options;
    relayout();
    ensureCursorVisible();
    viewport()->update();
    emit columnOptionsChanged(m_columns);
}

void LogView::addColumnActions(QMenu *menu)
{
    const auto addCheck = [this, menu](const QString &text, bool LogColumnOptions::*option) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(m_columns.*option);
        connect(action, &QAction::toggled, this, [this, option](bool on) {
            LogColumnOptions options = m_columns;
            options.*option = on;
            setColumnOptions(options);
        });
        return action;
    };
    addCheck(tr("Show Times"), &LogColumnOptions::times);
    addCheck(tr("Show Time Since Previous Line"), &LogColumnOptions::timeDeltas)->setEnabled(m_columns.times);
    addCheck(tr("Show ASCII"), &LogColumnOptions::ascii);
    addCheck(tr("Mark Frames"), &LogColumnOptions::marks);
}

// --- caret and selection ------------------------------------------------------

qint64 LogView::rowAt(QPoint viewportPoint) const
{
    return verticalScrollBar()->value() + qint64(std::floor((viewportPoint.y() - m_margin) / m_rowHeight));
}

LogView::Position LogView::positionAt(QPoint viewportPoint) const
{
    return m_layout.positionInRow(rowAt(viewportPoint), viewportPoint.x() - textLeft());
}

qsizetype LogView::lineAt(QPoint viewportPoint) const
{
    const qint64 row = rowAt(viewportPoint);
    if (row < 0 || row >= m_layout.keptRows())
        return -1;
    return m_layout.storeLine(m_layout.lineOfRow(row).first);
}

void LogView::selectAll()
{
    m_edit.selectAll();
    offerPrimarySelection();
    viewport()->update();
}

void LogView::copy() const
{
    if (m_edit.hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void LogView::paste()
{
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        insertText(asLines(text));
}

void LogView::offerPrimarySelection() const
{
    QClipboard *clipboard = QApplication::clipboard();
    if (!m_edit.hasSelection() || !clipboard->supportsSelection())
        return;
    // Counted from the stored bytes, which no line's text outgrows (a
    // frame's hex takes three characters a byte after its prefix), so the
    // lines are not rendered to be counted.
    const auto [from, to] = m_edit.selection();
    std::size_t chars = 0;
    for (qsizetype line = from.line; line <= to.line && line < store().size(); ++line) {
        const LogLine stored = store().at(line);
        chars += (stored.isFrame() ? FrameText::length(stored.kind, stored.bytes.size()) : stored.bytes.size()) + 1;
        if (chars > primarySelectionLimit)
            return;
    }
    clipboard->setText(selectedText(), QClipboard::Selection);
}

// As a text field under X11: the caret goes where the middle button was
// pressed, without a selection, and the primary selection goes in there.
void LogView::pastePrimarySelection(QPoint viewportPoint)
{
    const QString text = QApplication::clipboard()->text(QClipboard::Selection);
    if (text.isEmpty())
        return;
    const int valueBefore = verticalScrollBar()->value();
    const auto selectionBefore = anchorAndCursor();
    m_undo.closeStep();
    moveCursor(positionAt(viewportPoint), false);
    insertText(asLines(text));
    operatorActed(valueBefore, selectionBefore);
}

void LogView::moveCursor(const Position &to, bool select)
{
    m_edit.moveTo(to, select);
    ensureCursorVisible();
    viewport()->update();
}

void LogView::ensureCursorVisible()
{
    QScrollBar *bar = verticalScrollBar();
    const qint64 row = m_layout.rowOf(m_edit.cursor(), nullptr);
    if (row < bar->value())
        bar->setValue(int(row));
    else if (row >= bar->value() + visibleRows())
        bar->setValue(int(row - visibleRows() + 1));
}

void LogView::insertText(const QString &text)
{
    edit(text, LogUndoStack::Kind::Other, anchorAndCursor());
}

// A filtered view is read-only: its lines are some of the log's, and an edit
// across the ones it hides could not be shown. Undo and redo wait too.
void LogView::edit(const QString &text, LogUndoStack::Kind kind, std::pair<Position, Position> selectionBefore)
{
    if (m_layout.filtered())
        return;
    const LogEdit change = m_edit.typed(text);
    m_undo.record(m_layout, change, selectionBefore.first, selectionBefore.second, kind);
    m_layout.apply(change);
    m_find->restart();
    updateScrollRange();
    moveCursor(change.caret, false);
}

// Backspace, Delete and their word forms: the selection if there is one,
// else up to where the move goes.
void LogView::deleteSelectionOr(LogMove move, LogUndoStack::Kind kind)
{
    const auto selectionBefore = anchorAndCursor();
    if (!m_edit.hasSelection())
        m_edit.moveTo(m_edit.destination(move, true, pageRows()), true);
    if (m_edit.hasSelection())
        edit({}, kind, selectionBefore);
}

void LogView::undo()
{
    if (m_layout.filtered())
        return;
    applyUndoStep(m_undo.undo(m_layout));
}

void LogView::redo()
{
    if (m_layout.filtered())
        return;
    applyUndoStep(m_undo.redo(m_layout));
}

void LogView::applyUndoStep(const std::optional<LogUndoStack::Step> &step)
{
    if (!step)
        return;
    if (step->restores)
        m_layout.restore(step->edit.first, step->edit.replaced, step->restored, step->edit.endsWithLineBreak);
    else
        m_layout.apply(step->edit);
    m_find->restart();
    updateScrollRange();
    m_edit.moveTo(step->anchor, false);
    moveCursor(step->cursor, true);
}

// --- input --------------------------------------------------------------------

void LogView::keyPressEvent(QKeyEvent *event)
{
    if (findKey(event))
        return;
    const std::optional<LogKeyCommand> command = logKeyCommand(*event);
    if (!command) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int valueBefore = verticalScrollBar()->value();
    const auto selectionBefore = anchorAndCursor();
    perform(*command, event->text());
    if ((command->kind == LogKeyCommand::Move && command->select) || command->kind == LogKeyCommand::SelectAll)
        offerPrimarySelection();
    // End and Ctrl+End go back to following; Scroll Lock has already said.
    const bool toEnd = command->kind == LogKeyCommand::Move && !command->select
                    && (command->move == LogMove::EndOfLine || command->move == LogMove::EndOfDocument);
    if (toEnd)
        setFollowing(true);
    else if (command->kind != LogKeyCommand::ToggleFollow)
        operatorActed(valueBefore, selectionBefore);
    event->accept();
}

void LogView::perform(const LogKeyCommand &command, const QString &text)
{
    // Typing and deleting one character after another undo together;
    // anything else in between starts a new step.
    const bool runOfEdits = command.kind == LogKeyCommand::Type || command.kind == LogKeyCommand::DeleteBackward
                         || command.kind == LogKeyCommand::DeleteForward;
    if (!runOfEdits)
        m_undo.closeStep();
    switch (command.kind) {
    case LogKeyCommand::Move:
        moveCursor(m_edit.destination(command.move, command.select, pageRows()), command.select);
        break;
    case LogKeyCommand::SelectAll: selectAll(); break;
    case LogKeyCommand::Copy: copy(); break;
    case LogKeyCommand::Cut:
        copy();
        if (m_edit.hasSelection())
            insertText({});
        break;
    case LogKeyCommand::Paste: paste(); break;
    case LogKeyCommand::DeleteBackward:
    case LogKeyCommand::DeleteForward: {
        const auto selectionBefore = anchorAndCursor();
        const bool forward = command.kind == LogKeyCommand::DeleteForward;
        if (m_edit.selectForDeletion(forward))
            edit({}, forward ? LogUndoStack::Kind::DeletingForward : LogUndoStack::Kind::DeletingBackward,
                 selectionBefore);
        break;
    }
    case LogKeyCommand::DeleteWordBackward: deleteSelectionOr(LogMove::PreviousWord, LogUndoStack::Kind::Other); break;
    case LogKeyCommand::DeleteWordForward: deleteSelectionOr(LogMove::NextWord, LogUndoStack::Kind::Other); break;
    case LogKeyCommand::NewLine: insertText(QStringLiteral("\n")); break;
    case LogKeyCommand::Type: edit(text, LogUndoStack::Kind::Typing, anchorAndCursor()); break;
    case LogKeyCommand::Undo: undo(); break;
    case LogKeyCommand::Redo: redo(); break;
    case LogKeyCommand::ToggleFollow: setFollowing(!m_follow.following()); break;
    }
}

void LogView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        setFocus(Qt::MouseFocusReason);
        pastePrimarySelection(event->position().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_undo.closeStep();
    if (followMarkerRect().contains(event->position().toPoint())) {
        setFollowing(true);
        return;
    }
    m_pressValue = verticalScrollBar()->value();
    m_pressSelection = anchorAndCursor();
    m_dragging = true;
    const bool tripleClick = m_sinceDoubleClick.isValid()
                          && m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval()
                          && (event->position().toPoint() - m_doubleClickPoint).manhattanLength()
                                 < QApplication::startDragDistance();
    m_sinceDoubleClick.invalidate();
    if (tripleClick) {
        m_lineSelectionStart = positionAt(event->position().toPoint()).line;
        m_edit.selectLines(m_lineSelectionStart, m_lineSelectionStart);
        viewport()->update();
        return;
    }
    moveCursor(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LogView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (m_lineSelectionStart >= 0) {
        m_edit.selectLines(m_lineSelectionStart, positionAt(event->position().toPoint()).line);
        ensureCursorVisible();
        viewport()->update();
        return;
    }
    moveCursor(positionAt(event->position().toPoint()), true);
}

void LogView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        m_lineSelectionStart = -1;
        offerPrimarySelection();
        operatorActed(m_pressValue, m_pressSelection);
        if (m_keepToEnd)
            scheduleRefresh();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const auto selectionBefore = anchorAndCursor();
    m_edit.selectWord(positionAt(event->position().toPoint()));
    m_sinceDoubleClick.start();
    m_doubleClickPoint = event->position().toPoint();
    offerPrimarySelection();
    operatorActed(verticalScrollBar()->value(), selectionBefore);
    viewport()->update();
}

void LogView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        insertText(event->commitString());
    event->accept();
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) {
        qreal x = 0;
        const qint64 row = m_layout.rowOf(m_edit.cursor(), &x) - verticalScrollBar()->value();
        return QRectF(textLeft() + x, m_margin + qreal(row) * m_rowHeight, 1, m_rowHeight).toRect();
    }
    if (query == Qt::ImEnabled)
        return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}

// --- tool tip and context menu ------------------------------------------------

bool LogView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const qsizetype line = lineAt(help->pos());
        const QString details = line >= 0 ? lineDetails(store().at(line)) : QString();
        if (details.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), details, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LogView::addEditActions(QMenu *menu)
{
    QAction *undoAction = menu->addAction(tr("&Undo"), this, &LogView::undo);
    undoAction->setShortcut(QKeySequence::Undo);
    undoAction->setEnabled(canUndo());
    QAction *redoAction = menu->addAction(tr("&Redo"), this, &LogView::redo);
    redoAction->setShortcut(QKeySequence::Redo);
    redoAction->setEnabled(canRedo());
    menu->addSeparator();
    QAction *cut = menu->addAction(tr("Cu&t"), this, [this] {
        copy();
        insertText({});
    });
    cut->setShortcut(QKeySequence::Cut);
    const bool editable = !m_layout.filtered();
    cut->setEnabled(m_edit.hasSelection() && editable);
    QAction *copyAction = menu->addAction(tr("&Copy"), this, &LogView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(m_edit.hasSelection());
    QAction *pasteAction = menu->addAction(tr("&Paste"), this, &LogView::paste);
    pasteAction->setShortcut(QKeySequence::Paste);
    pasteAction->setEnabled(!QApplication::clipboard()->text().isEmpty() && editable);
    QAction *deleteAction = menu->addAction(tr("Delete"), this, [this] { insertText({}); });
    deleteAction->setEnabled(m_edit.hasSelection() && editable);
    menu->addSeparator();
    QAction *all = menu->addAction(tr("Select All"), this, &LogView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(store().size() > 0);
    menu->addAction(tr("Find..."), this, &LogView::openFind)->setShortcut(QKeySequence::Find);
}

void LogView::addViewActions(QMenu *menu)
{
    QAction *follow = menu->addAction(tr("Follow New Lines"));
    follow->setCheckable(true);
    follow->setChecked(m_follow.following());
    follow->setShortcut(QKeySequence(Qt::Key_ScrollLock));
    connect(follow, &QAction::toggled, this, &LogView::setFollowing);
    addColumnActions(menu);
    menu->addSeparator();
    addFilterKindActions(menu);
    addShowAllAction(menu);
}

void LogView::addExtenders(QMenu *menu, MenuPart part, qsizetype line) const
{
    for (const MenuExtender &extender : m_menuExtenders) {
        if (extender.part != part)
            continue;
        if (!menu->isEmpty() && !menu->actions().constLast()->isSeparator())
            menu->addSeparator();
        extender.add(menu, line);
    }
}

// The edit items, then only what applies to the line under the pointer
// (its device's lines, its device's commands), then the rest in submenus,
// so the menu stays short however much the window adds.
void LogView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    addEditActions(&menu);
    menu.addSeparator();
    const qsizetype line = lineAt(event->pos());
    if (!lineDevice(line).isEmpty())
        addDeviceFilterAction(&menu, line);
    if (isFiltered())
        addShowAllAction(&menu);
    addExtenders(&menu, MenuPart::Line, line);
    if (!menu.actions().constLast()->isSeparator())
        menu.addSeparator();
    QMenu *view = menu.addMenu(tr("View"));
    addViewActions(view);
    addExtenders(view, MenuPart::View, line);
    const std::pair<MenuPart, QString> submenus[] = {
        {MenuPart::File, tr("File")}, {MenuPart::Devices, tr("Devices")}, {MenuPart::Settings, tr("Settings")}};
    for (const auto &[part, title] : submenus) {
        auto *submenu = new QMenu(title, &menu);
        addExtenders(submenu, part, line);
        if (submenu->isEmpty())
            delete submenu;
        else
            menu.addMenu(submenu);
    }
    menu.exec(event->globalPos());
}
