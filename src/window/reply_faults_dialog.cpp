// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply_faults_dialog.h"

#include "console_session.h"
#include "event_dispatch.h"
#include "log_view.h"
#include "operator_command.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

ReplyFaultsDialog::ReplyFaultsDialog(ConsoleSession &session, QWidget *parent)
    : QDialog(parent),
      m_session(session),
      m_fault(new QLineEdit(this)),
      m_problem(new QLabel(this)),
      m_set(new QPushButton(this)),
      m_listCaption(new QLabel(this)),
      m_faults(new QListWidget(this)),
      m_remove(new QPushButton(this)),
      m_clear(new QPushButton(this))
{
    m_fault->setObjectName(QStringLiteral("fault"));
    m_fault->setPlaceholderText(QStringLiteral("delay 3000 next 5"));
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    m_set->setObjectName(QStringLiteral("set"));
    m_faults->setObjectName(QStringLiteral("faults"));
    m_remove->setObjectName(QStringLiteral("remove"));
    m_clear->setObjectName(QStringLiteral("clear"));
    setTexts();

    auto *typed = new QHBoxLayout;
    typed->addWidget(m_fault, 1);
    typed->addWidget(m_set);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(m_remove, QDialogButtonBox::ActionRole);
    buttons->addButton(m_clear, QDialogButtonBox::ResetRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(typed);
    layout->addWidget(m_problem);
    layout->addWidget(m_listCaption);
    layout->addWidget(m_faults);
    layout->addWidget(buttons);

    connect(m_fault, &QLineEdit::textChanged, this, &ReplyFaultsDialog::checkTyped);
    connect(m_fault, &QLineEdit::returnPressed, this, &ReplyFaultsDialog::setTyped);
    connect(m_set, &QPushButton::clicked, this, &ReplyFaultsDialog::setTyped);
    connect(m_remove, &QPushButton::clicked, this, &ReplyFaultsDialog::removeSelected);
    m_faults->installEventFilter(this);
    connect(m_faults, &QListWidget::currentRowChanged, this, [this](int row) { m_remove->setEnabled(row >= 0); });
    connect(m_clear, &QPushButton::clicked, this, [this] { dispatchEvent([this] { m_session.clearReplyFaults(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(&m_session.events(), &SessionEvents::replyFaultsChanged, this, &ReplyFaultsDialog::showFaults);
    checkTyped();
    showFaults();
}

void ReplyFaultsDialog::setTexts()
{
    setWindowTitle(tr("Reply Faults"));
    m_fault->setToolTip(tr("KIND [ARGS] [for ADDRESS] [next N] [chance P] [seed S]\n"
                           "kinds: delay MS, drop, check, id XX, truncate N, split BYTES MS, duplicate, reset, close"));
    m_set->setText(tr("Set"));
    m_listCaption->setText(tr("Set, tried in this order (without any, every frame goes as designed):"));
    m_remove->setText(tr("Remove"));
    m_remove->setToolTip(tr("Remove the fault selected in the list (Delete)"));
    m_clear->setText(tr("Clear All"));
}

void ReplyFaultsDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        setTexts();
        checkTyped();
    }
}

std::function<void(QMenu *)> ReplyFaultsDialog::addMenuItem(LogView &view, ConsoleSession &session,
                                                            QWidget *dialogParent)
{
    auto open = std::make_shared<QPointer<ReplyFaultsDialog>>();
    auto addItem = [open, &session, dialogParent](QMenu *menu) {
        menu->addAction(tr("Reply Faults..."), dialogParent, [open, &session, dialogParent] {
            if (!*open) {
                *open = new ReplyFaultsDialog(session, dialogParent);
                (*open)->setAttribute(Qt::WA_DeleteOnClose);
            }
            (*open)->show();
            (*open)->raise();
            (*open)->activateWindow();
        });
    };
    view.addContextMenuExtender(LogView::MenuPart::Devices, [addItem](QMenu *menu, qsizetype) { addItem(menu); });
    return addItem;
}

// The fault command's words: empty words set nothing; anything else is said
// wrong as the command would say it, in the window's language.
void ReplyFaultsDialog::checkTyped()
{
    const QString typed = m_fault->text().simplified();
    const auto parsed = parseFaultOrder(typed);
    const Refusal *refusal = std::get_if<Refusal>(&parsed);
    m_problem->setText(typed.isEmpty() || !refusal ? QString() : refusalText(*refusal));
    m_set->setEnabled(!refusal);
}

void ReplyFaultsDialog::setTyped()
{
    const auto parsed = parseFaultOrder(m_fault->text());
    const FaultOrder *order = std::get_if<FaultOrder>(&parsed);
    if (!order)
        return;
    const FaultOrder chosen = *order;
    dispatchEvent([this, &chosen] { m_session.applyFaultOrder(chosen); });
    // Clearing fires textChanged, so checkTyped runs again for the empty field.
    m_fault->clear();
}

// The selection stays on the same row where there still is one.
void ReplyFaultsDialog::showFaults()
{
    // Read before clear(), which drops the current row to -1.
    const int selected = m_faults->currentRow();
    m_faults->clear();
    m_faults->addItems(m_session.replyFaults());
    // With row 2 of three selected, a removal leaves two rows and min(2, 1) selects row 1. An
    // empty list or no selection gives -1, which selects nothing.
    m_faults->setCurrentRow(std::min(selected, m_faults->count() - 1));
    // Set here as well because currentRowChanged stays silent when the row does not change, as
    // with an empty list at the start.
    m_remove->setEnabled(m_faults->currentRow() >= 0);
    m_clear->setEnabled(m_session.hasReplyFaults());
}

bool ReplyFaultsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_faults && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Delete)) {
        removeSelected();
        // The key is used up here, so the list does not handle it too.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ReplyFaultsDialog::removeSelected()
{
    // Delete can be pressed with no row selected, when the disabled button is no guard.
    const int row = m_faults->currentRow();
    if (row >= 0)
        dispatchEvent([this, row] { m_session.removeReplyFault(row); });
}
