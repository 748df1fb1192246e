# SPDX-License-Identifier: GPL-3.0-or-later
"""What goes wrong in a rig, each with what a rig author needs to act on it."""

from __future__ import annotations

import json
from typing import Any, Sequence


class CardConsoleError(Exception):
    """Every error this package raises."""


def show_records(records: Sequence[dict[str, Any]]) -> str:
    """Records one a line, as the console wrote them."""
    return "\n".join("  " + json.dumps(record, ensure_ascii=False) for record in records)


class ConsoleStartError(CardConsoleError):
    """The console did not start listening: why, its command line, its exit
    status (None when it did not end by itself) and its standard error."""

    def __init__(self, reason: str, command: Sequence[str], status: int | None, stderr: str) -> None:
        self.command = list(command)
        self.status = status
        self.stderr = stderr
        lines = [reason]
        if self.command:
            lines.append(f"  command: {' '.join(self.command)}")
        if status is not None:
            lines.append(f"  exit status: {status}")
        if stderr.strip():
            lines.append("  standard error:\n" + stderr.rstrip())
        super().__init__("\n".join(lines))


class ConsoleEnded(CardConsoleError):
    """The console ended while a rig still needed it."""

    def __init__(self, awaited: str, status: int | None, stderr: str, last: Sequence[dict[str, Any]]) -> None:
        self.awaited = awaited
        self.status = status
        self.stderr = stderr
        super().__init__(
            f"the console ended (exit status {status}) while waiting for {awaited}; standard error:\n"
            f"{stderr.strip() or '(nothing)'}\nits last records:\n{show_records(last) or '  (none)'}"
        )


class CommandRefused(CardConsoleError):
    """The console refused a command, or the handler it ran failed: the
    command line, the console's error line and its kind ("failure" for a
    handler's failure, else why the line was refused: "unknown_command",
    "field_too_long", "fault_delay", ...)."""

    def __init__(self, command: str, error: str, records: Sequence[dict[str, Any]], kind: str = "") -> None:
        self.command = command
        self.error = error
        self.kind = kind
        self.records = list(records)
        super().__init__(f"the console refused {command!r}: {error}")


class WaitTimeout(CardConsoleError, TimeoutError):
    """No record matched in time: what was awaited and the last records seen."""

    def __init__(self, awaited: str, timeout: float, seen: int, last: Sequence[dict[str, Any]]) -> None:
        self.awaited = awaited
        self.timeout = timeout
        self.last = list(last)
        super().__init__(
            f"no record matched {awaited} within {timeout:g} s; {seen} record(s) looked at, the last of them:\n"
            f"{show_records(last) or '  (none)'}"
        )


class DeviceError(CardConsoleError, ConnectionError):
    """A device's connection was refused, reset or closed, or could not be made."""
