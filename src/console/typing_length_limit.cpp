#include "typing_length_limit.h"

#include <QLineEdit>

void TypingLengthLimit::apply(QLineEdit *field)
{
    new TypingLengthLimit(field, field->maxLength());
}

TypingLengthLimit::TypingLengthLimit(QLineEdit *field, int limit)
    : QObject(field), m_field(field), m_limit(limit)
{
    connect(field, &QLineEdit::textEdited, this, [this](const QString &text) { fitMaxLength(int(text.size())); });
}

// QLineEdit cuts even programmatic text to its maximum length, so the limit
// is widened to a longer program-written text and narrows again as the
// operator shortens it.
void TypingLengthLimit::fitMaxLength(int textLength)
{
    m_field->setMaxLength(std::max(m_limit, textLength));
}

void TypingLengthLimit::writeText(QLineEdit *field, const QString &text)
{
    if (auto *limit = field->findChild<TypingLengthLimit *>(QString(), Qt::FindDirectChildrenOnly))
        limit->fitMaxLength(int(text.size()));
    field->setText(text);
}
