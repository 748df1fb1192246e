// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Protocol View in a window of its own and back again. The view itself
// moves, with its log, menu, columns, find and filter; in its place the
// main window says where it went and offers to put it back, as does the
// view's menu. Closing its own window puts it back too.

#include <QObject>
#include <QPointer>
#include <QRect>

class LogView;
class QMenu;
class QWidget;

// The part of the screen `near` is on that a window of its own may take,
// inside the frame the window manager adds.
QRect fitOnScreen(const QWidget *near);

class DetachableView : public QObject {
    Q_OBJECT
public:
    // `home` is the window the view is in now; `title` names its own window.
    DetachableView(LogView &view, QWidget &home, const QString &title);

    bool isDetached() const;
    // "Open in Own Window", or "Put Back into the Main Window" while it is:
    // in the view's own menu, where it is plain which view moves.
    void addItem(QMenu *menu);
    // The same naming the view ("Open Protocol View in Own Window"), for a
    // menu that is not the view's own.
    void addNamedItem(QMenu *menu);
    void detach();
    void putBack();
    // Its own window (made at the first detach), and what stands in its
    // place meanwhile; null before.
    QWidget *ownWindow() const { return m_ownWindow; }
    QWidget *standIn() const { return m_standIn; }

signals:
    void detachedChanged(bool detached);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeWindows();
    void setStandInTexts();
    void placeOwnWindow();

    LogView &m_view;
    QWidget &m_home;
    QString m_title;
    QPointer<QWidget> m_ownWindow;
    QPointer<QWidget> m_standIn;
    // Its neighbours in the home window's tab order, to go back between.
    QPointer<QWidget> m_focusBefore;
};
