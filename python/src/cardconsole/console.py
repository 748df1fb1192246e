# SPDX-License-Identifier: GPL-3.0-or-later
"""The headless console, driven from a rig."""

from __future__ import annotations

import os
import threading
import weakref
from dataclasses import dataclass
from types import TracebackType
from typing import Any, Iterable

from .device import Device
from .errors import CardConsoleError, CommandRefused, ConsoleEnded, ConsoleStartError
from .process import ConsoleProcess
from .program import find_program
from .records import Match, Record
from .waits import RecordMatch, device_connected


@dataclass(frozen=True)
class Client:
    """One entry of the client list: the position commands address, and the
    device's address (empty once its connection has gone)."""

    position: int
    address: str


def _is_list(record: Record) -> bool:
    return record.get("log") == "list"


def _first_protocol_line(record: Record) -> bool:
    return record.get("log") == "protocol"


def _device_word(index: int | str) -> str:
    """The word that names a device where a command takes INDEX: a list
    position 0 to 9 as INDEX takes it, a larger one as #N; a str (a device's
    address such as "127.0.0.12", or INDEX as typed) as it stands."""
    if isinstance(index, bool) or not isinstance(index, (int, str)):
        raise TypeError(f"a device is a list position (int) or an address (str), not {index!r}")
    if isinstance(index, int) and index > 9:
        return f"#{index}"
    return str(index)


def _one_line(*words: object) -> str:
    line = " ".join(str(word) for word in words)
    if "\n" in line or "\r" in line:
        raise ValueError(f"a command is one line; this one holds a line end: {line!r}")
    return line


