# SPDX-License-Identifier: GPL-3.0-or-later
"""A card-reader device in Python: the frames cardsim sends, over a real
loopback connection."""

from __future__ import annotations

import builtins
import math
import select
import socket
import struct
import time
from dataclasses import dataclass
from types import TracebackType

from .errors import DeviceError
from .frames import as_bytes, card_report, check_is_right, console_command, take_piece


def _readable(sock: socket.socket, timeout: float) -> bool:
    """Whether the socket has something to read within the time. poll(),
    where there is one: select() refuses a descriptor past 1023, which a rig
    of a thousand devices reaches."""
    if hasattr(select, "poll"):
        waiting = select.poll()
        waiting.register(sock, select.POLLIN)
        return bool(waiting.poll(max(0, math.ceil(timeout * 1000))))
    readable, _, _ = select.select([sock], [], [], timeout)
    return bool(readable)


@dataclass(frozen=True)
class Answer:
    """What came back to a card report.

    kind: "approve", "reject", another command's name ("poll", "version
    request", "retry", "unknown"), "cut short" for a frame that never came
    whole, or None when nothing came. seconds: from the report sent to the
    answer whole (or to giving up)."""

    kind: str | None
    bytes: builtins.bytes
    check_ok: bool
    device_id_ok: bool
    seconds: float


class Device:
    """A device connected to the console, from `source_address` (any
    127.x.y.z on Linux is a host of its own), with a two-character ID.
    Connecting raises DeviceError at once when refused."""

    def __init__(
        self,
        port: int,
        source_address: str = "127.0.0.1",
        device_id: str = "01",
        *,
        host: str = "127.0.0.1",
        timeout: float = 5.0,
    ) -> None:
        self.port = port
        self.source_address = source_address
        self.device_id = device_id
        self.timeout = timeout
        self._pending = bytearray()
        self._closed_by_console = False
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._socket.settimeout(timeout)
        try:
            self._socket.bind((source_address, 0))
            self._socket.connect((host, port))
        except ConnectionRefusedError:
            self._socket.close()
            raise DeviceError(
                f"device {device_id} from {source_address}: {host} refused a connection to port {port} "
                "(nothing listens there: is the console running on that port?)"
            ) from None
        except OSError as error:
            self._socket.close()
            raise DeviceError(f"device {device_id} from {source_address} could not connect to {host}:{port}: {error}") from None

    def __repr__(self) -> str:
        return f"Device(port={self.port}, source_address={self.source_address!r}, device_id={self.device_id!r})"

    # --- Sending ----------------------------------------------------------

    def send(self, data: builtins.bytes) -> None:
        """Sends the bytes whole, within the device's timeout."""
        try:
            self._socket.sendall(data)
        except socket.timeout:
            raise DeviceError(f"{self!r}: the console took none of {len(data)} bytes for {self.timeout:g} s") from None
        except OSError as error:
            raise self._lost(error) from None

    def report(self, card: str | builtins.bytes, timeout: float | None = None) -> Answer:
        """Reports a card (the card report frame for this device's ID) and
        waits for the console's answer."""
        started = time.monotonic()
        self.send(card_report(self.device_id, card))
        piece, whole = self._next_piece(self.timeout if timeout is None else timeout)
        seconds = time.monotonic() - started
        if not piece and self._closed_by_console:
            raise DeviceError(f"{self!r}: the console closed the connection without answering the card report")
        if not piece:
            return Answer(None, b"", False, False, seconds)
        kind = console_command(piece) if whole else "cut short"
        return Answer(kind, piece, whole and check_is_right(piece), piece[2:4] == as_bytes(self.device_id), seconds)

    # --- Receiving --------------------------------------------------------

    def receive(self, timeout: float | None = None) -> builtins.bytes:
        """The next thing the console sent: a frame whole, or the bytes up to
        the next frame; what came of a frame the connection ended in the
        middle of; b"" when nothing came in time. Raises DeviceError when the
        connection was reset, or closed with nothing left to read."""
        piece, _ = self._next_piece(self.timeout if timeout is None else timeout)
        if not piece and self._closed_by_console:
            raise DeviceError(f"{self!r}: the console closed the connection")
        return piece

    def _next_piece(self, timeout: float) -> tuple[builtins.bytes, bool]:
        """A piece and whether it is whole; what arrived of an unfinished
        one when the time ran out or the connection ended."""
        deadline = time.monotonic() + timeout
        while True:
            piece = take_piece(self._pending)
            if piece is not None:
                return piece, True
            left = deadline - time.monotonic()
            if self._closed_by_console or left <= 0:
                unfinished = bytes(self._pending)
                self._pending.clear()
                return unfinished, False
            if _readable(self._socket, left):
                self._read_available()

    def _read_available(self) -> None:
        try:
            arrived = self._socket.recv(1 << 16)
        except OSError as error:
            raise self._lost(error) from None
        if arrived:
            self._pending += arrived
        else:
            self._closed_by_console = True

    def _lost(self, error: OSError) -> DeviceError:
        if isinstance(error, ConnectionResetError):
            return DeviceError(f"{self!r}: the console reset the connection")
        if isinstance(error, BrokenPipeError):
            return DeviceError(f"{self!r}: the connection was closed by the console")
        return DeviceError(f"{self!r}: {error}")

    # --- Ending -------------------------------------------------------------

    def close(self) -> None:
        """Ends the connection in order (FIN)."""
        self._socket.close()

    def reset(self) -> None:
        """Ends the connection with a reset (RST), as a device that loses power mid-talk."""
        try:
            self._socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        except OSError:
            pass
        self._socket.close()

    def __enter__(self) -> Device:
        return self

    def __exit__(self, kind: type[BaseException] | None, error: BaseException | None, trace: TracebackType | None) -> None:
        self.close()
