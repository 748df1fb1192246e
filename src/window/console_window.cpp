// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_window.h"

#include "Unit1.h"
#include "window_menus.h"

#include <QCloseEvent>
#include <QMenuBar>

ConsoleWindow::ConsoleWindow(TForm1 &form) : QMainWindow(nullptr, form.windowFlags()), m_form(form)
{
    setObjectName(QStringLiteral("ConsoleWindow"));
    const QPoint designedPosition = form.pos();
    const QSize designedSize = form.size();
    setWindowTitle(form.windowTitle());
    connect(&form, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    setMenuBar(form.menus().makeMenuBar(this));
    setCentralWidget(&form);
    form.show();
    // The designed area under the menu bar, as large as it was designed.
    const int menuHeight = menuBar()->sizeHint().height();
    setMinimumSize(form.minimumSize() + QSize(0, menuHeight));
    resize(designedSize + QSize(0, menuHeight));
    move(designedPosition);
}

// The form is the program's, not the frame's: taken back before the frame
// deletes what it holds.
ConsoleWindow::~ConsoleWindow()
{
    if (takeCentralWidget() == &m_form)
        m_form.setParent(nullptr);
}

void ConsoleWindow::closeEvent(QCloseEvent *event)
{
    // The form says the window closed (which ends the program).
    m_form.close();
    QMainWindow::closeEvent(event);
}
