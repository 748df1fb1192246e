// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

class QLineEdit;

// A field's maximum length that limits only what the operator types or
// pastes: the program may write a longer text (a sender index of 12 into the
// one-character INDEX field). The operator can always delete from such a
// text, but no typing or pasting makes it longer than the limit: what would
// overflow is cut, as a full field cuts it.
class TypingLengthLimit : public QValidator {
    Q_OBJECT
public:
    // Takes the field's designed maximum length as its typing limit.
    static void apply(QLineEdit *field);

    // Writes text the program produced, uncut.
    static void writeText(QLineEdit *field, const QString &text);

    // The text an edit that turned `before` into `after` may leave within
    // `limit`: the characters it inserted are cut to what fits beside those
    // it kept. Returns the cursor position after the kept insertion.
    static int fitEdit(const QString &before, QString &after, int limit);

    State validate(QString &input, int &position) const override;

private:
    TypingLengthLimit(QLineEdit *field, int limit);
    void onTextChanged(const QString &text);

    QLineEdit *m_field;
    int m_limit;
    QString m_textBeforeEdit;
    bool m_programWriting = false;
};
