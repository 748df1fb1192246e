// SPDX-License-Identifier: GPL-3.0-or-later
#include "failure.h"

#include <QCoreApplication>

namespace {
// The operator's words for each failure; a translation finds them under
// the context "Failure".
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Failure)
};
}  // namespace

Failure::Failure(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

Failure listIndexOutOfBounds(int index)
{
    return Failure(Text::tr("List index out of bounds (%1)").arg(index));
}
