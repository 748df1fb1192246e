#include "log_view.h"

#include "line_details.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

LogView::LogView(QWidget *parent) : QAbstractScrollArea(parent), m_log(new ConsoleLog(QString(), this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, 0);
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &LogView::refresh);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLog(*m_log);
}

// --- lines and rows ---------------------------------------------------------

qreal LogView::availableWidth() const
{
    return std::max<qreal>(viewport()->width() - 2 * m_margin, m_widths.narrow());
}

int LogView::rowsOfText(const QString &text) const
{
    return int(wrapRows(text, availableWidth(), m_widths).size());
}

int LogView::rowsOf(const LogLine &line) const
{
    if (line.isFrame())
        return frameLineRows(line.kind, line.bytes.size(), availableWidth(), m_widths);
    return rowsOfText(line.text);
}

QString LogView::lineText(qsizetype line) const
{
    return line < m_log->store().size() ? m_log->store().textAt(line) : QString();
}

// Short lines are wrapped again whenever asked: that is cheaper than keeping
// them. Long ones are kept until the lines or the width change.
LogView::Wrapped LogView::wrapped(qsizetype line) const
{
    if (line >= m_log->store().size()) {
        static const Wrapped emptyLine = std::make_shared<const WrappedLine>(WrappedLine{-1, {}, {RowSpan{}}});
        return emptyLine;
    }
    for (const Wrapped &known : m_longLines) {
        if (known->line == line)
            return known;
    }
    auto result = std::make_shared<WrappedLine>();
    result->line = line;
    result->text = m_log->store().textAt(line);
    result->spans = wrapRows(result->text, availableWidth(), m_widths);
    if (m_log->store().at(line).bytes.size() >= std::size_t(longLineBytes)) {
        if (m_longLines.size() == longLinesKept)
            m_longLines.erase(m_longLines.begin());
        m_longLines.push_back(result);
    }
    return result;
}

// The text goes in followed by a line break, so the log ends with an empty
// line: Ctrl+End puts the caret there and typing starts a line of the
// operator's own. A log that ends in typed text gets the line after it all
// the same, so the note stays a line of its own. A lone caret at the end
// moves on with the lines, as in a plain text field; a selection, and a drag
// in progress, stay on the text the operator chose.
void LogView::onLineAppended(const LogLine &line)
{
    LogStore &store = m_log->store();
    if (store.size() == 0)
        return;  // the log announces lines it does not keep
    const qsizetype index = store.size() - 1;
    // Where the log ended before this line came.
    const Position previousEnd = m_endsWithLineBreak || index == 0 ? Position{index, 0}
                                                                     : Position{index - 1, lineLength(index - 1)};
    const bool caretAtEnd = !hasSelection() && !m_dragging && m_cursor == previousEnd;
    const int rows = rowsOf(line);
    if (rows != 1)
        store.setRowsAt(index, rows);
    if (index % linesPerChunk == 0)
        m_rowsBeforeChunk.push_back(m_totalRows);
    m_totalRows += rows;
    m_endsWithLineBreak = true;
    if (caretAtEnd)
        m_cursor = m_anchor = documentEnd();
    m_keepToEnd = true;
    scheduleRefresh();
}

LogView::Position LogView::documentEnd() const
{
    const qsizetype last = lineCount() - 1;
    return {last, lineLength(last)};
}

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
    onCleared();
    m_endsWithLineBreak = store().size() > 0;  // as every appended line leaves it
    relayout();
}

void LogView::onCleared()
{
    forgetWrapped();
    std::vector<qint64>().swap(m_rowsBeforeChunk);
    m_totalRows = 0;
    m_endsWithLineBreak = false;
    m_cursor = m_anchor = {};
    m_dragging = false;
    updateScrollRange();
    viewport()->update();
}

// Everything depends on the width and the font; both are fixed once the
// window is up, so this runs at start and not again.
void LogView::relayout()
{
    m_widths = CharWidths(font());
    const QFontMetricsF metrics(font());
    m_rowHeight = metrics.ascent() + metrics.descent();
    m_ascent = metrics.ascent();
    forgetWrapped();
    for (qsizetype line = 0; line < m_log->store().size(); ++line) {
        const LogStore::Line stored = m_log->store().at(line);
        m_log->store().setRowsAt(line, stored.kind == LogLineKind::Text
                                    ? rowsOfText(stored.text())
                                    : frameLineRows(stored.kind, stored.bytes.size(), availableWidth(), m_widths));
    }
    rebuildRowIndex();
    updateScrollRange();
}

