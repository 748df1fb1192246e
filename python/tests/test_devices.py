# SPDX-License-Identifier: GPL-3.0-or-later
"""Python devices against the built console: answers, faults, and devices
whose connection is refused, reset or closed."""

from __future__ import annotations

import os
import resource
import socket
import time

import pytest

from cardconsole import Device, DeviceError, card_line, frame_received

APPROVED = "1234567890"


@pytest.mark.cardconsole(approved_card=APPROVED)
@pytest.mark.parametrize(
    "source, device_id, card, kind, answer, card_text",
    [
        ("127.0.0.1", "01", APPROVED, "approve", "02 06 30 31 46 31 37 30", "001번(127.0.0.1) 카드번호:1234567890"),
        ("127.0.0.7", "0A", "9999999999", "reject", "02 06 30 41 46 32 30 33", "010번(127.0.0.7) 카드번호:9999999999"),
    ],
)
def test_a_card_report_is_answered(cardconsole, source, device_id, card, kind, answer, card_text):
    with cardconsole.device(source, device_id) as device:
        got = device.report(card)
    assert (got.kind, got.bytes, got.check_ok, got.device_id_ok) == (kind, bytes.fromhex(answer), True, True)
    assert 0 <= got.seconds < 1
    assert cardconsole.wait_for(card_line(card))["text"] == card_text
    # The console's own reading of the report: every field right.
    received = cardconsole.wait_for(frame_received(source), since=0)
    assert {field["name"]: field["verdict"] for field in received["frame"]["fields"]}["check value"] == "right"


@pytest.mark.cardconsole(approved_card=APPROVED)
@pytest.mark.parametrize(
    "fault, kind, answer, check_ok, device_id_ok, at_least",
    [
        ("check next 1", "approve", "02 06 30 31 46 31 37 31", False, True, 0),
        # 0x06^0x30^0x42^0x46^0x31 = 0x03
        ("id 0B next 1", "approve", "02 06 30 42 46 31 30 33", True, False, 0),
        ("delay 600 next 1", "approve", "02 06 30 31 46 31 37 30", True, True, 0.6),
        ("split 3 200 next 1", "approve", "02 06 30 31 46 31 37 30", True, True, 0.4),
        ("truncate 3 next 1", "cut short", "02 06 30", False, False, 1.0),  # the ID did not come whole
        ("drop next 1", None, "", False, False, 1.0),
    ],
)
def test_a_faulty_answer_is_told(cardconsole, card_device, fault, kind, answer, check_ok, device_id_ok, at_least):
    cardconsole.fault(fault)
    got = card_device.report(APPROVED, timeout=1.0 if at_least == 1.0 else 5.0)
    assert (got.kind, got.bytes, got.check_ok, got.device_id_ok) == (kind, bytes.fromhex(answer), check_ok, device_id_ok)
    assert at_least <= got.seconds < at_least + 1
    # The fault was for one frame only.
    assert card_device.report(APPROVED).bytes == bytes.fromhex("02 06 30 31 46 31 37 30")


def test_a_refused_connection_raises_at_once():
    with socket.socket() as closed:
        closed.bind(("127.0.0.1", 0))
        port = closed.getsockname()[1]
    started = time.monotonic()
    with pytest.raises(DeviceError, match=f"refused a connection to port {port}"):
        Device(port)
    assert time.monotonic() - started < 1


@pytest.mark.cardconsole(approved_card=APPROVED)
@pytest.mark.parametrize("fault, says", [("reset next 1", "reset the connection"), ("close next 1", "closed the connection")])
def test_a_connection_the_console_ends_raises(cardconsole, card_device, fault, says):
    cardconsole.fault(fault)
    started = time.monotonic()
    with pytest.raises(DeviceError, match=says):
        # The answer may come before the end is noticed, or be lost with a reset.
        card_device.report(APPROVED)
        card_device.receive(timeout=5)
    assert time.monotonic() - started < 2


def test_a_device_that_resets_is_let_go(cardconsole):
    device = cardconsole.device("127.0.0.3")
    assert [client.address for client in cardconsole.clients()] == ["127.0.0.3"]
    device.reset()
    cardconsole.wait_for({"log": "protocol", "text": "Client Disconnected"})
    assert cardconsole.clients() == []


@pytest.mark.cardconsole(approved_card=APPROVED)
def test_a_device_past_descriptor_1023_is_answered(cardconsole):
    """A rig with a thousand devices and more: a socket past what select()
    can wait on still waits for its answer."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and hard < 1100:
        pytest.skip(f"the open-file limit ({hard}) leaves no descriptor past 1023")
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, 1100), hard))
    held: list[int] = []
    try:
        while not held or held[-1] < 1024:
            held.append(os.open(os.devnull, os.O_RDONLY))
        with cardconsole.device("127.0.0.9") as device:
            assert device.report(APPROVED).kind == "approve"
    finally:
        for descriptor in held:
            os.close(descriptor)
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
