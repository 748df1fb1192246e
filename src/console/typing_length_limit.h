#pragma once

#include <QObject>

class QLineEdit;

// A field's maximum length that limits only what the operator types or
// pastes: the program may write a longer text (a sender index of 12 into the
// one-character INDEX field), which the operator can shorten but not extend.
class TypingLengthLimit : public QObject {
    Q_OBJECT
public:
    // Takes the field's designed maximum length as its typing limit.
    static void apply(QLineEdit *field);

    // Writes text the program produced, uncut.
    static void writeText(QLineEdit *field, const QString &text);

private:
    TypingLengthLimit(QLineEdit *field, int limit);
    void fitMaxLength(int textLength);

    QLineEdit *m_field;
    int m_limit;
};
