// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console window, shown offscreen, with its failures recorded instead of
// boxed and its log lines collected as they are appended.

#include "TServerSocket.h"
#include "Unit1.h"
#include "console_log.h"
#include "event_dispatch.h"
#include "log_view.h"
#include "support/loopback.h"
#include "typing_length_limit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

class ConsoleFixture {
public:
    TForm1 form;
    QStringList failures;
    QStringList protocolLines;
    QStringList cardLines;

    ConsoleFixture()
    {
        m_previousReporter = setFailureReporter([this](const QString &message) { failures << message; });
        QObject::connect(&form.protocolView(), &ConsoleLog::lineAppended,
                         [this](const QString &line) { protocolLines << line; });
        QObject::connect(&form.cardLog(), &ConsoleLog::lineAppended,
                         [this](const QString &line) { cardLines << line; });
        form.show();
    }
    ~ConsoleFixture() { setFailureReporter(m_previousReporter); }

    template <typename Widget = QWidget>
    Widget *control(const char *name) const
    {
        auto *widget = form.findChild<Widget *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    QLineEdit *field(const char *name) const { return control<QLineEdit>(name); }
    // Writes a field as the program does, so typing limits do not cut it.
    void setField(const char *name, const QString &text) { TypingLengthLimit::writeText(field(name), text); }
    void press(const char *button) { control<QPushButton>(button)->click(); }

    // Presses CONNECT on a free port and returns it.
    int connect()
    {
        const int port = loopback::freePort();
        setField("Edit3", QString::number(port));
        press("Button1");
        return port;
    }
    // Like connect(), trying another port if another test process took this
    // one meanwhile.
    int listen()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int port = connect();
            if (form.ServerSocket1->isActive())
                return port;
            failures.clear();
        }
        qFatal("the console did not start listening");
    }

    // Connects a device and waits until the console has accepted it; a test
    // cannot go on meaningfully without it, so it ends there.
    DeviceLink device(int port, const std::string &sourceAddress)
    {
        const int before = form.ServerSocket1->count();
        DeviceLink link = loopback::connectDevice(port, sourceAddress);
        if (!QTest::qWaitFor([&] { return form.ServerSocket1->count() > before; }, 5000))
            qFatal("the console did not accept the device from %s on port %d within 5 s", sourceAddress.c_str(), port);
        return link;
    }

    // One timer tick's refresh, without waiting a second for it.
    void refresh()
    {
        dispatchEvent([this] { form.Timer1Timer(); });
    }

    QStringList clientList() const
    {
        QStringList entries;
        auto *list = control<QListWidget>("ListBox1");
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
        return entries;
    }

private:
    FailureReporter m_previousReporter;
};
