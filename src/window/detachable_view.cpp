// SPDX-License-Identifier: GPL-3.0-or-later
#include "detachable_view.h"

#include "log_view.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

DetachableView::DetachableView(LogView &view, QWidget &home, const QString &title)
    : QObject(&home), m_view(view), m_home(home), m_title(title)
{
    view.addContextMenuExtender(LogView::MenuPart::View, [this](QMenu *menu, qsizetype) { addItem(menu); });
}

void DetachableView::addItem(QMenu *menu)
{
    if (isDetached())
        menu->addAction(tr("Put Back into the Main Window"), this, &DetachableView::putBack);
    else
        menu->addAction(tr("Open in Own Window"), this, &DetachableView::detach);
}

void DetachableView::addNamedItem(QMenu *menu)
{
    if (isDetached())
        //: %1 is the view's title, Protocol View.
        menu->addAction(tr("Put %1 Back into the Main Window").arg(m_title), this, &DetachableView::putBack);
    else
        //: %1 is the view's title, Protocol View.
        menu->addAction(tr("Open %1 in Own Window").arg(m_title), this, &DetachableView::detach);
}

bool DetachableView::isDetached() const
{
    // The null check matters before the first detach: a view without a parent would otherwise
    // compare equal to the null own window.
    return m_ownWindow && m_view.parentWidget() == m_ownWindow;
}

// Made on first use only: until then the window holds nothing but its
// designed controls.
void DetachableView::makeWindows()
{
    if (m_ownWindow)
        return;
    // A child of the home window, so it is deleted with it, while Qt::Window still makes it a
    // top-level window.
    m_ownWindow = new QWidget(&m_home, Qt::Window);
    m_ownWindow->setObjectName(QStringLiteral("%1Window").arg(m_view.objectName()));
    m_ownWindow->setWindowTitle(m_title);
    auto *ownLayout = new QVBoxLayout(m_ownWindow);
    ownLayout->setContentsMargins(0, 0, 0, 0);
    m_ownWindow->installEventFilter(this);

    m_standIn = new QFrame(&m_home);
    m_standIn->setObjectName(QStringLiteral("%1StandIn").arg(m_view.objectName()));
    static_cast<QFrame *>(m_standIn.data())->setFrameShape(QFrame::StyledPanel);
    auto *where = new QLabel(m_standIn);
    where->setObjectName(QStringLiteral("whereItIs"));
    where->setAlignment(Qt::AlignCenter);
    auto *back = new QPushButton(m_standIn);
    back->setObjectName(QStringLiteral("putBack"));
    connect(back, &QPushButton::clicked, this, &DetachableView::putBack);
    m_standIn->installEventFilter(this);
    // One row, so it reads the same in Protocol View's room and in the
    // strip a cockpit leaves it.
    auto *layout = new QHBoxLayout(m_standIn);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addStretch();
    layout->addWidget(where);
    layout->addWidget(back);
    layout->addStretch();
    setStandInTexts();
    m_standIn->hide();
}

void DetachableView::setStandInTexts()
{
    //: %1 is the view's title, Protocol View.
    m_standIn->findChild<QLabel *>(QStringLiteral("whereItIs"))
        ->setText(tr("%1 is in a window of its own.").arg(m_title));
    m_standIn->findChild<QPushButton *>(QStringLiteral("putBack"))->setText(tr("Put Back"));
}

void DetachableView::detach()
{
    if (isDetached())
        return;
    makeWindows();
    // Read before the layout takes the view, because reparenting into another window takes it out
    // of this focus chain.
    m_focusBefore = m_view.previousInFocusChain();
    m_standIn->setGeometry(m_view.geometry());
    m_ownWindow->layout()->addWidget(&m_view);
    placeOwnWindow();
    m_view.show();
    m_standIn->show();
    m_ownWindow->show();
    m_ownWindow->raise();
    m_ownWindow->activateWindow();
    emit detachedChanged(true);
}

// Tall enough for a flood, never larger than the screen the main window is
// on, and on it.
void DetachableView::placeOwnWindow()
{
    const QRect available = fitOnScreen(m_home.window());
    // A view of 600 by 250 asks for 900 by 640, one of 1000 by 400 for 1000 by 800; the resize
    // then cuts each side to what the screen has.
    QSize wanted(std::max(m_view.width(), 900), std::max(m_view.height() * 2, 640));
    m_ownWindow->resize(wanted.boundedTo(available.size()));
    QRect placed(QPoint(), m_ownWindow->size());
    placed.moveCenter(available.center());
    m_ownWindow->move(placed.topLeft());
}

QRect fitOnScreen(const QWidget *near)
{
    const QScreen *screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(0, 0, 1024, 768);
    // Room for the frame the window manager adds round a window.
    return screen->availableGeometry().adjusted(8, 32, -8, -8);
}

void DetachableView::putBack()
{
    if (!isDetached())
        return;
    m_ownWindow->layout()->removeWidget(&m_view);
    // Reparenting hides the view and resets its position, so the geometry is set after it and
    // show() is called below.
    m_view.setParent(&m_home);
    m_view.setGeometry(m_standIn->geometry());
    if (m_focusBefore)
        QWidget::setTabOrder(m_focusBefore, &m_view);
    m_standIn->hide();
    m_view.show();
    m_ownWindow->hide();
    emit detachedChanged(false);
}

bool DetachableView::eventFilter(QObject *watched, QEvent *event)
{
    // The view leaves before the window handles its close. The event is not swallowed, so the
    // window still closes, empty.
    if (watched == m_ownWindow && event->type() == QEvent::Close && isDetached())
        putBack();
    if (watched == m_standIn && event->type() == QEvent::LanguageChange)
        setStandInTexts();
    return QObject::eventFilter(watched, event);
}
