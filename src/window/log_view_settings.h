// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operator's column and mark choices for a log view, kept between runs
// in the user's settings (QSettings, under the application's names) by the
// view's name. Only the program asks for this: a view on its own starts
// plain and writes nothing.

#include <QString>

class LogView;

// Gives the view the choices last made for `name`, and keeps every change.
void rememberColumnOptions(LogView &view, const QString &name);
