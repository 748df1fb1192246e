// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing_length_limit.h"

#include <QLineEdit>

#include <algorithm>

// Holds the operator's edits to a field's designed length while letting the program write longer
// text. apply attaches a validator that remembers the field's maximum as the limit. writeText
// raises the field's maximum to fit its text, and onTextChanged lowers it again as the text
// shrinks, though not below the limit. It also remembers the text, against which validate measures
// the next edit before fitEdit cuts it.
void TypingLengthLimit::apply(QLineEdit *field)
{
    field->setValidator(new TypingLengthLimit(field, field->maxLength()));
}

TypingLengthLimit::TypingLengthLimit(QLineEdit *field, int limit)
    : QValidator(field), m_field(field), m_limit(limit), m_textBeforeEdit(field->text())
{
    connect(field, &QLineEdit::textChanged, this, &TypingLengthLimit::onTextChanged);
}

// QLineEdit cuts even programmatic text to its maximum length, so that
// length follows a longer program-written text; the validator keeps the
// operator's edits within the typing limit.
void TypingLengthLimit::onTextChanged(const QString &text)
{
    m_textBeforeEdit = text;
    const int maxLength = std::max(m_limit, int(text.size()));
    if (m_field->maxLength() != maxLength)
        m_field->setMaxLength(maxLength);
}

void TypingLengthLimit::writeText(QLineEdit *field, const QString &text)
{
    auto *limit = qobject_cast<TypingLengthLimit *>(const_cast<QValidator *>(field->validator()));
    if (!limit) {
        field->setText(text);
        return;
    }
    // Makes validate let the long text through; it must be set before setText.
    limit->m_programWriting = true;
    field->setMaxLength(std::max(limit->m_limit, int(text.size())));
    field->setText(text);
    limit->m_programWriting = false;
}

int TypingLengthLimit::fitEdit(const QString &before, QString &after, int limit)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // Stopping at shorter - prefix keeps a character from counting in both parts: "aa" to "aaa"
    // gives prefix 2, suffix 0.
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const qsizetype inserted = after.size() - prefix - suffix;
    // With limit 5, "abcd" edited to "abXYZcd" has prefix 2, suffix 2 and room 1, leaving "abXcd"
    // and the cursor at 3. If the kept text alone exceeds the limit, room is 0.
    const qsizetype room = std::max<qsizetype>(0, limit - (prefix + suffix));
    if (after.size() > limit && inserted > room) {
        after.remove(prefix + room, inserted - room);
        return int(prefix + room);
    }
    return int(prefix + inserted);
}

QValidator::State TypingLengthLimit::validate(QString &input, int &position) const
{
    // A deletion from an overlong text inserts nothing, so fitEdit leaves it uncut.
    if (!m_programWriting && input != m_textBeforeEdit && input.size() > m_limit)
        position = fitEdit(m_textBeforeEdit, input, m_limit);
    return Acceptable;
}
