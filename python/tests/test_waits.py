# SPDX-License-Identifier: GPL-3.0-or-later
"""Waits: where they look, and what a timeout or an ended console says."""

from __future__ import annotations

import os
import signal
import time

import pytest

from cardconsole import ConsoleEnded, WaitTimeout, card_line, device_connected, frame_received


@pytest.mark.parametrize(
    "match, named",
    [
        (frame_received("127.0.0.9"), "frame_received('127.0.0.9')"),
        ({"log": "card", "text": "nothing"}, "{'log': 'card', 'text': 'nothing'}"),
        (lambda record: record.get("kind") == "nothing", 'lambda record: record.get("kind") == "nothing"'),
    ],
    ids=["helper", "dict", "lambda"],
)
def test_a_wait_that_times_out_names_what_it_awaited_and_what_it_saw(cardconsole, match, named):
    started = time.monotonic()
    with pytest.raises(WaitTimeout) as timed_out:
        cardconsole.wait_for(match, timeout=0.3)
    assert 0.3 <= time.monotonic() - started < 2
    message = str(timed_out.value)
    assert f"no record matched {named} within 0.3 s" in message
    assert '"text": "Listen start"' in message  # the last records it looked at


def test_a_wait_looks_from_the_last_command_or_wait_or_a_mark(cardconsole):
    first = cardconsole.device("127.0.0.4")
    # Connected before the wait started, and found all the same.
    cardconsole.wait_for(device_connected("127.0.0.4"), since=0)
    mark = cardconsole.mark()
    first.report("1111111111")
    cardconsole.wait_for(card_line("1111111111"))
    # Past the record it returned, a wait does not find it again...
    with pytest.raises(WaitTimeout):
        cardconsole.wait_for(card_line("1111111111"), timeout=0.2)
    # ...from the mark it does.
    assert cardconsole.wait_for(card_line("1111111111"), since=mark)["log"] == "card"
    first.close()


def test_a_console_that_ends_while_awaited_says_so_at_once(cardconsole):
    os.kill(cardconsole.pid, signal.SIGKILL)
    started = time.monotonic()
    with pytest.raises(ConsoleEnded, match="exit status -9"):
        cardconsole.wait_for(card_line(), timeout=30)
    assert time.monotonic() - started < 5
