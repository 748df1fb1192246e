// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console window's frame: the window's menus as a menu bar above the
// designed area, which stays the window's client area to the pixel (the
// window is taller by the menu bar alone), the design's frame (title,
// position, buttons) and its title as the console sets it. Only the
// program makes one; the form it frames stays the window it was designed
// as, and is given back when the frame goes.

#include <QMainWindow>

class TForm1;

class ConsoleWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ConsoleWindow(TForm1 &form);
    ~ConsoleWindow() override;

    TForm1 &form() const { return m_form; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TForm1 &m_form;
};
