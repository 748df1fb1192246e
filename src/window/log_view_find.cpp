// SPDX-License-Identifier: GPL-3.0-or-later
// The log view's find and filter: the bar and the band laid over the view,
// the context menu's filter items, and what the view does with the
// results the scans in src/log report. The searching and filtering
// themselves know no widget (find_results.h, filtered_lines.h).
#include "log_view.h"

#include "log_filter_band.h"
#include "log_find_bar.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <numeric>

// The scans are bound to the shown log's store; another log, new ones.
void LogView::bindFindAndFilter()
{
    if (!m_findBar) {
        m_findBar = new LogFindBar(this);
        connect(m_findBar, &LogFindBar::queryChanged, this, [this](const QString &query) {
            m_currentMatch = 0;
            m_find->setQuery(parseLineQuery(query), m_filter->filter());
            viewport()->update();
        });
        connect(m_findBar, &LogFindBar::next, this, [this] { findNext(false); });
        connect(m_findBar, &LogFindBar::previous, this, [this] { findNext(true); });
        connect(m_findBar, &LogFindBar::closed, this, &LogView::closeFind);
        m_filterBand = new LogFilterBand(this);
        connect(m_filterBand, &LogFilterBand::showAll, this, [this] { setFilter(std::nullopt); });
    }
    delete m_find;
    delete m_filter;
    m_filter = new FilteredLines(store(), this);
    m_find = new FindResults(store(), this);
    connect(m_filter, &FilteredLines::reset, this, &LogView::onFilterReset);
    connect(m_filter, &FilteredLines::linesAdded, this, &LogView::onFilterLinesAdded);
    connect(m_filter, &FilteredLines::progress, this, &LogView::updateFilterBand);
    connect(m_filter, &FilteredLines::finished, this, &LogView::updateFilterBand);
    connect(m_find, &FindResults::changed, this, [this] {
        updateFindStatus();
        viewport()->update();
    });
    connect(m_find, &FindResults::progress, this, &LogView::updateFindStatus);
    connect(m_find, &FindResults::finished, this, &LogView::updateFindStatus);
    m_findBar->hide();
    m_filterBand->hide();
    m_currentMatch = 0;
}

void LogView::placeOverlays()
{
    if (!m_findBar)
        return;
    const QRect area = viewport()->geometry();
    const int barHeight = m_findBar->sizeHint().height();
    m_findBar->setGeometry(area.left(), area.bottom() + 1 - barHeight, area.width(), barHeight);
    const QSize band = m_filterBand->sizeHint();
    m_filterBand->setGeometry(area.right() + 1 - band.width(), area.top(), band.width(), band.height());
}

qsizetype LogView::storeLineOf(qsizetype line) const
{
    return line < m_layout.keptLineCount() ? m_layout.storeLine(line) : store().size();
}

// --- find -------------------------------------------------------------------

void LogView::openFind()
{
    placeOverlays();
    const bool wasOpen = !m_findBar->isHidden();
    m_findBar->open();
    keepEndInView();
    if (!wasOpen && !m_findBar->query().isEmpty()) {
        m_currentMatch = 0;
        m_find->setQuery(parseLineQuery(m_findBar->query()), m_filter->filter());
    }
    viewport()->update();
}

void LogView::closeFind()
{
    m_findBar->hide();
    keepEndInView();
    m_find->setQuery({});
    m_currentMatch = 0;
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

// The bar took rows from the view or gave them back: a following view still
// ends at the log's end.
void LogView::keepEndInView()
{
    updateScrollRange();
    if (m_follow.following())
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool LogView::findKey(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Find)) {
        openFind();
    } else if (event->key() == Qt::Key_F3 && !(event->modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier)) {
        if (m_findBar->isHidden())
            openFind();
        findNext(event->modifiers() & Qt::ShiftModifier);
    } else if (event->key() == Qt::Key_Escape && !m_findBar->isHidden()) {
        closeFind();
    } else {
        return false;
    }
    event->accept();
    return true;
}

// From the selection: a selected match is passed over either way, so Enter
// after Enter walks the matches. Moving to one holds the view on it, as a
// selection made by hand does.
bool LogView::findNext(bool backward)
{
    const auto [start, end] = m_edit.selection();
    const std::optional<FindResults::Match> match = backward ? m_find->previous(storeLineOf(start.line), start.column)
                                                             : m_find->next(storeLineOf(end.line), end.column);
    if (!match)
        return false;
    const qsizetype line = m_layout.lineOfStoreLine(match->line);
    if (line >= m_layout.keptLineCount() || m_layout.storeLine(line) != match->line)
        return false;  // not shown yet: the filter's walk has not come to it
    m_edit.moveTo({line, match->span.start}, false);
    m_edit.moveTo({line, match->span.start + match->span.length}, true);
    m_follow.hold();
    // On screen (above the find bar): in the middle if it was off.
    QScrollBar *bar = verticalScrollBar();
    const qint64 row = m_layout.rowOf(m_edit.cursor(), nullptr);
    if (row < bar->value() || row >= bar->value() + visibleRows())
        bar->setValue(int(std::max<qint64>(0, row - visibleRows() / 2)));
    m_currentMatch = match->ordinal;
    updateFindStatus();
    viewport()->update();
    return true;
}

