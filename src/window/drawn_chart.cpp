// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawn_chart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {
// Pixel distances shared by plotRect(), which reserves the room, and the paint methods, which fill
// it; both must use the same ones, or texts run into the plot.
constexpr int margin = 6;
constexpr int tickLength = 4;
constexpr int gap = 4;
constexpr int swatchWidth = 18;
}  // namespace

DrawnChart::DrawnChart(QWidget *parent) : QWidget(parent)
{
    // Qt no longer clears the background before a paint, so paintEvent() must fill the whole
    // widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DrawnChart::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    setAccessibleName(title);
    update();
}

// Stores the axes without asking for a repaint; that is left to the caller. The tick labels also
// feed plotRect(), so new axes can move the plot.
void DrawnChart::setAxes(const CountScale &counts, std::vector<ChartTick> acrossTicks, const QString &countTitle,
                         const QString &acrossTitle)
{
    m_counts = counts;
    m_acrossTicks = std::move(acrossTicks);
    m_countTitle = countTitle;
    m_acrossTitle = acrossTitle;
}

void DrawnChart::setLegend(std::vector<LegendEntry> entries)
{
    m_legend = std::move(entries);
}

// A chart that does not override this has no tool tip, since event() hides the tip on an empty
// text.
QString DrawnChart::describe(double) const
{
    return {};
}

// Room for the title and legend above, the count labels and the count
// axis's title on the left, the across labels and title below.
QRectF DrawnChart::plotRect() const
{
    const QFontMetrics metrics = fontMetrics();
    int labelWidth = 0;
    for (const ChartTick &tick : m_counts.ticks())
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(tick.label));
    const int lineHeight = metrics.height();
    // The extra half line is for the topmost count label, which is centred on its grid line and so
    // may reach above the plot.
    const int top = margin + lineHeight + (m_legend.empty() ? 0 : gap + lineHeight) + lineHeight / 2;
    const int left = margin + lineHeight + gap + labelWidth + gap;
    // Across labels are centred on their ticks, so half of the last one may stick out to the right
    // of the plot.
    const int lastLabel = m_acrossTicks.empty() ? 0 : metrics.horizontalAdvance(m_acrossTicks.back().label) / 2;
    const int right = width() - margin - std::max(lastLabel, gap);
    const int bottom = height() - margin - lineHeight - gap - lineHeight - tickLength;
    // At least one pixel each way, however small the widget: event() divides by the plot's width.
    return QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
}

void DrawnChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().text().color());
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    const int lineHeight = fontMetrics().height();
    const QRect titleRect(margin, margin, width() - 2 * margin, QFontMetrics(bold).height());
    painter.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetrics(bold).elidedText(m_title, Qt::ElideRight, titleRect.width()));
    painter.setFont(font());
    if (!m_legend.empty())
        paintLegend(painter, QRectF(margin, titleRect.bottom() + gap, width() - 2 * margin, lineHeight));

    const QRectF plot = plotRect();
    paintAxes(painter, plot);
    painter.save();
    // One pixel more above and to the right keeps outlines on those edges from being cut; save()
    // and restore() confine the clip and the antialiasing to the plot.
    painter.setClipRect(plot.adjusted(0, -1, 1, 0));
    painter.setRenderHint(QPainter::Antialiasing);
    paintPlot(painter, plot);
    painter.restore();
}

void DrawnChart::paintAxes(QPainter &painter, const QRectF &plot) const
{
    const QFontMetrics metrics = fontMetrics();
    const QColor text = palette().text().color();
    QColor grid = text;
    grid.setAlpha(40);
    for (const ChartTick &tick : m_counts.ticks()) {
        // Widget y grows downwards, so positions are taken off the bottom: with the bottom at 114
        // and a height of 84, position 0.5 lies at y 72.
        const double y = plot.bottom() - m_counts.position(tick.value) * plot.height();
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(text);
        const QRectF label(0, y - metrics.height() / 2.0, plot.left() - gap, metrics.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tick.label);
    }
    // Labels that would run into the one before are left out.
    double freeFrom = -1e9;
    // Ticks must come from left to right for this to work. A label 30 wide at x 100 sets freeFrom
    // to 119; one 20 wide at x 125 would start at 115 and is left out, though its tick and grid
    // line are still drawn.
    for (const ChartTick &tick : m_acrossTicks) {
        const double x = plot.left() + across(tick.value) * plot.width();
        // A tick without a label is a minor one: a faint mark below the axis and no line through
        // the plot.
        painter.setPen(tick.label.isEmpty() ? grid : text);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + tickLength));
        if (!tick.label.isEmpty()) {
            painter.setPen(grid);
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
        const double half = metrics.horizontalAdvance(tick.label) / 2.0;
        if (tick.label.isEmpty() || x - half < freeFrom)
            continue;
        painter.setPen(text);
        painter.drawText(QRectF(x - half, plot.bottom() + tickLength, 2 * half, metrics.height()), Qt::AlignCenter,
                         tick.label);
        freeFrom = x + half + gap;
    }
    painter.setPen(text);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawText(QRectF(plot.left(), height() - margin - metrics.height(), plot.width(), metrics.height()),
                     Qt::AlignCenter, m_acrossTitle);
    painter.save();
    // With the origin at the left margin, level with the plot's middle, and a quarter turn
    // anticlockwise, x runs up the widget. The text rectangle is therefore as long as the plot is
    // high.
    painter.translate(margin, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), metrics.height()), Qt::AlignCenter, m_countTitle);
    painter.restore();
}

void DrawnChart::paintLegend(QPainter &painter, const QRectF &area) const
{
    const QFontMetrics metrics = fontMetrics();
    int total = 0;
    for (const LegendEntry &entry : m_legend)
        total += swatchWidth + gap + metrics.horizontalAdvance(entry.name) + 3 * gap;
    double x = area.center().x() - total / 2.0;
    for (const LegendEntry &entry : m_legend) {
        painter.setPen(QPen(entry.colour, 2, entry.style));
        painter.drawLine(QPointF(x, area.center().y()), QPointF(x + swatchWidth, area.center().y()));
        x += swatchWidth + gap;
        painter.setPen(palette().text().color());
        const int width = metrics.horizontalAdvance(entry.name);
        painter.drawText(QRectF(x, area.top(), width, area.height()), Qt::AlignVCenter, entry.name);
        x += width + 3 * gap;
    }
}

bool DrawnChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QRectF plot = plotRect();
        // describe() gets the pointer's place as a fraction of the plot's width, the same 0 to 1
        // that across() gives for values.
        const QString text = plot.contains(help->pos()) ? describe((help->pos().x() - plot.left()) / plot.width())
                                                        : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Reported as handled even without a text, so QWidget does not show a tip of its own.
        return true;
    }
    return QWidget::event(event);
}
