// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Expectations written as bytes appear on the wire: "02 05 30 31".
//
// Strict on purpose: a typo in an expected frame ("02 O5", letter O) must stop
// the test, not turn into other bytes that the code under test might match.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>

namespace loopback {

// The bytes of two-digit hex tokens separated by spaces, or nothing when a
// token is not exactly two hex digits (`problem` then says which).
inline std::optional<QByteArray> parseWire(const char *spacedHex, QString *problem = nullptr)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    QByteArray bytes;
    for (const QByteArray &token : QByteArray(spacedHex).split(' ')) {
        if (token.isEmpty())
            continue;
        const int high = token.size() == 2 ? digit(token[0]) : -1;
        const int low = token.size() == 2 ? digit(token[1]) : -1;
        if (high < 0 || low < 0) {
            if (problem)
                *problem = QStringLiteral("'%1' is not two hex digits").arg(QString::fromLatin1(token));
            return std::nullopt;
        }
        bytes += char(high << 4 | low);
    }
    return bytes;
}

inline QByteArray wire(const char *spacedHex)
{
    QString problem;
    const std::optional<QByteArray> bytes = parseWire(spacedHex, &problem);
    if (!bytes)
        qFatal("wire(\"%s\"): %s", spacedHex, qPrintable(problem));
    return *bytes;
}
inline std::string wireBytes(const char *spacedHex)
{
    return wire(spacedHex).toStdString();
}

}  // namespace loopback
