# SPDX-License-Identifier: GPL-3.0-or-later
"""Test rigs for card-reader devices and the card console.

    with Console(approved_card="1234567890") as console, console.device() as device:
        assert device.report("1234567890").kind == "approve"
        console.wait_for(card_line("1234567890"))

With pytest, the fixtures `cardconsole` and `card_device` do the same.
"""

from .console import Client, Console
from .device import Answer, Device
from .errors import CardConsoleError, CommandRefused, ConsoleEnded, ConsoleStartError, DeviceError, WaitTimeout
from .frames import build_frame, card_report, check_value
from .records import Record
from .waits import RecordMatch, card_line, device_connected, frame_received, frame_sent

__all__ = [
    "Answer",
    "CardConsoleError",
    "Client",
    "CommandRefused",
    "Console",
    "ConsoleEnded",
    "ConsoleStartError",
    "Device",
    "DeviceError",
    "Record",
    "RecordMatch",
    "WaitTimeout",
    "build_frame",
    "card_line",
    "card_report",
    "check_value",
    "device_connected",
    "frame_received",
    "frame_sent",
]