void LogView::rebuildRowIndex()
{
    m_rowsBeforeChunk.clear();
    m_totalRows = 0;
    for (qsizetype line = 0; line < m_log->store().size(); ++line) {
        if (line % linesPerChunk == 0)
            m_rowsBeforeChunk.push_back(m_totalRows);
        m_totalRows += m_log->store().rowsAt(line);
    }
}

qint64 LogView::firstRowOf(qsizetype line) const
{
    if (line >= m_log->store().size())
        return m_totalRows;
    const qsizetype chunk = line / linesPerChunk;
    qint64 row = m_rowsBeforeChunk[std::size_t(chunk)];
    for (qsizetype before = chunk * linesPerChunk; before < line; ++before)
        row += m_log->store().rowsAt(before);
    return row;
}

std::pair<qsizetype, int> LogView::lineOfRow(qint64 row) const
{
    if (row >= m_totalRows && hasEmptyLastLine())
        return {m_log->store().size(), 0};
    const auto chunk = std::upper_bound(m_rowsBeforeChunk.begin(), m_rowsBeforeChunk.end(), row) - m_rowsBeforeChunk.begin() - 1;
    qint64 first = m_rowsBeforeChunk[std::size_t(std::max<qsizetype>(chunk, 0))];
    for (qsizetype line = std::max<qsizetype>(chunk, 0) * linesPerChunk; line < m_log->store().size(); ++line) {
        const int rows = m_log->store().rowsAt(line);
        if (row < first + rows)
            return {line, int(row - first)};
        first += rows;
    }
    const qsizetype last = m_log->store().size() - 1;
    return {last, m_log->store().rowsAt(last) - 1};
}

int LogView::visibleRows() const
{
    return std::max(1, int((viewport()->height() - m_margin) / m_rowHeight));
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
    bar->setRange(0, int(std::max<qint64>(0, documentRows() - visibleRows())));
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
    // ones the operator is selecting. The view catches up on release.
    if (m_keepToEnd && !m_dragging) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        m_keepToEnd = false;
    }
    viewport()->update();
}

QString LogView::toPlainText() const
{
    QStringList lines;
    lines.reserve(m_log->store().size());
    for (qsizetype line = 0; line < m_log->store().size(); ++line)
        lines << m_log->store().textAt(line);
    return lines.join(u'\n');
}

QStringList LogView::rowTexts() const
{
    QStringList rows;
    for (qsizetype line = 0; line < lineCount(); ++line) {
        const Wrapped lineRows = wrapped(line);
        for (const RowSpan &span : lineRows->spans)
            rows << lineRows->text.mid(span.start, span.length);
    }
    return rows;
}

qsizetype LogView::lineLength(qsizetype line) const
{
    if (line >= m_log->store().size())
        return 0;
    if (m_log->store().at(line).bytes.size() >= std::size_t(longLineBytes))
        return wrapped(line)->text.size();
    return m_log->store().textAt(line).size();
}

// --- painting ---------------------------------------------------------------

