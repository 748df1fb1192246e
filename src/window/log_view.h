// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log view made for the console's logs: the lines live in a LogStore, only
// the rows on screen are painted, rows come from arithmetic on the view's
// fixed-pitch font, and however many lines arrive in one turn of the event
// loop, the view repaints once. It behaves as a plain text field does for the
// operator: scrolling, selection with mouse and keyboard, Copy and Select
// All, typing, deleting, pasting and Enter; lines the console appends always
// go to the end, each followed by a line break, and the view keeps to the
// end when they do, until the operator scrolls up or selects: then it holds
// where the operator put it, a marker counting the lines that came since,
// until End, a click on the marker or a scroll to the end follows again
// (LogFollow keeps that state). The lines' rows are LogLayout's, the caret and the edits
// LogEditModel's, the operator's edits to take back LogUndoStack's; the view
// paints and turns events into their calls. As a text field does, it also
// undoes and redoes, moves and deletes by words, selects a line on a triple
// click, offers its selection as the X11 primary selection (a middle click
// pastes that one at the click), and frames itself while it has the focus.

#include "console_log.h"
#include "filtered_lines.h"
#include "find_results.h"
#include "log_columns.h"
#include "log_edit_model.h"
#include "log_follow.h"
#include "log_layout.h"
#include "log_row_painter.h"
#include "log_undo.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class LogFilterBand;
class LogFindBar;
class QMenu;
class QPainter;
struct LogKeyCommand;

class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(QWidget *parent = nullptr);

    // The log shown, which keeps the lines; the view starts with an empty
    // one of its own, as a text field starts with an empty document.
    ConsoleLog &log() const { return *m_log; }
    void setLog(ConsoleLog &log);
    const LogStore &store() const { return m_log->store(); }
    // The log's lines joined by line breaks, as Save As writes them: without
    // the line break that ends the last one.
    QString toPlainText() const;
    // Whether the log ends with a line break (it does after every line the
    // console appends), leaving an empty line at its end for the caret.
    bool endsWithLineBreak() const { return m_layout.endsWithLineBreak(); }
    // Every row on screen and off it, as the view breaks the lines.
    QStringList rowTexts() const;

    // Where the operator's caret and selection are, as (line, column).
    using Position = LogPosition;
    Position cursorPosition() const { return m_edit.cursor(); }
    QString selectedText() const { return m_edit.selectedText(); }
    void selectAll();
    void copy() const;
    void paste();
    // Replaces the selection (or inserts at the caret) as typing does.
    void insertText(const QString &text);

    // The operator's edits taken back and made again; CLEAR forgets them.
    bool canUndo() const { return m_undo.canUndo() && !m_layout.filtered(); }
    bool canRedo() const { return m_undo.canRedo() && !m_layout.filtered(); }
    void undo();
    void redo();

    // Where an owner's group of items goes in the context menu: with the
    // line under the pointer (the extender is given its log line, -1 for
    // none), or in one of the submenus that hold the rest.
    enum class MenuPart { Line, View, File, Devices, Settings };
    // After the groups added before it in that part.
    void addContextMenuExtender(MenuPart part, std::function<void(QMenu *, qsizetype line)> extender)
    {
        m_menuExtenders.push_back({part, std::move(extender)});
    }
    // Undo, Redo, Cut, Copy, Paste, Delete, Select All and Find..., as
    // they apply now: the context menu's and the window's Edit menu.
    void addEditActions(QMenu *menu);
    // Follow New Lines, the columns, and the filters by kind: the context
    // menu's View submenu and the window's View menu.
    void addViewActions(QMenu *menu);

    // Whether the view keeps to the end as lines arrive, or holds still.
    bool isFollowing() const { return m_follow.following(); }
    // Following again goes to the end at once.
    void setFollowing(bool following);
    // Lines shown that came since the view began to hold.
    qint64 newLinesWhileHeld() const { return m_follow.newLines(); }
    // Where the marker of a holding view is, in the viewport; a click there
    // follows again. Empty while the view follows, and while no line it
    // shows came since it began to hold.
    QRect followMarkerRect() const;

    // The log's line under a point of the viewport, or -1.
    qsizetype lineAt(QPoint viewportPoint) const;

    // Find (Ctrl+F): a bar over the bottom of the view, matches counted in
    // slices of the event loop and painted where they are on screen, the
    // next or previous one selected with the view held on it
    // (log_view_find.cpp).
    void openFind();
    void closeFind();
    LogFindBar *findBar() const { return m_findBar; }
    const FindResults &findResults() const { return *m_find; }
    // Selects the next (or previous) match from the caret; false if none.
    bool findNext(bool backward = false);

    // A filter: only the lines it lets through are shown, found in slices
    // of the event loop, and the view is read-only meanwhile; none (or one
    // that lets every line through) shows every line.
    void setFilter(std::optional<LineFilter> filter);
    bool isFiltered() const { return m_filter->active(); }
    const FilteredLines &filteredLines() const { return *m_filter; }
    LogFilterBand *filterBand() const { return m_filterBand; }
    // The log's lines on view: the filter's, or every one.
    std::vector<qsizetype> shownLines() const;
    // The context menu's filter items, for the log's line `line` (-1: none):
    // the device's (addDeviceFilterAction), by kind (addFilterKindActions),
    // Show All.
    void addFilterActions(QMenu *menu, qsizetype line);
    // Show only the lines of `address`, or of the device of the log's
    // line `line` (-1: the device filtered now); disabled when there is none.
    void addDeviceFilterAction(QMenu *menu, qsizetype line, const QString &address = {});
    void addFilterKindActions(QMenu *menu);
    // Show All, enabled while a filter is on.
    QAction *addShowAllAction(QMenu *menu);
    // The address the log's line is tied to, or empty.
    QString lineDevice(qsizetype line) const;

    // The columns and marks painted beside the lines (log_columns.h); all
    // off at first. They change what is painted, never the text.
    const LogColumnOptions &columnOptions() const { return m_columns; }
    void setColumnOptions(const LogColumnOptions &options);
    // The context menu's check items for them.
    void addColumnActions(QMenu *menu);

