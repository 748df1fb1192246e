#pragma once
// Expectations written as bytes appear on the wire: "02 05 30 31".

#include <QByteArray>

#include <string>

namespace loopback {
inline QByteArray wire(const char *spacedHex) { return QByteArray::fromHex(QByteArray(spacedHex).replace(' ', "")); }
inline std::string wireBytes(const char *spacedHex) { return wire(spacedHex).toStdString(); }
}  // namespace loopback