void LogView::updateFindStatus()
{
    if (!m_find->active()) {
        m_findBar->setStatus({});
        return;
    }
    if (m_find->scanning()) {
        m_findBar->setStatus(tr("Searching\u2026 %1 %").arg(m_find->percent()));
        return;
    }
    const qint64 count = m_find->count();
    if (count == 0)
        m_findBar->setStatus(tr("No matches"));
    else if (m_currentMatch > 0 && m_currentMatch <= count)
        m_findBar->setStatus(tr("%1 of %2").arg(m_currentMatch).arg(count));
    else
        m_findBar->setStatus(count == 1 ? tr("1 match") : tr("%1 matches").arg(count));
}

// --- filter -----------------------------------------------------------------

void LogView::setFilter(std::optional<LineFilter> filter)
{
    if (filter && filter->isEmpty())
        filter.reset();
    if (filter == m_filter->filter())
        return;
    m_caretLineBeforeFilter = storeLineOf(m_edit.cursor().line);
    m_filter->setFilter(std::move(filter));
    m_caretLineBeforeFilter = -1;
    if (m_find->active()) {
        m_currentMatch = 0;
        m_find->setQuery(m_find->query(), m_filter->filter());
    }
}

// Another filter, or none: the caret and the view start again. Showing every
// line again keeps the caret on the log's line it was on.
void LogView::onFilterReset()
{
    const qsizetype caretLine = m_caretLineBeforeFilter;
    const bool held = !m_follow.following();
    m_layout.setShownLines(m_filter->active() ? &m_filter->lines() : nullptr);
    m_edit.reset();
    m_dragging = false;
    if (!m_filter->active() && held && caretLine >= 0 && caretLine < store().size()) {
        updateScrollRange();
        moveCursor({caretLine, 0}, false);
    } else {
        setFollowing(true);
    }
    updateFilterBand();
    updateScrollRange();
    viewport()->update();
}

void LogView::onFilterLinesAdded(qsizetype first, qsizetype count)
{
    m_layout.shownLinesAdded(first);
    m_follow.linesShown(count);
    m_keepToEnd = true;
    scheduleRefresh();
}

void LogView::updateFilterBand()
{
    if (!m_filter->active()) {
        m_filterBand->hide();
        return;
    }
    QString text = tr("Filtered: %1 (read-only)").arg(m_filter->filter()->description());
    if (m_filter->scanning())
        text += QStringLiteral(" \u2014 %1 %").arg(m_filter->percent());
    m_filterBand->setText(text);
    placeOverlays();
    m_filterBand->show();
    m_filterBand->raise();
}

std::vector<qsizetype> LogView::shownLines() const
{
    if (m_filter->active())
        return {m_filter->lines().begin(), m_filter->lines().end()};
    std::vector<qsizetype> lines(std::size_t(store().size()));
    std::iota(lines.begin(), lines.end(), qsizetype(0));
    return lines;
}

// The items combine: a device with a kind of line and with bad frames. Each
// is checked while the filter has it; picking it adds it to the filter, or
// takes it away again. Events and bad frames rule each other out.
void LogView::addFilterActions(QMenu *menu, qsizetype line)
{
    addDeviceFilterAction(menu, line);
    addFilterKindActions(menu);
    addShowAllAction(menu);
}

QString LogView::lineDevice(qsizetype line) const
{
    return line >= 0 && line < store().size() ? lineAddress(store().at(line)) : QString();
}

namespace {
QAction *addFilterItem(QMenu *menu, LogView *view, const QString &text, bool checked, const LineFilter &picked)
{
    QAction *action = menu->addAction(text, view, [view, picked] { view->setFilter(picked); });
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}
}  // namespace

void LogView::addDeviceFilterAction(QMenu *menu, qsizetype line, const QString &address)
{
    const LineFilter current = m_filter->filter().value_or(LineFilter());
    QString device = address.isEmpty() ? lineDevice(line) : address;
    if (device.isEmpty())
        device = current.address;
    LineFilter withDevice = current;
    withDevice.address = current.address == device ? QString() : device;
    addFilterItem(menu, this,
                  device.isEmpty() ? tr("Show Only This Device's Lines") : tr("Show Only %1's Lines").arg(device),
                  !device.isEmpty() && current.address == device, withDevice)
        ->setEnabled(!device.isEmpty());
}

void LogView::addFilterKindActions(QMenu *menu)
{
    const LineFilter current = m_filter->filter().value_or(LineFilter());
    const auto addKind = [&](const QString &text, LineFilter::Kind kind) {
        LineFilter picked = current;
        picked.kind = current.kind == kind ? LineFilter::Kind::All : kind;
        if (picked.kind == LineFilter::Kind::Events)
            picked.badFramesOnly = false;
        addFilterItem(menu, this, text, current.kind == kind, picked);
    };
    addKind(tr("Show Only Received Frames"), LineFilter::Kind::Received);
    addKind(tr("Show Only Sent Frames"), LineFilter::Kind::Sent);
    addKind(tr("Show Only Events"), LineFilter::Kind::Events);
    LineFilter bad = current;
    bad.badFramesOnly = !current.badFramesOnly;
    if (bad.badFramesOnly && bad.kind == LineFilter::Kind::Events)
        bad.kind = LineFilter::Kind::All;
    addFilterItem(menu, this, tr("Show Only Bad Frames"), current.badFramesOnly, bad);
}

QAction *LogView::addShowAllAction(QMenu *menu)
{
    QAction *all = menu->addAction(tr("Show All"), this, [this] { setFilter(std::nullopt); });
    all->setEnabled(m_filter->active());
    return all;
}
