// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_growth.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

// Moves and stretches a window's child widgets, working from the rectangles they had at the
// designed size. add() and addLike() record entries; a resize seen by the event filter runs
// placeControls(), which has place() work out each rectangle afresh from the recorded one, so
// repeated resizes build up no rounding error. The designed size is read at construction, so the
// window must already have it by then.
WindowGrowth::WindowGrowth(QWidget &window) : QObject(&window), m_window(window), m_designed(window.size())
{
    window.setMinimumSize(m_designed);
    window.installEventFilter(this);
}

void WindowGrowth::add(QWidget *control, Across across, Down down, Takes takes)
{
    m_controls.push_back({control, control->geometry(), across, down, takes});
}

void WindowGrowth::addLike(QWidget *widget, const QWidget *control)
{
    const auto same = [widget](const Placed &placed) { return placed.widget == widget; };
    const auto model = std::ranges::find(m_controls, control, &Placed::widget);
    // An unknown control, or a widget that already has an entry, changes nothing.
    if (model == m_controls.end() || std::ranges::any_of(m_controls, same))
        return;
    Placed like = *model;
    like.widget = widget;
    m_controls.push_back(like);
    widget->setGeometry(place(like));
}

QRect WindowGrowth::place(const Placed &placed) const
{
    const int wider = std::max(0, m_window.width() - m_designed.width());
    const int taller = std::max(0, m_window.height() - m_designed.height());
    const int listWidth = wider / 4;
    const int listHeight = taller / 5;
    const int protocolViewHeight = taller * 3 / 5;
    // The remainder, so that integer division loses no pixel: 103 px taller gives 20 to the list,
    // 61 to Protocol View and 22 here.
    const int cardLogHeight = taller - listHeight - protocolViewHeight;

    QRect rect = placed.designed;
    switch (placed.across) {
    case Across::Stays: break;
    case Across::BesideList: rect.translate(listWidth, 0); break;
    case Across::WithRightEdge: rect.translate(wider, 0); break;
    }
    switch (placed.down) {
    case Down::Stays: break;
    case Down::UnderList: rect.translate(0, listHeight); break;
    case Down::UnderProtocolView: rect.translate(0, listHeight + protocolViewHeight); break;
    case Down::WithBottomEdge: rect.translate(0, taller); break;
    }
    switch (placed.takes) {
    case Takes::Nothing: break;
    // Only the right and bottom edges move here, so the top left corner set by the two switches
    // above stays put.
    case Takes::ListRoom: rect.adjust(0, 0, listWidth, listHeight); break;
    case Takes::ProtocolViewRoom: rect.adjust(0, 0, wider, protocolViewHeight); break;
    case Takes::CardLogRoom: rect.adjust(0, 0, wider, cardLogHeight); break;
    }
    return rect;
}

void WindowGrowth::placeControls()
{
    for (const Placed &placed : m_controls) {
        if (placed.widget->parentWidget() != &m_window)
            continue;
        const QRect rect = place(placed);
        // A control that takes no room keeps the size it has: captions size
        // themselves to their text.
        if (placed.takes == Takes::Nothing)
            placed.widget->move(rect.topLeft());
        else
            placed.widget->setGeometry(rect);
    }
}

bool WindowGrowth::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Resize)
        placeControls();
    // The resize is looked at but not consumed, so the window still handles it itself.
    return QObject::eventFilter(watched, event);
}
