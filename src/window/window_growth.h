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

#include <QObject>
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
};
