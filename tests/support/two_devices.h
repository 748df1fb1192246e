// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Two devices connected to a listening console window, at positions 0 and
// 1 (127.0.0.2 and 127.0.0.3), the client list refreshed; each can leave,
// the list refreshed again once the console has let it go.

#include "support/console_fixture.h"

struct TwoDevices {
    ConsoleFixture console;
    int port = console.listen();
    DeviceLink first = console.device(port, "127.0.0.2");
    DeviceLink second = console.device(port, "127.0.0.3");

    TwoDevices() { console.refresh(); }
    DeviceLink &at(int position) { return position == 0 ? first : second; }
    void firstLeaves() { leave(first, 1); }
    void secondLeaves() { leave(second, 0); }

private:
    void leave(DeviceLink &device, int remaining)
    {
        device.close();
        QTRY_COMPARE_WITH_TIMEOUT(console.form.ServerSocket1->count(), remaining, 5000);
        console.refresh();
    }
};
