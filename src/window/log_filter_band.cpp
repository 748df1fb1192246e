// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_filter_band.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

LogFilterBand::LogFilterBand(QWidget *parent)
    : QFrame(parent), m_label(new QLabel(this)), m_showAll(new QToolButton(this))
{
    setObjectName(QStringLiteral("filterBand"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // In the colours of a selection, as the follow marker is: the view's own
    // word, not a log line.
    setBackgroundRole(QPalette::Highlight);
    setForegroundRole(QPalette::HighlightedText);
    m_label->setForegroundRole(QPalette::HighlightedText);
    m_showAll->setObjectName(QStringLiteral("showAll"));
    m_showAll->setText(tr("Show All"));
    m_showAll->setAutoRaise(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 1, 2, 1);
    layout->addWidget(m_label);
    layout->addWidget(m_showAll);
    connect(m_showAll, &QToolButton::clicked, this, &LogFilterBand::showAll);
    hide();
}

// The label is the view's to say again (LogView::changeEvent).
void LogFilterBand::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_showAll->setText(tr("Show All"));
}

void LogFilterBand::setText(const QString &text)
{
    m_label->setText(text);
    adjustSize();
}

QString LogFilterBand::text() const
{
    return m_label->text();
}