signals:
    void columnOptionsChanged(const LogColumnOptions &options);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void bindFindAndFilter();
    void onFilterReset();
    void onFilterLinesAdded(qsizetype first, qsizetype count);
    void updateFilterBand();
    void updateFindStatus();
    void placeOverlays();
    void keepEndInView();
    bool findKey(QKeyEvent *event);
    // The log's line a view line shows; the end of the store past the last.
    qsizetype storeLineOf(qsizetype line) const;

    void onLineAppended(const LogLine &line);
    // A line went in before the log's line `line`: the caret, the selection
    // and a drag's start stay on their characters.
    void caretLineInserted(qsizetype line);
    void onCleared();
    // The caret back at the start, no drag, the view at the top.
    void forgetCaret();

    void relayout();
    void scheduleRefresh();
    void refresh();
    void updateScrollRange();
    int visibleRows() const;
    int pageRows() const;

    RowGeometry rowGeometry() const;
    PaintedLine paintedLine(qsizetype line) const;
    qreal textLeft() const { return m_margin + m_timeWidth; }

    void perform(const LogKeyCommand &command, const QString &text);
    // An edit the operator makes, kept to be undone; `selectionBefore` is
    // the selection before a deletion selected what it deletes.
    void edit(const QString &text, LogUndoStack::Kind kind, std::pair<Position, Position> selectionBefore);
    void deleteSelectionOr(LogMove move, LogUndoStack::Kind kind);
    void applyUndoStep(const std::optional<LogUndoStack::Step> &step);
    // The selection made the X11 primary selection, where there is one.
    void offerPrimarySelection() const;
    void pastePrimarySelection(QPoint viewportPoint);
    void paintFocusFrame(QPainter &painter) const;
    void onScrollBarAction(int action);
    // After the operator's key or click, whose view started at
    // `valueBefore` with the selection (anchor, cursor) `selectionBefore`.
    void operatorActed(int valueBefore, std::pair<Position, Position> selectionBefore);
    std::pair<Position, Position> anchorAndCursor() const { return {m_edit.anchor(), m_edit.cursor()}; }
    QString followMarkerText() const;
    void paintFollowMarker(QPainter &painter) const;
    qint64 rowAt(QPoint viewportPoint) const;
    Position positionAt(QPoint viewportPoint) const;
    void moveCursor(const Position &to, bool select);
    void ensureCursorVisible();

    ConsoleLog *m_log;
    LogLayout m_layout;
    LogEditModel m_edit;
    qreal m_rowHeight = 12;
    qreal m_ascent = 10;
    qreal m_margin = 4;  // as a plain text field's document margin
    bool m_dragging = false;
    // A press soon after a double click, near it, is a triple click; the
    // drag after it selects whole lines from `m_lineSelectionStart` on.
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickPoint;
    qsizetype m_lineSelectionStart = -1;
    LogUndoStack m_undo;
    static constexpr qint64 refreshIntervalMs = 16;
    bool m_refreshPending = false;
    QElapsedTimer m_sinceRefresh;
    QTimer m_refreshTimer;
    bool m_keepToEnd = false;
    LogFollow m_follow;
    // Where a mouse press found the view and the selection.
    int m_pressValue = 0;
    std::pair<Position, Position> m_pressSelection;
    struct MenuExtender {
        MenuPart part;
        std::function<void(QMenu *, qsizetype)> add;
    };
    std::vector<MenuExtender> m_menuExtenders;
    void addExtenders(QMenu *menu, MenuPart part, qsizetype line) const;
    LogColumnOptions m_columns;
    qreal m_timeWidth = 0;  // the time column's, when shown
    qreal m_charWidth = 0;  // of the fixed-pitch font
    int m_asciiChars = 0;   // per row in the ASCII column, when shown
    FilteredLines *m_filter = nullptr;
    FindResults *m_find = nullptr;
    LogFindBar *m_findBar = nullptr;
    LogFilterBand *m_filterBand = nullptr;
    qint64 m_currentMatch = 0;               // "3 of N": the match last moved to, from 1
    qsizetype m_caretLineBeforeFilter = -1;  // the log's line, while the filter changes
};
