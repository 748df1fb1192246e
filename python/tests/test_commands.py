# SPDX-License-Identifier: GPL-3.0-or-later
"""Each command method against the built console, what a refused one raises,
and the client list and statistics as the console gives them."""

from __future__ import annotations

import pytest

from cardconsole import Client, CommandRefused, frame_sent


@pytest.mark.card_device(device_id="07")
@pytest.mark.parametrize(
    "command, sent",
    [
        # 0x05^0x30^0x37^0x52 = 0x50
        (lambda console: console.poll(0, "07"), "02 05 30 37 52 35 30"),
        # 0x06^0x30^0x37^0x46^0x31 = 0x76, and ^0x32 instead: 0x75
        (lambda console: console.ok(0, "07"), "02 06 30 37 46 31 37 36"),
        (lambda console: console.error(0, "07"), "02 06 30 37 46 32 37 35"),
        # the design's stored frames, always for device 01
        (lambda console: console.version(), "02 06 30 31 42 32 37 37"),
        (lambda console: console.retry(), "02 05 30 31 4E 34 41"),
        (lambda console: console.send_hex(0, "02 03 41 42 43"), "02 03 41 42 43"),
        (lambda console: console.send_hex(0, b"\x02\x03\x41\x42\x43"), "02 03 41 42 43"),
        (lambda console: console.frame(0, "07", "Z", "ab"), "02 07 30 37 5A 61 62 35 39"),
        (lambda console: console.send(0, "hello, 안녕"), "68 65 6C 6C 6F 2C 20" + "안녕".encode("cp949").hex()),
    ],
    ids=["poll", "ok", "error", "version", "retry", "sendhex text", "sendhex bytes", "frame", "send"],
)
def test_a_command_reaches_the_device(cardconsole, card_device, command, sent):
    command(cardconsole)
    assert card_device.receive(timeout=2) == bytes.fromhex(sent)
    if sent.startswith("02 "):
        cardconsole.wait_for(frame_sent("127.0.0.1", bytes.fromhex(sent)))


@pytest.mark.parametrize(
    "command, error, kind",
    [
        (lambda console: console.poll(0, "777"), "ID takes at most 2 characters as its field does: 777", "field_too_long"),
        (lambda console: console.poll(3, "07"), "List index out of bounds (3)", "failure"),
        (lambda console: console.fault("sideways"), "KIND [ARGS] [for ADDRESS] [next N] [chance P] [seed S]|clear|list is not a fault", "unknown_fault"),
        (lambda console: console.command("bogus"), "unknown command 'bogus'", "unknown_command"),
    ],
    ids=["a field too long", "no device there", "not a fault", "unknown command"],
)
def test_a_refused_command_raises_with_the_console_error_line(cardconsole, command, error, kind):
    with pytest.raises(CommandRefused) as refused:
        command(cardconsole)
    assert error in refused.value.error
    assert refused.value.kind == kind
    assert error in str(refused.value)
    # The console goes on taking commands.
    assert cardconsole.clients() == []


def test_approved_and_auto_change_the_answer(cardconsole, card_device):
    assert card_device.report("1234567890").kind == "reject"
    cardconsole.approved("1234567890")
    assert card_device.report("1234567890").kind == "approve"
    cardconsole.approved()
    assert card_device.report("1234567890").kind == "reject"
    cardconsole.auto(False)
    assert card_device.report("1234567890", timeout=0.5).kind is None


def test_clients_are_the_client_list(cardconsole):
    with cardconsole.device("127.0.0.1"), cardconsole.device("127.0.0.2", "02"):
        assert cardconsole.clients() == [Client(0, "127.0.0.1"), Client(1, "127.0.0.2")]


@pytest.fixture
def twelve_devices(cardconsole):
    """Devices from 127.0.0.2 to 127.0.0.13, at positions 0 to 11."""
    devices = [cardconsole.device(f"127.0.0.{position + 2}", f"{position + 2:02}") for position in range(12)]
    yield devices
    for device in devices:
        device.close()


@pytest.mark.parametrize(
    "command, position, sent",
    [
        # 0x05^0x31^0x32^0x52 = 0x54
        (lambda console: console.poll(10, "12"), 10, "02 05 31 32 52 35 34"),
        (lambda console: console.poll("127.0.0.12", "12"), 10, "02 05 31 32 52 35 34"),
        # 0x06^0x31^0x33^0x46^0x31 = 0x73
        (lambda console: console.ok("127.0.0.13", "13"), 11, "02 06 31 33 46 31 37 33"),
        # 0x06^0x31^0x31^0x46^0x32 = 0x72
        (lambda console: console.error(9, "11"), 9, "02 06 31 31 46 32 37 32"),
        (lambda console: console.send(11, "hi"), 11, "68 69"),
        (lambda console: console.send_hex("127.0.0.2", "02 03"), 0, "02 03"),
        # 0x07^0x31^0x31^0x5A^0x61^0x62 = 0x5E
        (lambda console: console.frame(11, "11", "Z", "ab"), 11, "02 07 31 31 5A 61 62 35 45"),
    ],
    ids=["poll #10", "poll by address", "ok by address", "error #9", "send #11", "sendhex by address", "frame #11"],
)
def test_every_device_is_reached_by_position_or_address(cardconsole, twelve_devices, command, position, sent):
    command(cardconsole)
    assert twelve_devices[position].receive(timeout=2) == bytes.fromhex(sent)
    assert [device.receive(timeout=0) for device in twelve_devices if device is not twelve_devices[position]] == [b""] * 11
    assert cardconsole.clients()[position] == Client(position, f"127.0.0.{position + 2}")


def test_an_address_nobody_connects_from_is_refused(cardconsole, twelve_devices):
    with pytest.raises(CommandRefused, match="No device is connected from 127.0.0.99: nothing was sent"):
        cardconsole.poll("127.0.0.99", "01")
    with pytest.raises(TypeError):
        cardconsole.poll(1.5, "01")  # type: ignore[arg-type]


@pytest.mark.cardconsole(approved_card="1234567890")
def test_stats_are_the_device_statistics(cardconsole, card_device):
    assert card_device.report("1234567890").kind == "approve"
    assert card_device.report("9999999999").kind == "reject"
    devices = cardconsole.stats()
    assert len(devices) == 1
    device = devices[0]
    assert (device["address"], device["position"], device["connections"]) == ("127.0.0.1", 0, 1)
    assert "01" in device["device_ids"]
    assert (device["reports"], device["approved"], device["rejected"], device["bad_frames"]) == (2, 1, 1, 0)
    # Two reports of 18 bytes in; an approval and a rejection of 8 bytes out.
    assert (device["bytes_in"], device["bytes_out"]) == (36, 16)
    assert device["last_seen"]
    answer_ms = device["answer_ms"]
    assert set(answer_ms) >= {"min", "median", "p99", "max"}
    assert 0 <= answer_ms["min"] <= answer_ms["median"] <= answer_ms["p99"] <= answer_ms["max"] < 1000
