// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A chart the console draws itself (QPainter only, the same on every
// platform): a title naming what it shows, a legend, a plot with a count
// axis on the left and an axis of the chart's own below, ticked and
// labelled in the widget's font and palette. A chart fills in the plot and
// says what a point of it holds (its tool tip).

#include "chart_scale.h"

#include <QColor>
#include <QWidget>

#include <vector>

class DrawnChart : public QWidget {
    Q_OBJECT
public:
    explicit DrawnChart(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    struct LegendEntry {
        QString name;
        QColor colour;
        Qt::PenStyle style;
    };

protected:
    // What the axes show; set by the chart before it repaints.
    void setAxes(const CountScale &counts, std::vector<ChartTick> acrossTicks, const QString &countTitle,
                 const QString &acrossTitle);
    void setLegend(std::vector<LegendEntry> entries);
    // `across` places a value of the across axis from 0 (left) to 1 (right).
    virtual double across(double value) const = 0;
    virtual void paintPlot(QPainter &painter, const QRectF &plot) const = 0;
    // What the plot holds at `x` (0 to 1 across it), for the tool tip.
    virtual QString describe(double x) const;

    const CountScale &counts() const { return m_counts; }
    // The plot's rectangle in the widget, as last painted or laid out.
    QRectF plotRect() const;

    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void paintAxes(QPainter &painter, const QRectF &plot) const;
    void paintLegend(QPainter &painter, const QRectF &area) const;

    QString m_title;
    CountScale m_counts;
    std::vector<ChartTick> m_acrossTicks;
    QString m_countTitle;
    QString m_acrossTitle;
    std::vector<LegendEntry> m_legend;
};
