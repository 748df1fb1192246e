// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_growth.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {
// The design's margin at the window's edges.
constexpr int margin = 8;
// Protocol View's height at the designed size, and the strip that stands
// in for it while it is away from a cockpit.
constexpr int designedProtocolViewHeight = 113;
constexpr int awayStripHeight = 28;
// Where the designed logs end, short of the command column on the right.
constexpr int designedLogsRight = 457;
}  // namespace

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

bool WindowGrowth::isCockpit() const
{
    return m_window.width() >= cockpitSize.width() && m_window.height() >= cockpitSize.height();
}

QRect WindowGrowth::dockRect() const
{
    const int left = m_designed.width() + (m_window.width() - m_designed.width()) / 4;
    return QRect(left, margin, std::max(0, m_window.width() - left - margin),
                 std::max(0, m_window.height() - 2 * margin));
}

void WindowGrowth::setProtocolViewAway(bool away)
{
    m_protocolViewAway = away;
    placeControls();
}

QRect WindowGrowth::place(const Placed &placed) const
{
    const int extraWidth = std::max(0, m_window.width() - m_designed.width());
    const int taller = std::max(0, m_window.height() - m_designed.height());
    const int listWidth = extraWidth / 4;
    // A cockpit's devices view takes what the client list does not.
    const int wider = isCockpit() ? listWidth : extraWidth;
    // In a cockpit the logs reach under the command column too, to the
    // devices view.
    const int logsReach = isCockpit() ? m_designed.width() - designedLogsRight : 0;
    const int listHeight = taller / 5;
    int protocolViewHeight = taller * 3 / 5;
    int cardLogHeight = taller - listHeight - protocolViewHeight;
    if (isCockpit() && m_protocolViewAway) {
        const int given = designedProtocolViewHeight + protocolViewHeight - awayStripHeight;
        protocolViewHeight -= given;
        cardLogHeight += given;
    }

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
    case Takes::ListRoom: rect.adjust(0, 0, listWidth, listHeight); break;
    case Takes::ProtocolViewRoom: rect.adjust(0, 0, wider + logsReach, protocolViewHeight); break;
    case Takes::CardLogRoom: rect.adjust(0, 0, wider + logsReach, cardLogHeight); break;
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
    if (m_docked && !m_docked->isWindow() && m_docked->parentWidget() == &m_window && isCockpit())
        m_docked->setGeometry(dockRect());
}

bool WindowGrowth::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Resize) {
        placeControls();
        if (isCockpit() != m_cockpit) {
            m_cockpit = isCockpit();
            emit cockpitChanged(m_cockpit);
        }
    }
    return QObject::eventFilter(watched, event);
}
