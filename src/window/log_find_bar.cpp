// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_find_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// Turns typing, clicks and keys into signals for whoever does the searching, and shows the status
// text it is handed. The buttons and the keys that eventFilter() catches in the query field end in
// the same signals. Query and status are held by the child widgets alone, so hiding the bar keeps
// them and open() can offer the last query again. The bar starts hidden, and closing it hides it
// before closed() goes out.
LogFindBar::LogFindBar(QWidget *parent)
    : QFrame(parent),
      m_query(new QLineEdit(this)),
      m_status(new QLabel(this)),
      m_previous(new QToolButton(this)),
      m_next(new QToolButton(this)),
      m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_query->setObjectName(QStringLiteral("findQuery"));
    m_query->installEventFilter(this);
    m_status->setObjectName(QStringLiteral("findStatus"));
    m_close->setText(QStringLiteral("\u00D7"));
    setTexts();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_query, 1);
    layout->addWidget(m_status);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_close);
    connect(m_query, &QLineEdit::textChanged, this, &LogFindBar::queryChanged);
    connect(m_previous, &QToolButton::clicked, this, &LogFindBar::previous);
    connect(m_next, &QToolButton::clicked, this, &LogFindBar::next);
    connect(m_close, &QToolButton::clicked, this, [this] {
        hide();
        emit closed();
    });
    hide();
}

// Holds the wording that depends on the language, for the constructor and changeEvent() alike; the
// close button's sign is set once, outside.
void LogFindBar::setTexts()
{
    m_query->setPlaceholderText(tr("Find (text or hex bytes)"));
    m_previous->setText(tr("Previous"));
    m_previous->setToolTip(tr("Previous match (Shift+F3)"));
    m_next->setText(tr("Next"));
    m_next->setToolTip(tr("Next match (F3)"));
    m_close->setToolTip(tr("Close (Esc)"));
}

// The status is the view's to say again (LogView::changeEvent).
void LogFindBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setTexts();
}

QString LogFindBar::query() const
{
    return m_query->text();
}

void LogFindBar::setStatus(const QString &text)
{
    m_status->setText(text);
}

QString LogFindBar::status() const
{
    return m_status->text();
}

void LogFindBar::open()
{
    show();
    // Puts the bar above sibling widgets that may overlap it.
    raise();
    m_query->setFocus(Qt::ShortcutFocusReason);
    m_query->selectAll();
}

// Sees the query field's key presses before the field does. Returning true keeps a handled key
// from the field; other keys go on to it and are typed as usual.
bool LogFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_query && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only Shift is looked at: Shift+F3 goes back, while Ctrl+F3 goes forward as F3 does.
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F3:
            if (shift)
                emit previous();
            else
                emit next();
            return true;
        case Qt::Key_Escape:
            hide();
            emit closed();
            return true;
        default: break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
