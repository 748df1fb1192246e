// SPDX-License-Identifier: GPL-3.0-or-later
#include "socket_failure.h"

#include <QCoreApplication>

namespace {
// The operator's words for each failure; a translation finds them under
// the context "SocketFailure".
struct Text {
    Q_DECLARE_TR_FUNCTIONS(SocketFailure)
};
}  // namespace

#include "socket_error_kind.h"

namespace SocketFailure {

Failure systemCall(int errorCode, const char *api)
{
    return Failure(Text::tr("Windows socket error: %1 (%2), on API '%3'")
                       .arg(systemErrorText(errorCode))
                       .arg(errorCode)
                       .arg(QLatin1String(api)));
}

Failure asynchronous(int errorCode)
{
    return Failure(Text::tr("Asynchronous socket error %1").arg(errorCode));
}

Failure cannotCreateSocket()
{
    return Failure(Text::tr("Can't create new socket"));
}

Failure portChangeWhileActive()
{
    return Failure(Text::tr("Can't change value while socket is active"));
}

}  // namespace SocketFailure
