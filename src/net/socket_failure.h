// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "failure.h"

// Every failure text of the socket layer, built in one place.
namespace SocketFailure {
// "Windows socket error: <system text> (<code>), on API '<api>'": the wording
// operators of the original console know, kept on every platform.
Failure systemCall(int errorCode, const char *api);
Failure asynchronous(int errorCode);
Failure cannotCreateSocket();
Failure portChangeWhileActive();
}  // namespace SocketFailure
