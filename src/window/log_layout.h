// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log's lines laid out in rows at a view's font and width: what the view
// paints and what the operator's caret moves through. Each line's rows are
// kept in the log's store beside the line (the view's contract with the
// log); the row index adds them up.

#include "console_log.h"
#include "log_edit_model.h"
#include "log_row_index.h"
#include "log_wrap.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

class LogLayout final : public LogDocument {
public:
    explicit LogLayout(ConsoleLog &log);

    // Another log, its lines taken as they are; rows come with relayout().
    void setLog(ConsoleLog &log);
    const LogStore &store() const { return m_log->store(); }
    // Lays every line out again: the font or the width changed.
    void relayout(const QFont &font, qreal width);
    const CharWidths &widths() const { return m_widths; }

    // A filtered view's lines: only these of the store's, in this order, or
    // every line again when null. The list is the caller's; it grows only at
    // its end, told by shownLinesAdded(), until the next call. Lines are the
    // shown ones from then on everywhere but in store(); storeLine() maps.
    void setShownLines(const std::deque<qsizetype> *shown);
    void shownLinesAdded(qsizetype first);
    bool filtered() const { return m_shown != nullptr; }
    qsizetype storeLine(qsizetype line) const
    {
        return m_shown && line < keptLineCount() ? (*m_shown)[std::size_t(line)] : line;
    }
    // The view's line showing a store's line, or the first shown after it.
    qsizetype lineOfStoreLine(qsizetype storeLine) const;

    // The log's changes, as they come. An appended line goes in before a
    // line the operator is still typing at the end (one of theirs with no
    // line break after it yet), which stays last and moves on; else at the
    // end, as it was appended.
    struct Appended {
        qsizetype storeLine = 0;   // where the store keeps it
        bool beforeTyped = false;  // before the operator's line, which moved on
        LogPosition previousEnd;   // where the log ended before it came (when at the end)
    };
    Appended lineAppended(const LogLine &line);
    void cleared();
    // The operator's edit, made to the log's lines.
    void apply(const LogEdit &edit);
    // Kept lines [first, first + replaced) become `lines` as they were
    // stored (an undone edit); the log then ends with a line break or not.
    void restore(qsizetype first, qsizetype replaced, const std::vector<KeptLine> &lines, bool endsWithLineBreak);

    // Whether the log ends with a line break (it does after every line the
    // console appends), leaving an empty line at its end for the caret.
    bool endsWithLineBreak() const { return m_endsWithLineBreak; }
    // Rows of the kept lines, the empty last one left out.
    qint64 keptRows() const { return index().totalRows(); }
    // The line holding a row, and the row's place within it.
    std::pair<qsizetype, int> lineOfRow(qint64 row) const;

    // A line's text and the rows it breaks into.
    struct WrappedLine {
        qsizetype line = -1;
        QString text;
        std::vector<RowSpan> spans;
    };
    using Wrapped = std::shared_ptr<const WrappedLine>;
    Wrapped wrapped(qsizetype line) const;

    qsizetype lineCount() const override { return keptLineCount() + (hasEmptyLastLine() ? 1 : 0); }
    qsizetype keptLineCount() const override { return m_shown ? qsizetype(m_shown->size()) : store().size(); }
    QString lineText(qsizetype line) const override;
    qsizetype lineLength(qsizetype line) const override;
    qint64 rowCount() const override { return index().totalRows() + (hasEmptyLastLine() ? 1 : 0); }
    qint64 rowOf(const LogPosition &position, qreal *x) const override;
    LogPosition positionInRow(qint64 row, qreal x) const override;
    KeptLine keptLine(qsizetype line) const override { return KeptLine::of(store().at(line)); }

private:
    bool hasEmptyLastLine() const { return m_shown || m_endsWithLineBreak || store().size() == 0; }
    int rowsOf(LogLineKind kind, std::size_t byteCount, const QString &text) const;
    void forgetWrapped() const { m_longLines.clear(); }

    ConsoleLog *m_log;
    const std::deque<qsizetype> *m_shown = nullptr;
    // Every line's rows are summed whether a filter is on or not, so that
    // showing every line again costs nothing however long the log.
    LogRowIndex m_index;
    LogRowIndex m_shownIndex;  // the shown lines', while filtered
    const LogRowIndex &index() const { return m_shown ? m_shownIndex : m_index; }
    CharWidths m_widths;
    qreal m_width = 0;
    bool m_endsWithLineBreak = false;
    // Lines long enough that decoding and wrapping them again for every
    // paint and key would hold the window (a pasted megabyte), newest last.
    static constexpr qsizetype longLineBytes = 64 * 1024;
    static constexpr std::size_t longLinesKept = 4;
    mutable std::vector<Wrapped> m_longLines;
};
