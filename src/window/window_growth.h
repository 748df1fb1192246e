// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the console window's controls share the room when the operator
// enlarges it. At the designed size every control stays exactly where the
// design put it; the extra height goes to the client list (a fifth),
// Protocol View (three fifths) and the card log (the rest), the extra width
// to both logs, and a quarter of it to the client list too. Every other
// control keeps its size and moves with what it belongs to: the controls
// beside the client list with its right edge, the column on the right with
// the window's, those under a log with that log.
//
// Once the window is large enough for a cockpit (a maximized window on a
// desktop screen), the devices view is docked at its right, the whole
// height, in the three quarters of the extra width the client list does
// not take; the designed controls keep the quarter, the command column on
// the right kept beside the others. While Protocol View is in a window of
// its own, a cockpit gives its room to the card log, a strip saying where
// it went left in its place.

#include <QObject>
#include <QPointer>
#include <QRect>

#include <vector>

class QWidget;

class WindowGrowth : public QObject {
    Q_OBJECT
public:
    // Where a control's left edge goes as the window widens.
    enum class Across { Stays, BesideList, WithRightEdge };
    // Where its top goes as the window grows taller.
    enum class Down { Stays, UnderList, UnderProtocolView, WithBottomEdge };
    // What room it takes itself.
    enum class Takes { Nothing, ListRoom, ProtocolViewRoom, CardLogRoom };

    // Takes the window's size now as the designed one, its smallest.
    explicit WindowGrowth(QWidget &window);

    // A control as it is placed now, at the designed size.
    void add(QWidget *control, Across across, Down down, Takes takes = Takes::Nothing);
    // Another widget placed as `control` is (one that stands in for it);
    // once.
    void addLike(QWidget *widget, const QWidget *control);
    // Places every control that is in the window now (one shown in a
    // window of its own meanwhile is left to that window).
    void placeControls();

    // Whether the window is large enough now for the devices view beside
    // the designed controls.
    bool isCockpit() const;
    static constexpr QSize cockpitSize{1100, 560};
    // Where the docked devices view goes in a cockpit.
    QRect dockRect() const;
    // Protocol View is in a window of its own (its stand-in in its place).
    void setProtocolViewAway(bool away);
    // The widget docked in a cockpit, placed there while it is in the window.
    void setDocked(QWidget *widget) { m_docked = widget; }

signals:
    // The window became large enough for a cockpit, or no longer is.
    void cockpitChanged(bool cockpit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Placed {
        QWidget *widget;
        QRect designed;
        Across across;
        Down down;
        Takes takes;
    };
    QRect place(const Placed &placed) const;

    QWidget &m_window;
    QSize m_designed;
    std::vector<Placed> m_controls;
    QPointer<QWidget> m_docked;
    bool m_cockpit = false;
    bool m_protocolViewAway = false;
};