class Console:
    """cardconsole --headless --commands --json, started on entering and
    ended on leaving, whatever ends the block.

    Every command method waits until the console has run the command (its
    200 ms pause included) and raises CommandRefused with the console's
    error line when the console refused it or its handler failed. To know
    that, each command is followed by `list`, whose answer marks its end;
    those list records are among the records too.
    """

    def __init__(
        self,
        approved_card: str | None = None,
        pacing: str = "global",
        faults: Iterable[str] = (),
        capture: str | os.PathLike[str] | None = None,
        program: str | os.PathLike[str] | None = None,
        port: int = 0,
        language: str | None = None,
        *,
        start_timeout: float = 10.0,
        command_timeout: float = 10.0,
        end_wait: float = 2.0,
    ) -> None:
        self.program = find_program(program)
        # --end-with-input: the console ends with its standard input, so with
        # this process however it ends (SIGKILL included).
        self.arguments = ["--headless", "--port", str(port), "--commands", "--end-with-input", "--json", "--pacing", pacing]
        if approved_card is not None:
            self.arguments += ["--approved-card", approved_card]
        for fault in faults:
            self.arguments += ["--fault", fault]
        if capture is not None:
            self.arguments += ["--capture", os.fspath(capture)]
        if language is not None:
            self.arguments += ["--language", language]
        self.port = port
        self.start_timeout = start_timeout
        self.command_timeout = command_timeout
        self.end_wait = end_wait
        self._process: ConsoleProcess | None = None
        self._ending: weakref.finalize | None = None
        self._commanding = threading.Lock()
        self._cursor = 0  # where a wait without `since` starts looking
        # Each command is followed by `list`; its answers, counted.
        self._lists_asked = 0
        self._lists_answered = 0
        self._last_list_answer = -1

    # --- Start and end -----------------------------------------------------

    def start(self) -> Console:
        """Starts the console and returns once it listens; ConsoleStartError
        with its standard error and exit status when it does not."""
        if self._process is not None:
            raise CardConsoleError("this console was started already")
        command = [self.program, *self.arguments]
        try:
            process = ConsoleProcess(command)
        except OSError as error:
            raise ConsoleStartError(f"cannot run {self.program}: {error.strerror}", command, None, "") from None
        self._process = process
        # Ends the console even when the rig never calls close().
        self._ending = weakref.finalize(self, process.end, self.end_wait)
        try:
            announced = self.port == 0
            _, record = process.log.wait_for(
                {"log": "listening"} if announced else _first_protocol_line, self.start_timeout, 0, self._ended_error
            )
            if announced:
                self.port = int(record["port"])
            # "Listen start" is written just before the listener takes
            # connections: a device let loose at once could still be refused.
            if not process.wait_listening(self.port, self.start_timeout):
                raise CardConsoleError(f"the system never showed port {self.port} listening")
        except CardConsoleError as error:
            ended = isinstance(error, ConsoleEnded)
            status = self.close()
            reason = "the console ended before it listened" if ended else f"the console did not start listening: {error}"
            raise ConsoleStartError(reason, process.command, status if ended else None, process.log.stderr()) from None
        except BaseException:
            self.close()
            raise
        return self

    def close(self) -> int | None:
        """Ends the console (quit, then SIGTERM, then SIGKILL); its exit status."""
        if self._ending is None:
            return None
        self._ending()
        assert self._process is not None
        return self._process.status()

    def __enter__(self) -> Console:
        return self.start()

    def __exit__(self, kind: type[BaseException] | None, error: BaseException | None, trace: TracebackType | None) -> None:
        self.close()

    @property
    def pid(self) -> int:
        return self._running().pid

    @property
    def returncode(self) -> int | None:
        """The exit status once the console ended, else None."""
        return self._running().status()

    def _running(self) -> ConsoleProcess:
        if self._process is None:
            raise CardConsoleError("the console is not started: use `with Console(...) as console:` or start()")
        return self._process

    # --- Records and waits ------------------------------------------------------

    @property
    def records(self) -> list[Record]:
        """Every record so far: the output's JSON objects and the errors."""
        return self._running().log.between(0)

    @property
    def stderr(self) -> str:
        """Standard error as written so far."""
        return self._running().log.stderr()

    def mark(self) -> int:
        """Now, for a later wait_for(..., since=mark)."""
        return self._running().log.count()

    def wait_for(self, match: Match, timeout: float = 5.0, since: int | None = None) -> Record:
        """The first record that matches: a predicate, or a dict of keys the
        record must hold with these values. Looks from `since` (a mark) or,
        without it, from where the rig last was: the start of its last
        command or just after the record its last wait returned, so that
        what a command caused is never missed. Raises WaitTimeout naming
        what was awaited and the last records seen."""
        process = self._running()
        start = self._cursor if since is None else since
        index, record = process.log.wait_for(match, timeout, start, self._ended_error)
        self._cursor = max(self._cursor, index + 1)
        return record

    def _ended_error(self, awaited: str) -> Exception:
        process = self._running()
        return ConsoleEnded(awaited, process.ended_status(self.end_wait), process.log.stderr(), process.log.last())

    # --- Commands ----------------------------------------------------------

    def command(self, line: str) -> list[Record]:
        """Runs one command line; the records written while it ran."""
        process = self._running()
        line = _one_line(line)
        is_list = line.strip() == "list"
        with self._commanding:
            start = process.log.count()
            self._cursor = max(self._cursor, start)
            if not process.write(line + "\n" + ("" if is_list else "list\n")):
                raise self._ended_error(f"the console to take {line!r}")
            self._lists_asked += 1
            end = self._list_answer(self._lists_asked, f"the answer to the list behind {line!r}")
            written = process.log.between(start, end + 1 if is_list else end)
        errors = [record for record in written if "error" in record]
        if errors:
            raise CommandRefused(line, str(errors[0]["error"]), written, str(errors[0].get("kind", "")))
        return written

    def _list_answer(self, number: int, awaited: str) -> int:
        """Where the answer to the number-th list asked is. Counted, so that
        the late answer of a command that timed out is not taken for the
        answer of the next."""
        log = self._running().log
        while self._lists_answered < number:
            index, _ = log.wait_for(RecordMatch(awaited, _is_list), self.command_timeout, self._last_list_answer + 1, self._ended_error)
            self._last_list_answer = index
            self._lists_answered += 1
        return self._last_list_answer

    # `index` names the device: its list position (any, 10 and above sent as
    # #N), or its address as a str ("127.0.0.12": the first live connection
    # from there when the command runs).

    def poll(self, index: int | str, device_id: str) -> None:
        self.command(_one_line("poll", _device_word(index), device_id))

    def ok(self, index: int | str, device_id: str) -> None:
        self.command(_one_line("ok", _device_word(index), device_id))

    def error(self, index: int | str, device_id: str) -> None:
        self.command(_one_line("error", _device_word(index), device_id))

    def version(self) -> None:
        self.command("version")

    def retry(self) -> None:
        self.command("retry")

    def send(self, index: int | str, text: str) -> None:
        """Free text, sent whole in code page 949."""
        self.command(_one_line("send", _device_word(index), text))

    def send_hex(self, index: int | str, data: str | bytes) -> None:
        """Bytes as one frame, unchecked: bytes, or text of hex digit pairs."""
        self.command(_one_line("sendhex", _device_word(index), data.hex(" ") if isinstance(data, bytes) else data))

    def frame(self, index: int | str, device_id: str, command: str, data: str = "") -> None:
        """A frame built from its parts, with its length byte and check value."""
        words = ["frame", _device_word(index), device_id, command] + ([data] if data else [])
        self.command(_one_line(*words))

    def fault(self, words: str) -> None:
        """A reply fault, as the fault command takes it: "delay 3000 next 1"."""
        self.command(_one_line("fault", words))

    def clear_faults(self) -> None:
        self.command("fault clear")

    def approved(self, card: str | None = None) -> None:
        """The approved card number; None empties it."""
        self.command("approved" if card is None else _one_line("approved", card))

    def auto(self, on: bool) -> None:
        """Automatic approval of card reports on or off."""
        self.command("auto on" if on else "auto off")

    def clear(self) -> None:
        self.command("clear")

    def clients(self) -> list[Client]:
        """The client list after a refresh."""
        listed = self.command("list")[-1]
        clients: list[dict[str, Any]] = listed["clients"]
        return [Client(int(client["position"]), str(client["address"])) for client in clients]

    def stats(self) -> list[dict[str, Any]]:
        """The statistics per device, as the console's stats command gives them."""
        for record in self.command("stats"):
            if record.get("log") == "stats":
                devices: list[dict[str, Any]] = record["devices"]
                return devices
        raise CardConsoleError("the console answered stats without a stats record")

    # --- Devices ------------------------------------------------------------

    def device(self, source_address: str = "127.0.0.1", device_id: str = "01", timeout: float = 5.0) -> Device:
        """A device connected to this console, returned once the console has
        logged its connection."""
        since = self.mark()
        device = Device(self.port, source_address, device_id, timeout=timeout)
        try:
            self.wait_for(device_connected(source_address), timeout, since)
        except BaseException:
            device.close()
            raise
        return device
