// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A session in the test's own process, listening on a free port, with its
// Protocol View lines and its failures gathered, and devices that connect
// to it over loopback.

#include "TServerSocket.h"
#include "console_log.h"
#include "console_session.h"
#include "event_dispatch.h"
#include "failure.h"
#include "operator_fields.h"
#include "support/loopback.h"

#include <QStringList>
#include <QTest>

#include <string>

struct ListeningSession {
    ConsoleSession session;
    QStringList lines;
    QStringList failures;
    FailureReporter previousReporter;
    int port = 0;

    explicit ListeningSession(SendPacing pacing = SendPacing::Global) : ListeningSession(sessionOptionsPaced(pacing)) {}
    explicit ListeningSession(const SessionOptions &options) : session(options)
    {
        previousReporter = setFailureReporter([this](const QString &message) { failures << message; });
        QObject::connect(&session.protocolView(), &ConsoleLog::lineAppended,
                         [this](const QString &line) { lines << line; });
        for (int attempt = 0; attempt < 20 && !session.ServerSocket1->isActive(); ++attempt) {
            port = freePort();
            session.setField(OperatorField::Port, QString::number(port));
            dispatchEvent([this] { session.startListening(); });
        }
        if (!session.ServerSocket1->isActive())
            qFatal("the session did not start listening");
        failures.clear();
    }
    ~ListeningSession() { setFailureReporter(previousReporter); }

    DeviceLink device(const std::string &source)
    {
        // Counted by the log: a device that closed may still be listed
        // until the next turn.
        const auto accepted = [this] { return lines.filter("Client Connected").size(); };
        const qsizetype before = accepted();
        DeviceLink link = loopback::connectDevice(port, source);
        if (!QTest::qWaitFor([&] { return accepted() > before; }, 5000))
            qFatal("the device from %s was not accepted", source.c_str());
        return link;
    }
    bool awaitLines(qsizetype count)
    {
        return QTest::qWaitFor([&] { return lines.size() >= count; }, 5000);
    }
    void refresh()
    {
        dispatchEvent([this] { session.refreshClientList(); });
    }
};