void LogView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette &colours = palette();
    const qint64 firstRow = verticalScrollBar()->value();
    const auto [firstLine, rowWithin] = lineOfRow(firstRow);
    const auto [selectionStart, selectionEnd] = selection();
    const bool focused = hasFocus();
    qreal y = m_margin - rowWithin * m_rowHeight;
    for (qsizetype line = firstLine; line < lineCount() && y < viewport()->height(); ++line) {
        const Wrapped lineRows = wrapped(line);
        const QString &text = lineRows->text;
        const std::vector<RowSpan> &spans = lineRows->spans;
        // Only the rows from the first one on screen: a line can be taller
        // than the screen many times over.
        std::size_t r = 0;
        if (y + m_rowHeight <= 0) {
            r = std::size_t(std::floor(-y / m_rowHeight));
            y += qreal(r) * m_rowHeight;
        }
        for (; r < spans.size() && y < viewport()->height(); ++r, y += m_rowHeight) {
            if (y + m_rowHeight <= 0)
                continue;
            const RowSpan &span = spans[r];
            const QStringView row = QStringView(text).mid(span.start, span.length);
            // The selected part of this row, in columns.
            qsizetype from = span.length, to = span.length;
            if (hasSelection() && Position{line, span.start + span.length} > selectionStart
                && Position{line, span.start} < selectionEnd) {
                from = selectionStart.line == line ? std::max<qsizetype>(0, selectionStart.column - span.start) : 0;
                to = selectionEnd.line == line ? std::min(span.length, selectionEnd.column - span.start) : span.length;
            }
            const qreal x0 = m_margin;
            const qreal xFrom = x0 + m_widths.of(row.left(from)), xTo = xFrom + m_widths.of(row.mid(from, to - from));
            painter.setPen(colours.color(QPalette::Text));
            painter.drawText(QPointF(x0, y + m_ascent), row.left(from).toString());
            if (to > from) {
                painter.fillRect(QRectF(xFrom, y, xTo - xFrom, m_rowHeight), colours.color(QPalette::Highlight));
                painter.setPen(colours.color(QPalette::HighlightedText));
                painter.drawText(QPointF(xFrom, y + m_ascent), row.mid(from, to - from).toString());
                painter.setPen(colours.color(QPalette::Text));
            }
            painter.drawText(QPointF(xTo, y + m_ascent), row.mid(to).toString());
            const bool lastRow = r + 1 == spans.size();
            if (focused && m_cursor.line == line && m_cursor.column >= span.start
                && (m_cursor.column < span.start + span.length || (lastRow && m_cursor.column == span.start + span.length))) {
                const qreal x = x0 + m_widths.of(row.left(m_cursor.column - span.start));
                painter.fillRect(QRectF(x, y, 1, m_rowHeight), colours.color(QPalette::Text));
            }
        }
    }
}

bool LogView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const qsizetype line = lineAt(help->pos());
        const QString details = line >= 0 ? lineDetails(m_log->store().at(line)) : QString();
        if (details.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), details, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void LogView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

// --- positions, caret and selection --------------------------------------------

qint64 LogView::rowOfPosition(const Position &position, qreal *x) const
{
    const Wrapped lineRows = wrapped(position.line);
    const std::vector<RowSpan> &spans = lineRows->spans;
    // The row holding the column: the last whose start is not past it.
    const auto after = std::upper_bound(spans.begin() + 1, spans.end(), position.column,
                                        [](qsizetype column, const RowSpan &span) { return column < span.start; });
    const std::size_t r = std::size_t(after - spans.begin()) - 1;
    if (x)
        *x = m_widths.of(QStringView(lineRows->text).mid(spans[r].start, position.column - spans[r].start));
    return firstRowOf(position.line) + qint64(r);
}

LogView::Position LogView::positionInRow(qint64 row, qreal x) const
{
    row = std::clamp<qint64>(row, 0, documentRows() - 1);
    const auto [line, within] = lineOfRow(row);
    const Wrapped lineRows = wrapped(line);
    const QString &text = lineRows->text;
    const std::vector<RowSpan> &spans = lineRows->spans;
    const RowSpan &span = spans[std::size_t(std::min<int>(within, int(spans.size()) - 1))];
    const bool lastRow = std::size_t(within) + 1 >= spans.size();
    // A row's end is the next row's start; on a wrapped row the caret stops
    // before the character the row ends with.
    const qsizetype lastColumn = lastRow ? span.length : std::max<qsizetype>(0, span.length - 1);
    qreal acc = 0;
    qsizetype column = 0;
    while (column < lastColumn) {
        const qreal w = m_widths.of(text[span.start + column]);
        if (x < acc + w / 2)
            break;
        acc += w;
        ++column;
    }
    return {line, span.start + column};
}

LogView::Position LogView::positionAt(QPoint viewportPoint) const
{
    const qint64 row = verticalScrollBar()->value() + qint64(std::floor((viewportPoint.y() - m_margin) / m_rowHeight));
    return positionInRow(row, viewportPoint.x() - m_margin);
}

qsizetype LogView::lineAt(QPoint viewportPoint) const
{
    const qint64 row = verticalScrollBar()->value() + qint64(std::floor((viewportPoint.y() - m_margin) / m_rowHeight));
    if (row < 0 || row >= m_totalRows)
        return -1;
    return lineOfRow(row).first;
}

std::pair<LogView::Position, LogView::Position> LogView::selection() const
{
    return {std::min(m_cursor, m_anchor), std::max(m_cursor, m_anchor)};
}

