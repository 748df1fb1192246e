// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How long answers took, as a histogram on a logarithmic axis of
// milliseconds: bars of equal width for equal ratios, the empty ones left
// empty, so 1.4, 2.7 and 1631 ms stand as far apart as they are. A delay
// fault shows as bars far to the right.

#include "drawn_chart.h"

class LatencyChart : public DrawnChart {
    Q_OBJECT
public:
    // Bars on the widest axis; neighbouring buckets share one beyond that.
    static constexpr int mostBars = 60;

    explicit LatencyChart(QWidget *parent = nullptr);

    void setHistogram(const LatencyHistogram &histogram);
    const LatencyScale &scale() const { return m_scale; }
    const std::vector<LatencyBar> &bars() const { return m_bars; }

protected:
    void changeEvent(QEvent *event) override;
    double across(double ms) const override;
    void paintPlot(QPainter &painter, const QRectF &plot) const override;
    QString describe(double x) const override;

private:
    void setTexts();
    const LatencyBar *barAt(double x) const;

    LatencyScale m_scale;
    std::vector<LatencyBar> m_bars;
    std::int64_t m_answers = 0;
};
