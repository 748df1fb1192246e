/*
 * Shows handler failures one box at a time. The first showFailureBox() call blocks in the box's
 * own event loop; a call that arrives from that loop finds openBox set, rewrites the open box's
 * text and count, and returns at once. openBox and laterFailures carry this state between calls
 * without a lock, so the calls belong on the GUI thread.
 */
#include "failure_report.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

QString failureBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

QString applicationTitle(const QString &programFilePath)
{
    const QString fileName = QFileInfo(programFilePath).fileName();
    // With no full stop indexOf() gives -1 and left(-1) keeps the whole name; a name that starts
    // with one becomes empty.
    const QString name = fileName.left(fileName.indexOf(u'.'));
    if (name.isEmpty())
        return name;
    return name.front() + name.mid(1).toLower();
}

QString laterFailuresText(int laterFailures)
{
    if (laterFailures == 1)
        return QStringLiteral("1 more failure came while this box was open; the newest is shown.");
    return QStringLiteral("%1 more failures came while this box was open; the newest is shown.").arg(laterFailures);
}

namespace {
QPointer<QMessageBox> openBox;
int laterFailures = 0;
}  // namespace

void showFailureBox(const QString &message)
{
    if (openBox) {
        openBox->setText(failureBoxText(message));
        openBox->setInformativeText(laterFailuresText(++laterFailures));
        return;
    }
    QMessageBox box(QMessageBox::Critical, applicationTitle(QCoreApplication::applicationFilePath()), QString(),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);  // field texts are shown as typed, never as markup
    box.setText(failureBoxText(message));
    box.setWindowModality(Qt::ApplicationModal);
    // The box lives on this stack frame; the QPointer turns null when it is destroyed, so the next
    // failure opens a new box.
    openBox = &box;
    laterFailures = 0;
    box.exec();
}
