# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs against the console $CARDCONSOLE names (CTest sets it to the build's)."""

from __future__ import annotations

import faulthandler
import os
import signal
import sys
import threading
from pathlib import Path
from typing import Iterator

import pytest

# A test that stalls fails here, long before CTest's own timeout.
TEST_DEADLINE_SECONDS = 60


def children() -> list[int]:
    """The processes this one started and that still run."""
    found = []
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == os.getpid():
            found.append(int(stat.parent.name))
    return found


def stalled(config: pytest.Config) -> None:
    """Every thread's traceback, then the end of the run and of the consoles
    it started, which a hard exit would leave behind."""
    capture = config.pluginmanager.getplugin("capturemanager")
    if capture is not None:
        capture.suspend_global_capture()  # so that this reaches the terminal
    sys.stderr.write(f"\nA test ran longer than its deadline of {TEST_DEADLINE_SECONDS} s; where each thread was:\n")
    faulthandler.dump_traceback(all_threads=True)
    for pid in children():
        os.kill(pid, signal.SIGKILL)
    os._exit(1)


@pytest.fixture(autouse=True)
def deadline(request: pytest.FixtureRequest) -> Iterator[None]:
    watchdog = threading.Timer(TEST_DEADLINE_SECONDS, stalled, [request.config])
    watchdog.daemon = True
    watchdog.start()
    yield
    watchdog.cancel()
