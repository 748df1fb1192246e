// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a log view follows the lines the console appends or holds where
// the operator put it, and how many lines it shows came while it held. Knows
// no widget: the view tells it what the operator did and asks it what to do.

#include <QtGlobal>

class LogFollow {
public:
    bool following() const { return m_following; }
    // Lines shown since the view began to hold; none while following.
    qint64 newLines() const { return m_newLines; }

    void follow()
    {
        m_following = true;
        m_newLines = 0;
    }
    void hold() { m_following = false; }
    void setFollowing(bool following) { following ? follow() : hold(); }
    void toggle() { setFollowing(!m_following); }
    // Lines came that the view shows (a filtered view's only those its
    // filter lets through).
    void linesShown(qint64 count)
    {
        if (!m_following)
            m_newLines += count;
    }

    // What an operator's key or click did to the view: whether it scrolled
    // it, whether the view now ends at the log's end, whether a selection
    // began or grew with the action. A selection holds the view on the text
    // chosen; a scroll off the end holds it, a scroll to the end follows
    // again; anything else leaves the state as it was.
    void operatorActed(bool scrolled, bool atEnd, bool selecting)
    {
        if (selecting)
            hold();
        else if (scrolled)
            setFollowing(atEnd);
    }

private:
    bool m_following = true;
    qint64 m_newLines = 0;
};
