# SPDX-License-Identifier: GPL-3.0-or-later
"""The frames a Python device sends and how it reads the console's, against
bytes worked out by hand and the design's own examples."""

from __future__ import annotations

import pytest

from cardconsole import build_frame, card_report
from cardconsole.frames import check_is_right, console_command, take_piece


@pytest.mark.parametrize(
    "built, frame",
    [
        # check 0x10^0x30^0x31^0x41^0x31 = 0x61, the ten digits XOR to 0x01: 0x60
        (lambda: card_report("01", "1234567890"), "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30"),
        # 0x10^0x30^0x37^0x41^0x31 = 0x67; ten "0" cancel out
        (lambda: card_report("07", "0000000000"), "02 10 30 37 41 31 30 30 30 30 30 30 30 30 30 30 36 37"),
        # the README's `frame 0 07 Z ab`
        (lambda: build_frame("07", "Z", "ab"), "02 07 30 37 5A 61 62 35 39"),
        (lambda: build_frame("01", "R"), "02 05 30 31 52 35 36"),
    ],
)
def test_frames_built(built, frame):
    assert built() == bytes.fromhex(frame)


@pytest.mark.parametrize(
    "frame, command, check_right",
    [
        ("02 05 30 31 52 35 36", "poll", True),
        ("02 06 30 31 46 31 37 30", "approve", True),
        ("02 06 30 31 46 32 37 33", "reject", True),
        ("02 06 30 31 42 32 37 37", "version request", True),
        ("02 05 30 31 4E 34 41", "retry", True),
        ("02 06 30 41 46 31 30 30", "approve", True),  # a check value of 0 is "00"
        ("02 06 30 31 46 31 37 31", "approve", False),
        ("02 06 30 31 5A 5A 30 30", "unknown", False),
        ("68 69", "unknown", False),
    ],
)
def test_console_frames_read(frame, command, check_right):
    assert console_command(bytes.fromhex(frame)) == command
    assert check_is_right(bytes.fromhex(frame)) == check_right


def test_pieces_are_frames_whole_or_text_up_to_a_frame():
    buffer = bytearray(bytes.fromhex("68 69 02 05 30 31 52 35 36 02 06 30"))
    assert take_piece(buffer) == bytes.fromhex("68 69")
    assert take_piece(buffer) == bytes.fromhex("02 05 30 31 52 35 36")
    assert take_piece(buffer) is None
    buffer += bytes.fromhex("31 46 31 37 30")
    assert take_piece(buffer) == bytes.fromhex("02 06 30 31 46 31 37 30")
    assert buffer == b""


def test_too_long_a_frame_is_refused():
    with pytest.raises(ValueError, match="253 bytes"):
        build_frame("01", "ZZ", "x" * 250)
