"""Runs against the console $CARDCONSOLE names (CTest sets it to the build's)."""

from __future__ import annotations

import faulthandler
from typing import Iterator

import pytest

# A test that stalls fails here, with every thread's traceback, long before
# CTest's own timeout.
TEST_DEADLINE_SECONDS = 60


@pytest.fixture(autouse=True)
def deadline() -> Iterator[None]:
    faulthandler.dump_traceback_later(TEST_DEADLINE_SECONDS, exit=True)
    yield
    faulthandler.cancel_dump_traceback_later()
