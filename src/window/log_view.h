#pragma once
// A log view made for the console's logs: the lines live in a LogStore, only
// the rows on screen are painted, rows come from arithmetic on the view's
// fixed-pitch font, and however many lines arrive in one turn of the event
// loop, the view repaints once. It behaves as a plain text field does for the
// operator: scrolling, selection with mouse and keyboard, Copy and Select
// All, typing, deleting, pasting and Enter; lines the console appends always
// go to the end, each followed by a line break, and the view keeps to the
// end when they do.

#include "console_log.h"
#include "log_wrap.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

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
    bool endsWithLineBreak() const { return m_endsWithLineBreak; }
    // Every row on screen and off it, as the view breaks the lines.
    QStringList rowTexts() const;

    // Where the operator's caret and selection are, as (line, column).
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(const Position &, const Position &) = default;
        friend auto operator<=>(const Position &, const Position &) = default;
    };
    Position cursorPosition() const { return m_cursor; }
    QString selectedText() const;
    void selectAll();
    void copy() const;
    void paste();
    // Replaces the selection (or inserts at the caret) as typing does.
    void insertText(const QString &text);

    // Adds the owner's items (saving, recording) to the context menu.
    void setContextMenuExtender(std::function<void(QMenu *)> extender) { m_menuExtender = std::move(extender); }

    // The line under a point of the viewport, or -1.
    qsizetype lineAt(QPoint viewportPoint) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void onLineAppended(const LogLine &line);
    void onCleared();

    // A line's text and the rows it breaks into.
    struct WrappedLine {
        qsizetype line = -1;
        QString text;
        std::vector<RowSpan> spans;
    };
    using Wrapped = std::shared_ptr<const WrappedLine>;

    qreal availableWidth() const;
    int rowsOf(const LogLine &line) const;
    int rowsOfText(const QString &text) const;
    Wrapped wrapped(qsizetype line) const;
    void forgetWrapped() const { m_longLines.clear(); }

    // The lines the operator moves through: the store's, then the empty one
    // after the final line break (an empty log is one empty line).
    bool hasEmptyLastLine() const { return m_endsWithLineBreak || store().size() == 0; }
    qsizetype lineCount() const { return store().size() + (hasEmptyLastLine() ? 1 : 0); }
    qint64 documentRows() const { return m_totalRows + (hasEmptyLastLine() ? 1 : 0); }
    QString lineText(qsizetype line) const;

    void relayout();
    void rebuildRowIndex();
    void scheduleRefresh();
    void refresh();
    void updateScrollRange();

    qint64 firstRowOf(qsizetype line) const;
    // The line holding a row, and the row's place within it.
    std::pair<qsizetype, int> lineOfRow(qint64 row) const;
    int visibleRows() const;
    int pageRows() const;

    Position positionAt(QPoint viewportPoint) const;
    qint64 rowOfPosition(const Position &position, qreal *x = nullptr) const;
    Position positionInRow(qint64 row, qreal x) const;
    void moveCursor(const Position &to, bool select);
    void ensureCursorVisible();
    qsizetype lineLength(qsizetype line) const;
    Position documentEnd() const;
    std::pair<Position, Position> selection() const;
    bool hasSelection() const { return m_cursor != m_anchor; }

    ConsoleLog *m_log;
    CharWidths m_widths;
    qreal m_rowHeight = 12;
    qreal m_ascent = 10;
    qreal m_margin = 4;  // as a plain text field's document margin
    static constexpr qsizetype linesPerChunk = 256;
    std::vector<qint64> m_rowsBeforeChunk;  // rows above each chunk of lines
    qint64 m_totalRows = 0;                 // rows of the store's lines
    bool m_endsWithLineBreak = false;
    // Lines long enough that decoding and wrapping them again for every
    // paint and key would hold the window (a pasted megabyte), newest last.
    static constexpr qsizetype longLineBytes = 64 * 1024;
    static constexpr std::size_t longLinesKept = 4;
    mutable std::vector<Wrapped> m_longLines;
    Position m_cursor, m_anchor;
    bool m_dragging = false;
    static constexpr qint64 refreshIntervalMs = 16;
    bool m_refreshPending = false;
    QElapsedTimer m_sinceRefresh;
    QTimer m_refreshTimer;
    bool m_keepToEnd = false;
    std::function<void(QMenu *)> m_menuExtender;
};
