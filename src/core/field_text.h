// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A field's text ends at its first zero character. Device bytes written into
// one (the card number, the device ID), shown where a field would show them
// (the card line, the devices table) or compared with one (the approved card
// number) are one character a byte (Latin-1), never re-encoded.

#include <QString>

#include <string_view>

// Device bytes up to their first zero byte, one character each.
QString fieldText(std::string_view deviceBytes);
// A text up to its first zero character, as a field holds it.
QString fieldText(const QString &text);
