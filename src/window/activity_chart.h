// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reports and answers per second over the last minutes, as two lines:
// pacing per device shows as the answers' line trailing the reports'.

#include "drawn_chart.h"

class ActivityChart : public DrawnChart {
    Q_OBJECT
public:
    explicit ActivityChart(QWidget *parent = nullptr);

    // Each second's counts, oldest first, the last one now.
    void setSeries(std::vector<double> reports, std::vector<double> answers);
    const std::vector<double> &reports() const { return m_reports; }
    const std::vector<double> &answers() const { return m_answers; }

protected:
    void changeEvent(QEvent *event) override;
    double across(double secondsAgo) const override;
    void paintPlot(QPainter &painter, const QRectF &plot) const override;
    QString describe(double x) const override;

private:
    void setTexts();
    void paintSeries(QPainter &painter, const QRectF &plot, const std::vector<double> &series, const QPen &pen) const;

    std::vector<double> m_reports;
    std::vector<double> m_answers;
};
