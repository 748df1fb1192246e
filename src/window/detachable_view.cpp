// SPDX-License-Identifier: GPL-3.0-or-later
#include "detachable_view.h"

#include "log_view.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

DetachableView::DetachableView(LogView &view, QWidget &home, const QString &title)
    : QObject(&home), m_view(view), m_home(home), m_title(title)
{
    view.addContextMenuExtender([this](QMenu *menu) {
        if (isDetached())
            menu->addAction(tr("Put Back into the Main Window"), this, &DetachableView::putBack);
        else
            menu->addAction(tr("Open in Own Window"), this, &DetachableView::detach);
    });
}

// The own window stays around, hidden, after putting back, so its existence alone proves nothing;
// the view's parent decides.
bool DetachableView::isDetached() const
{
    return m_ownWindow && m_view.parentWidget() == m_ownWindow;
}

// Made on first use only: until then the window holds nothing but its
// designed controls.
void DetachableView::makeWindows()
{
    if (m_ownWindow)
        return;
    // Qt::Window makes it a separate window although the main window owns it.
    m_ownWindow = new QWidget(&m_home, Qt::Window);
    m_ownWindow->setObjectName(QStringLiteral("%1Window").arg(m_view.objectName()));
    m_ownWindow->setWindowTitle(m_title);
    m_ownWindow->resize(m_view.width() * 2, m_view.height() * 4);
    auto *ownLayout = new QVBoxLayout(m_ownWindow);
    ownLayout->setContentsMargins(0, 0, 0, 0);
    m_ownWindow->installEventFilter(this);

    m_standIn = new QFrame(&m_home);
    m_standIn->setObjectName(QStringLiteral("%1StandIn").arg(m_view.objectName()));
    static_cast<QFrame *>(m_standIn.data())->setFrameShape(QFrame::StyledPanel);
    auto *where = new QLabel(tr("%1 is in a window of its own.").arg(m_title), m_standIn);
    where->setAlignment(Qt::AlignCenter);
    auto *back = new QPushButton(tr("Put Back"), m_standIn);
    back->setObjectName(QStringLiteral("putBack"));
    connect(back, &QPushButton::clicked, this, &DetachableView::putBack);
    auto *layout = new QVBoxLayout(m_standIn);
    layout->addStretch();
    layout->addWidget(where);
    layout->addWidget(back, 0, Qt::AlignCenter);
    layout->addStretch();
    m_standIn->hide();
}

void DetachableView::detach()
{
    if (isDetached())
        return;
    makeWindows();
    // Read before the move, since a new parent window takes the view out of this focus chain.
    m_focusBefore = m_view.previousInFocusChain();
    m_standIn->setGeometry(m_view.geometry());
    m_ownWindow->layout()->addWidget(&m_view);
    // A widget is hidden when its parent changes, so it has to be shown again.
    m_view.show();
    m_standIn->show();
    m_ownWindow->show();
    m_ownWindow->raise();
    m_ownWindow->activateWindow();
    emit detachedChanged(true);
}

void DetachableView::putBack()
{
    if (!isDetached())
        return;
    m_ownWindow->layout()->removeWidget(&m_view);
    m_view.setParent(&m_home);
    m_view.setGeometry(m_standIn->geometry());
    // Works only after setParent(), as both widgets must be in the same window.
    if (m_focusBefore)
        QWidget::setTabOrder(m_focusBefore, &m_view);
    m_standIn->hide();
    m_view.show();
    m_ownWindow->hide();
    emit detachedChanged(false);
}

bool DetachableView::eventFilter(QObject *watched, QEvent *event)
{
    // The view leaves before the close is handled, and the event then goes on as usual.
    if (watched == m_ownWindow && event->type() == QEvent::Close && isDetached())
        putBack();
    return QObject::eventFilter(watched, event);
}
