# SPDX-License-Identifier: GPL-3.0-or-later
"""The device protocol's frames, as a device sees them.

A frame is STX (0x02), a length byte counting the bytes after it, two
device ID characters, one or two command characters, the data, and two
check characters: the XOR of every byte after STX up to the check, written
as two uppercase hex digits.
"""

from __future__ import annotations

STX = 0x02

# What a frame from the console asks, by its command characters; the names
# cardsim prints for them.
_CONSOLE_COMMANDS = {b"R": "poll", b"F1": "approve", b"F2": "reject", b"B2": "version request", b"N": "retry"}


def as_bytes(value: str | bytes) -> bytes:
    """Text as the single bytes a device sends (Latin-1), bytes as they are."""
    return value if isinstance(value, bytes) else value.encode("latin-1")


def check_value(covered: bytes) -> bytes:
    """The XOR of the covered bytes as two uppercase hex digits."""
    value = 0
    for byte in covered:
        value ^= byte
    return b"%02X" % value


def build_frame(device_id: str | bytes, command: str | bytes, data: str | bytes = b"") -> bytes:
    """STX, the length byte, the parts as given, and the check value."""
    parts = as_bytes(device_id) + as_bytes(command) + as_bytes(data)
    if len(parts) + 2 > 255:
        raise ValueError(f"a frame holds at most 253 bytes of ID, command and data, not {len(parts)}")
    covered = bytes([len(parts) + 2]) + parts
    return bytes([STX]) + covered + check_value(covered)


def card_report(device_id: str | bytes, card: str | bytes) -> bytes:
    """The frame a device sends when a card is read: command A1, the card number as data."""
    return build_frame(device_id, b"A1", card)


def console_command(frame: bytes) -> str:
    """What a frame from the console asks: poll, approve, reject, version
    request, retry, or unknown (free text, or other command characters)."""
    if len(frame) < 7 or frame[0] != STX:
        return "unknown"
    return _CONSOLE_COMMANDS.get(frame[4:-2], "unknown")


def check_is_right(frame: bytes) -> bool:
    """The frame's last two bytes are the check value of the bytes between STX and them."""
    return len(frame) >= 6 and frame[0] == STX and frame[-2:] == check_value(frame[1:-2])


def take_piece(buffer: bytearray) -> bytes | None:
    """The next piece of what the console sent, taken from the buffer: a
    frame whole (up to its length byte's count), or the bytes up to the next
    STX; None while a frame has not fully arrived."""
    if not buffer:
        return None
    if buffer[0] != STX:
        end = buffer.find(STX)
        length = len(buffer) if end < 0 else end
    else:
        if len(buffer) < 2:
            return None
        length = 2 + buffer[1]
        if len(buffer) < length:
            return None
    piece = bytes(buffer[:length])
    del buffer[:length]
    return piece