QString LogView::selectedText() const
{
    const auto [from, to] = selection();
    if (from == to)
        return {};
    QStringList parts;
    for (qsizetype line = from.line; line <= to.line; ++line) {
        const QString text = lineText(line);
        const qsizetype start = line == from.line ? from.column : 0;
        const qsizetype end = line == to.line ? to.column : text.size();
        parts << text.mid(start, end - start);
    }
    return parts.join(u'\n');
}

void LogView::selectAll()
{
    m_anchor = {};
    m_cursor = documentEnd();
    viewport()->update();
}

void LogView::copy() const
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void LogView::paste()
{
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        insertText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'));
}

void LogView::moveCursor(const Position &to, bool select)
{
    m_cursor = to;
    if (!select)
        m_anchor = m_cursor;
    ensureCursorVisible();
    viewport()->update();
}

void LogView::ensureCursorVisible()
{
    QScrollBar *bar = verticalScrollBar();
    const qint64 row = rowOfPosition(m_cursor);
    if (row < bar->value())
        bar->setValue(int(row));
    else if (row >= bar->value() + visibleRows())
        bar->setValue(int(row - visibleRows() + 1));
}

// The operator's edit changes only the lines it touches. An edit that
// reaches the end and leaves the last line empty leaves the log ending with
// a line break; one that leaves text there makes that text the last line.
void LogView::insertText(const QString &text)
{
    const auto [from, to] = selection();
    const QString joined = lineText(from.line).left(from.column) + text + lineText(to.line).mid(to.column);
    QStringList lines = joined.split(u'\n');
    const qsizetype replaced = std::max<qsizetype>(0, std::min(to.line + 1, m_log->store().size()) - from.line);
    bool endsWithLineBreak = m_endsWithLineBreak;
    if (to.line == lineCount() - 1) {
        endsWithLineBreak = lines.last().isEmpty();
        if (endsWithLineBreak)
            lines.removeLast();
    }
    const qsizetype newLines = text.count(u'\n');
    const Position caret{from.line + newLines, (newLines ? 0 : from.column) + text.size() - (text.lastIndexOf(u'\n') + 1)};

    forgetWrapped();
    std::vector<int> rows;
    rows.reserve(std::size_t(lines.size()));
    Wrapped caretLine;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto lineRows = std::make_shared<const WrappedLine>(
            WrappedLine{from.line + i, lines[i], wrapRows(lines[i], availableWidth(), m_widths)});
        rows.push_back(int(lineRows->spans.size()));
        if (lineRows->line == caret.line)
            caretLine = std::move(lineRows);
    }
    m_log->replaceLines(from.line, replaced, lines, rows);
    m_endsWithLineBreak = endsWithLineBreak && m_log->store().size() > 0;
    // The caret's line is asked about next, to show the caret and to paint.
    if (caretLine && m_log->store().at(caret.line).bytes.size() >= std::size_t(longLineBytes))
        m_longLines.push_back(std::move(caretLine));
    rebuildRowIndex();
    updateScrollRange();
    moveCursor(caret, false);
}

// --- input --------------------------------------------------------------------

