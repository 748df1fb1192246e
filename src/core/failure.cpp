#include "failure.h"

Failure::Failure(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

Failure listIndexOutOfBounds(int index)
{
    return Failure(QStringLiteral("List index out of bounds (%1)").arg(index));
}
