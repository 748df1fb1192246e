# SPDX-License-Identifier: GPL-3.0-or-later
"""The console's output as records, read in a thread as it comes, and
waits on them.

Standard output and standard error are read by one thread. Each time it
takes standard output it drains standard error too before handing either
on, so an error line the console wrote before some output is never handed on
after it: the error of a refused command always comes before the output of
the command behind it.
"""

from __future__ import annotations

import inspect
import json
import os
import selectors
import threading
import time
from typing import IO, Any, Callable, Mapping, Union

from .errors import WaitTimeout

Record = dict[str, Any]
Match = Union[Callable[[Record], bool], Mapping[str, Any]]

# Shown with a timeout, and with a failed test by the pytest plugin.
LAST_RECORDS_SHOWN = 10
OUTPUT_PER_TURN = 1 << 20


def describe(match: Match) -> str:
    """What a wait waits for, in words a failed test can show."""
    if isinstance(match, Mapping):
        return "{" + ", ".join(f"{key!r}: {value!r}" for key, value in match.items()) + "}"
    described = getattr(match, "description", None)
    if isinstance(described, str):
        return described
    name = getattr(match, "__qualname__", None)
    if name is None:
        return repr(match)
    if name.endswith("<lambda>"):
        return _lambda_text(match) or str(name)
    return str(name)


def _lambda_text(function: Callable[[Record], bool]) -> str | None:
    """The lambda as written: from `lambda` to the end of its body where the
    code tells its columns (Python 3.11 on), else the line that holds it."""
    try:
        lines, first = inspect.getsourcelines(function)
    except (OSError, TypeError):
        return None
    line = lines[0].encode("utf-8")  # columns count UTF-8 bytes
    code = function.__code__
    spans = [
        (column, end)
        for start_line, end_line, column, end in (code.co_positions() if hasattr(code, "co_positions") else ())
        if start_line == first and end_line == first and column is not None and end
    ]
    if spans:
        start = line.rfind(b"lambda", 0, min(column for column, _ in spans))
        if start >= 0:
            return line[start : max(end for _, end in spans)].decode("utf-8", errors="replace")
    return lines[0].strip()


def matches(match: Match, record: Record) -> bool:
    if isinstance(match, Mapping):
        return all(key in record and record[key] == value for key, value in match.items())
    return bool(match(record))


def parse_line(line: bytes) -> Record:
    """A line as its JSON object; a line that is none (a usage error, a
    sanitizer's report) as {"unparsed": text}."""
    text = line.decode("utf-8", errors="replace")
    try:
        record = json.loads(text)
    except ValueError:
        return {"unparsed": text}
    return record if isinstance(record, dict) else {"unparsed": text}


class RecordLog:
    """Every record so far, in order, shared between the reading thread and
    the rig."""

    def __init__(self) -> None:
        self._records: list[Record] = []
        self._stderr = bytearray()
        self._ended = False
        self._changed = threading.Condition()

    def append(self, records: list[Record]) -> None:
        with self._changed:
            self._records.extend(records)
            self._changed.notify_all()

    def append_stderr(self, text: bytes) -> None:
        with self._changed:
            self._stderr += text

    def end(self) -> None:
        with self._changed:
            self._ended = True
            self._changed.notify_all()

    @property
    def ended(self) -> bool:
        with self._changed:
            return self._ended

    def stderr(self) -> str:
        with self._changed:
            return self._stderr.decode("utf-8", errors="replace")

    def count(self) -> int:
        with self._changed:
            return len(self._records)

    def between(self, start: int, end: int | None = None) -> list[Record]:
        with self._changed:
            return self._records[start:end]

    def last(self, count: int = LAST_RECORDS_SHOWN, start: int = 0) -> list[Record]:
        with self._changed:
            return self._records[max(start, len(self._records) - count) :]

    def wait_for(self, match: Match, timeout: float, start: int, on_end: Callable[[str], Exception]) -> tuple[int, Record]:
        """The first record from `start` on that matches, and where it is.
        Raises WaitTimeout after `timeout` seconds, or on_end's exception
        once the output has ended without one."""
        deadline = time.monotonic() + timeout
        with self._changed:
            index = start
            while True:
                while index < len(self._records):
                    if matches(match, self._records[index]):
                        return index, self._records[index]
                    index += 1
                if self._ended:
                    raise on_end(describe(match))
                left = deadline - time.monotonic()
                if left <= 0:
                    seen = len(self._records) - start
                    raise WaitTimeout(describe(match), timeout, seen, self._records[max(start, index - LAST_RECORDS_SHOWN) :])
                self._changed.wait(left)


def _drain(fd: int, most: int | None = None) -> tuple[bytes, bool]:
    """What can be read now without waiting (up to `most` bytes), and
    whether the end came."""
    chunks: list[bytes] = []
    taken = 0
    while most is None or taken < most:
        try:
            chunk = os.read(fd, 1 << 16)
        except BlockingIOError:
            break
        if not chunk:
            return b"".join(chunks), True
        chunks.append(chunk)
        taken += len(chunk)
    return b"".join(chunks), False


def _complete_lines(pending: bytearray, arrived: bytes, ended: bool) -> list[bytes]:
    pending += arrived
    *lines, rest = bytes(pending).split(b"\n")
    pending[:] = rest
    if ended and rest:
        lines.append(rest)
        pending.clear()
    return [line for line in lines if line]


def start_reading(stdout: IO[bytes], stderr: IO[bytes], log: RecordLog) -> threading.Thread:
    """Reads both streams into the log until both end, in a thread of its own."""

    def read() -> None:
        out_fd, err_fd = stdout.fileno(), stderr.fileno()
        os.set_blocking(out_fd, False)
        os.set_blocking(err_fd, False)
        pending = {out_fd: bytearray(), err_fd: bytearray()}
        open_fds = {out_fd, err_fd}
        with selectors.DefaultSelector() as selector:
            for fd in open_fds:
                selector.register(fd, selectors.EVENT_READ)
            while open_fds:
                selector.select()
                # Standard output first, then every error written before it.
                taken: dict[int, list[bytes]] = {}
                for fd in (out_fd, err_fd):
                    if fd not in open_fds:
                        continue
                    # A console that streams still has its lines handed on
                    # a piece at a time; errors are few and taken whole.
                    arrived, ended = _drain(fd, OUTPUT_PER_TURN if fd == out_fd else None)
                    if fd == err_fd:
                        log.append_stderr(arrived)
                    taken[fd] = _complete_lines(pending[fd], arrived, ended)
                    if ended:
                        open_fds.discard(fd)
                        selector.unregister(fd)
                log.append([parse_line(line) for line in taken.get(err_fd, []) + taken.get(out_fd, [])])
        log.end()

    thread = threading.Thread(target=read, name="cardconsole output", daemon=True)
    thread.start()
    return thread
