#include "failure_report.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

QString failureBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

QString applicationTitle(const QString &programFilePath)
{
    const QString fileName = QFileInfo(programFilePath).fileName();
    const QString name = fileName.left(fileName.indexOf(u'.')).toLower();
    if (name.isEmpty())
        return name;
    return name.front().toUpper() + name.mid(1);
}

void showFailureBox(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(QCoreApplication::applicationFilePath()),
                    failureBoxText(message), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
