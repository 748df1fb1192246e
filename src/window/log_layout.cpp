// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_layout.h"

#include <algorithm>

LogLayout::LogLayout(ConsoleLog &log) : m_log(&log), m_index(log.store()), m_shownIndex(log.store()) {}

void LogLayout::setLog(ConsoleLog &log)
{
    m_log = &log;
    m_shown = nullptr;
    m_index.setStore(log.store());
    m_shownIndex.setStore(log.store());
    forgetWrapped();
    m_endsWithLineBreak = store().size() > 0;  // as every appended line leaves it
}

void LogLayout::setShownLines(const std::deque<qsizetype> *shown)
{
    m_shown = shown;
    forgetWrapped();
    m_shownIndex.setShownLines(shown);
    if (shown)
        m_shownIndex.rebuild();
}

void LogLayout::shownLinesAdded(qsizetype first)
{
    if (m_shown)
        m_shownIndex.rebuildFrom(first);
}

qsizetype LogLayout::lineOfStoreLine(qsizetype storeLine) const
{
    if (!m_shown)
        return storeLine;
    return qsizetype(std::lower_bound(m_shown->begin(), m_shown->end(), storeLine) - m_shown->begin());
}

int LogLayout::rowsOf(LogLineKind kind, std::size_t byteCount, const QString &text) const
{
    if (kind != LogLineKind::Text)
        return frameLineRows(kind, byteCount, m_width, m_widths);
    return int(wrapRows(text, m_width, m_widths).size());
}

// Everything depends on the width and the font; both are fixed once the
// window is up, so this runs at start and not again.
void LogLayout::relayout(const QFont &font, qreal width)
{
    m_widths = CharWidths(font);
    m_width = std::max(width, m_widths.narrow());
    forgetWrapped();
    LogStore &lines = m_log->store();
    for (qsizetype line = 0; line < lines.size(); ++line) {
        const LogStore::Line stored = lines.at(line);
        lines.setRowsAt(line, rowsOf(stored.kind, stored.bytes.size(),
                                     stored.kind == LogLineKind::Text ? stored.rendered() : QString()));
    }
    m_index.rebuild();
    if (m_shown)
        m_shownIndex.rebuild();
}

// The text goes in followed by a line break, so the log ends with an empty
// line: Ctrl+End puts the caret there and typing starts a line of the
// operator's own. While that line has no line break after it, the lines
// that come go in above it, so a note typed while devices send stays one
// line. A log that ends in other text (a console line whose line break the
// operator deleted) gets the line after it all the same.
LogLayout::Appended LogLayout::lineAppended(const LogLine &line)
{
    LogStore &lines = m_log->store();
    Appended appended;
    appended.storeLine = lines.size() - 1;
    appended.beforeTyped = !m_endsWithLineBreak && appended.storeLine > 0 && lines.at(appended.storeLine - 1).typed;
    if (appended.beforeTyped) {
        m_log->moveLastLineBefore(--appended.storeLine);
        forgetWrapped();  // the typed line's number changed
    }
    const int rows = rowsOf(line.kind, line.bytes.size(), line.text);
    if (rows != 1)
        lines.setRowsAt(appended.storeLine, rows);
    if (appended.beforeTyped) {
        m_index.rebuildFrom(appended.storeLine);
        return appended;
    }
    m_index.appended();
    // A filtered view is told which new lines it shows (shownLinesAdded).
    const qsizetype index = appended.storeLine;
    if (m_shown)
        appended.previousEnd = {keptLineCount(), 0};
    else
        appended.previousEnd = m_endsWithLineBreak || index == 0 ? LogPosition{index, 0}
                                                                 : LogPosition{index - 1, lineLength(index - 1)};
    m_endsWithLineBreak = true;
    return appended;
}

void LogLayout::cleared()
{
    forgetWrapped();
    m_index.clear();
    m_shownIndex.clear();
    m_endsWithLineBreak = false;
}

