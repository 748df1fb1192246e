#include "socket_failure.h"

#include "socket_error_kind.h"

namespace SocketFailure {

Failure systemCall(int errorCode, const char *api)
{
    return Failure(QStringLiteral("Windows socket error: %1 (%2), on API '%3'")
                       .arg(systemErrorText(errorCode))
                       .arg(errorCode)
                       .arg(QLatin1String(api)));
}

Failure asynchronous(int errorCode)
{
    return Failure(QStringLiteral("Asynchronous socket error %1").arg(errorCode));
}

Failure cannotCreateSocket() { return Failure(QStringLiteral("Can't create new socket")); }

Failure portChangeWhileActive()
{
    return Failure(QStringLiteral("Can't change value while socket is active"));
}

}  // namespace SocketFailure
