// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Operator text as the bytes a device gets: the Windows Korean code page 949
// (Unified Hangul Code), the table ICU names "windows-949" and glibc and
// Python call CP949. Qt's own "CP949" name selects IBM's variant, which turns
// '\' into 0x82 and most Hangul syllables into other bytes, so the table is
// named by its ICU name. ASCII stays as it is; each character the code page
// cannot hold becomes one '?', as Windows writes it (so an emoji is one '?').
// Throws Failure when this system has no such table, rather than sending the
// text in some other one. ICU's table on Linux, Windows' own on Windows.
QByteArray inKoreanCodePage(const QString &text);

#ifndef Q_OS_WIN
// The same with the table named by its ICU name.
QByteArray inCodePage(const QString &text, const char *icuName);
#endif