void LogLayout::apply(const LogEdit &edit)
{
    forgetWrapped();
    std::vector<int> rows;
    rows.reserve(std::size_t(edit.lines.size()));
    Wrapped caretLine;
    for (qsizetype i = 0; i < edit.lines.size(); ++i) {
        auto lineRows = std::make_shared<const WrappedLine>(
            WrappedLine{edit.first + i, edit.lines[i], wrapRows(edit.lines[i], m_width, m_widths)});
        rows.push_back(int(lineRows->spans.size()));
        if (lineRows->line == edit.caret.line)
            caretLine = std::move(lineRows);
    }
    m_log->replaceLines(edit.first, edit.replaced, edit.lines, rows);
    m_endsWithLineBreak = edit.endsWithLineBreak && store().size() > 0;
    // The caret's line is asked about next, to show the caret and to paint.
    if (caretLine && store().at(edit.caret.line).bytes.size() >= std::size_t(longLineBytes))
        m_longLines.push_back(std::move(caretLine));
    m_index.rebuildFrom(edit.first);
}

void LogLayout::restore(qsizetype first, qsizetype replaced, const std::vector<KeptLine> &lines, bool endsWithLineBreak)
{
    forgetWrapped();
    std::vector<LogLine> views;
    std::vector<int> rows;
    views.reserve(lines.size());
    rows.reserve(lines.size());
    for (const KeptLine &kept : lines) {
        views.push_back(kept.line());
        const QString text = kept.kind == LogLineKind::Text ? QString::fromStdString(kept.bytes) : QString();
        rows.push_back(rowsOf(kept.kind, kept.bytes.size(), text));
    }
    m_log->restoreLines(first, replaced, views, rows);
    m_endsWithLineBreak = endsWithLineBreak && store().size() > 0;
    m_index.rebuildFrom(first);
}

QString LogLayout::lineText(qsizetype line) const
{
    return line < keptLineCount() ? store().textAt(storeLine(line)) : QString();
}

qsizetype LogLayout::lineLength(qsizetype line) const
{
    if (line >= keptLineCount())
        return 0;
    if (store().at(storeLine(line)).bytes.size() >= std::size_t(longLineBytes))
        return wrapped(line)->text.size();
    return store().textAt(storeLine(line)).size();
}

// Short lines are wrapped again whenever asked: that is cheaper than keeping
// them. Long ones are kept until the lines or the width change.
LogLayout::Wrapped LogLayout::wrapped(qsizetype line) const
{
    if (line >= keptLineCount()) {
        static const Wrapped emptyLine = std::make_shared<const WrappedLine>(WrappedLine{-1, {}, {RowSpan{}}});
        return emptyLine;
    }
    for (const Wrapped &known : m_longLines) {
        if (known->line == line)
            return known;
    }
    auto result = std::make_shared<WrappedLine>();
    result->line = line;
    result->text = store().textAt(storeLine(line));
    result->spans = wrapRows(result->text, m_width, m_widths);
    if (store().at(storeLine(line)).bytes.size() >= std::size_t(longLineBytes)) {
        if (m_longLines.size() == longLinesKept)
            m_longLines.erase(m_longLines.begin());
        m_longLines.push_back(result);
    }
    return result;
}

std::pair<qsizetype, int> LogLayout::lineOfRow(qint64 row) const
{
    if (row >= index().totalRows() && hasEmptyLastLine())
        return {keptLineCount(), 0};
    return index().lineOfRow(row);
}

qint64 LogLayout::rowOf(const LogPosition &position, qreal *x) const
{
    const Wrapped lineRows = wrapped(position.line);
    const std::vector<RowSpan> &spans = lineRows->spans;
    // The row holding the column: the last whose start is not past it.
    const auto after = std::upper_bound(spans.begin() + 1, spans.end(), position.column,
                                        [](qsizetype column, const RowSpan &span) { return column < span.start; });
    const std::size_t r = std::size_t(after - spans.begin()) - 1;
    if (x)
        *x = m_widths.of(QStringView(lineRows->text).mid(spans[r].start, position.column - spans[r].start));
    return index().firstRowOf(position.line) + qint64(r);
}

LogPosition LogLayout::positionInRow(qint64 row, qreal x) const
{
    row = std::clamp<qint64>(row, 0, rowCount() - 1);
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
