// SPDX-License-Identifier: GPL-3.0-or-later
#include "failure_box.h"

#include "failure_text.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

namespace {
// Points to the box on showFailureBox()'s stack and becomes null by itself when that box is
// destroyed, so the next failure opens a new one.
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
    // Set before exec(), whose event loop is where further failures call this function again and
    // must find the box.
    openBox = &box;
    laterFailures = 0;
    box.exec();
}
