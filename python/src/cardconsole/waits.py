# SPDX-License-Identifier: GPL-3.0-or-later
"""Matches for the waits a rig needs most, each with words for a timeout."""

from __future__ import annotations

from typing import Callable

from .records import Record


class RecordMatch:
    """A predicate on records that says what it waits for."""

    def __init__(self, description: str, predicate: Callable[[Record], bool]) -> None:
        self.description = description
        self._predicate = predicate

    def __call__(self, record: Record) -> bool:
        return self._predicate(record)

    def __repr__(self) -> str:
        return self.description


def device_connected(address: str = "127.0.0.1") -> RecordMatch:
    """The console took a connection from this address."""
    return RecordMatch(
        f"device_connected({address!r})",
        lambda record: record.get("log") == "protocol" and record.get("text") == f"Client Connected {address}",
    )


def _frame(kind: str, address: str | None, hex_bytes: str | None) -> RecordMatch:
    def predicate(record: Record) -> bool:
        return (
            record.get("kind") == kind
            and (address is None or record.get("peer") == address)
            and (hex_bytes is None or record.get("bytes") == hex_bytes)
        )

    shown = ", ".join(repr(value) for value in (address, hex_bytes) if value is not None)
    return RecordMatch(f"frame_{kind}({shown})", predicate)


def _hex(data: bytes | None) -> str | None:
    return None if data is None else data.hex()


def frame_received(address: str | None = None, data: bytes | None = None) -> RecordMatch:
    """The console read bytes from a device at this address (any, when None);
    these bytes exactly, when given."""
    return _frame("received", address, _hex(data))


def frame_sent(address: str | None = None, data: bytes | None = None) -> RecordMatch:
    """The console sent a frame to a device at this address (any, when None);
    these bytes exactly, when given."""
    return _frame("sent", address, _hex(data))


def card_line(card: str | None = None) -> RecordMatch:
    """A line in the card log; for this card number, when given."""
    return RecordMatch(
        "card_line()" if card is None else f"card_line({card!r})",
        lambda record: record.get("log") == "card" and (card is None or str(record.get("text", "")).endswith(card)),
    )
