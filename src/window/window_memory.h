// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the operator may ask the window to keep between runs, each a check
// item in both logs' context menus, both off until chosen: "Remember
// Fields" (Port, the approved card number and Device ID) and "Remember
// Window Layout" (the window's size and place, and whether Protocol View is
// in a window of its own). Off, every run starts as designed. Kept in the
// user's settings, which are made owner-only once they hold a card number.
// Only the program asks for this, before the window shows.

#include "operator_fields.h"

#include <QHash>
#include <QObject>

class QMenu;
class QSettings;
class TForm1;

class WindowMemory : public QObject {
    Q_OBJECT
public:
    // Gives the window what was kept, and keeps what changes from now on.
    explicit WindowMemory(TForm1 &form);

    bool remembersFields() const { return m_fields; }
    bool remembersLayout() const { return m_layout; }
    void setRemembersFields(bool on);
    void setRemembersLayout(bool on);

private:
    void addItems(QMenu *menu);
    void restore();
    void restoreField(const QSettings &settings, OperatorField field, const char *key);
    void keepField(const char *key, const QString &text);
    void keepLayout();

    TForm1 &m_form;
    // What the operator last typed into each remembered field (not what
    // the console wrote there since).
    QHash<OperatorField, QString> m_typed;
    bool m_fields = false;
    bool m_layout = false;
};