void LogView::keyPressEvent(QKeyEvent *event)
{
    const bool atStart = m_cursor == Position{};
    const qsizetype lastLine = lineCount() - 1;
    const Position end = documentEnd();
    const auto nextChar = [&](const Position &p) {
        if (p.column < lineLength(p.line))
            return Position{p.line, p.column + 1};
        return p.line < lastLine ? Position{p.line + 1, 0} : p;
    };
    const auto previousChar = [&](const Position &p) {
        if (p.column > 0)
            return Position{p.line, p.column - 1};
        return p.line > 0 ? Position{p.line - 1, lineLength(p.line - 1)} : p;
    };
    const auto byRows = [&](qint64 rows, bool select) {
        qreal x = 0;
        const qint64 row = rowOfPosition(m_cursor, &x) + rows;
        if (row < 0)
            moveCursor({}, select);
        else if (row >= documentRows())
            moveCursor(end, select);
        else
            moveCursor(positionInRow(row, x), select);
    };
    const auto rowEdge = [&](bool toEnd, bool select) {
        qreal x = 0;
        const qint64 row = rowOfPosition(m_cursor, &x);
        moveCursor(positionInRow(row, toEnd ? 1e9 : -1), select);
    };

    if (event == QKeySequence::SelectAll)
        selectAll();
    else if (event == QKeySequence::Copy)
        copy();
    else if (event == QKeySequence::Cut) {
        copy();
        if (hasSelection())
            insertText({});
    } else if (event == QKeySequence::Paste)
        paste();
    else if (event == QKeySequence::MoveToNextChar || event == QKeySequence::SelectNextChar)
        moveCursor(hasSelection() && event == QKeySequence::MoveToNextChar ? selection().second : nextChar(m_cursor),
                   event == QKeySequence::SelectNextChar);
    else if (event == QKeySequence::MoveToPreviousChar || event == QKeySequence::SelectPreviousChar)
        moveCursor(hasSelection() && event == QKeySequence::MoveToPreviousChar ? selection().first : previousChar(m_cursor),
                   event == QKeySequence::SelectPreviousChar);
    else if (event == QKeySequence::MoveToNextLine || event == QKeySequence::SelectNextLine)
        byRows(1, event == QKeySequence::SelectNextLine);
    else if (event == QKeySequence::MoveToPreviousLine || event == QKeySequence::SelectPreviousLine)
        byRows(-1, event == QKeySequence::SelectPreviousLine);
    else if (event == QKeySequence::MoveToNextPage || event == QKeySequence::SelectNextPage)
        byRows(pageRows(), event == QKeySequence::SelectNextPage);
    else if (event == QKeySequence::MoveToPreviousPage || event == QKeySequence::SelectPreviousPage)
        byRows(-pageRows(), event == QKeySequence::SelectPreviousPage);
    else if (event == QKeySequence::MoveToStartOfLine || event == QKeySequence::SelectStartOfLine)
        rowEdge(false, event == QKeySequence::SelectStartOfLine);
    else if (event == QKeySequence::MoveToEndOfLine || event == QKeySequence::SelectEndOfLine)
        rowEdge(true, event == QKeySequence::SelectEndOfLine);
    else if (event == QKeySequence::MoveToStartOfDocument || event == QKeySequence::SelectStartOfDocument)
        moveCursor({}, event == QKeySequence::SelectStartOfDocument);
    else if (event == QKeySequence::MoveToEndOfDocument || event == QKeySequence::SelectEndOfDocument)
        moveCursor(end, event == QKeySequence::SelectEndOfDocument);
    else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        if (!hasSelection() && !atStart)
            m_anchor = previousChar(m_cursor);
        if (hasSelection())
            insertText({});
    } else if (event == QKeySequence::Delete) {
        if (!hasSelection())
            m_anchor = nextChar(m_cursor);
        if (hasSelection())
            insertText({});
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        insertText(QStringLiteral("\n"));
    else if (!event->text().isEmpty() && event->text().front().isPrint() && !(event->modifiers() & Qt::ControlModifier))
        insertText(event->text());
    else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LogView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    moveCursor(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LogView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        moveCursor(positionAt(event->position().toPoint()), true);
}

void LogView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        if (m_keepToEnd)
            scheduleRefresh();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const Position at = positionAt(event->position().toPoint());
    const QString text = lineText(at.line);
    qsizetype start = at.column, end = at.column;
    while (start > 0 && text[start - 1] != u' ')
        --start;
    while (end < text.size() && text[end] != u' ')
        ++end;
    m_anchor = {at.line, start};
    m_cursor = {at.line, end};
    viewport()->update();
}

void LogView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *cut = menu.addAction(tr("Cu&t"), this, [this] {
        copy();
        insertText({});
    });
    cut->setShortcut(QKeySequence::Cut);
    cut->setEnabled(hasSelection());
    QAction *copyAction = menu.addAction(tr("&Copy"), this, &LogView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction *pasteAction = menu.addAction(tr("&Paste"), this, &LogView::paste);
    pasteAction->setShortcut(QKeySequence::Paste);
    pasteAction->setEnabled(!QApplication::clipboard()->text().isEmpty());
    QAction *deleteAction = menu.addAction(tr("Delete"), this, [this] { insertText({}); });
    deleteAction->setEnabled(hasSelection());
    menu.addSeparator();
    QAction *all = menu.addAction(tr("Select All"), this, &LogView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(m_log->store().size() > 0);
    if (m_menuExtender) {
        menu.addSeparator();
        m_menuExtender(&menu);
    }
    menu.exec(event->globalPos());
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
        const qint64 row = rowOfPosition(m_cursor, &x) - verticalScrollBar()->value();
        return QRectF(m_margin + x, m_margin + qreal(row) * m_rowHeight, 1, m_rowHeight).toRect();
    }
    if (query == Qt::ImEnabled)
        return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}
