# SPDX-License-Identifier: GPL-3.0-or-later
"""The console's process: started, read, and ended whatever happens."""

from __future__ import annotations

import subprocess
import threading
import time
from typing import Sequence

from .records import RecordLog, start_reading


def kernel_listens(port: int) -> bool:
    """Whether an IPv4 socket listens on the port; True where the system
    does not tell (no /proc/net/tcp)."""
    try:
        with open("/proc/net/tcp", encoding="ascii") as table:
            next(table)
            for row in table:
                fields = row.split()
                local, state = fields[1], fields[3]
                if state == "0A" and int(local.rsplit(":", 1)[1], 16) == port:
                    return True
    except OSError:
        return True
    return False


class ConsoleProcess:
    """cardconsole running, its output read into a record log."""

    def __init__(self, command: Sequence[str]) -> None:
        self.command = list(command)
        self.log = RecordLog()
        self._popen = subprocess.Popen(
            self.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, close_fds=True
        )
        assert self._popen.stdin and self._popen.stdout and self._popen.stderr
        self._reader = start_reading(self._popen.stdout, self._popen.stderr, self.log)
        self._writing = threading.Lock()

    @property
    def pid(self) -> int:
        return self._popen.pid

    def status(self) -> int | None:
        """The exit status (minus the signal when one ended it), or None while it runs."""
        return self._popen.poll()

    def ended_status(self, wait: float) -> int | None:
        """The exit status of a console whose output has ended: it may take
        a moment more to be reaped."""
        return self._popen.returncode if self._ended_within(wait) else None

    def write(self, text: str) -> bool:
        """Writes command lines; False when the console no longer reads them."""
        assert self._popen.stdin
        with self._writing:
            try:
                self._popen.stdin.write(text.encode("utf-8"))
                self._popen.stdin.flush()
            except (OSError, ValueError):  # its end of the pipe, or ours, is closed
                return False
        return True

    def end(self, wait: float) -> int:
        """quit, then SIGTERM, then SIGKILL, each after `wait` seconds
        without an end; the exit status."""
        if self._popen.poll() is None:
            self.write("quit\n")
            for stop in (self._popen.terminate, self._popen.kill):
                if self._ended_within(wait):
                    break
                stop()
            self._popen.wait()
        self._close_pipes()
        return self._popen.returncode

    def _ended_within(self, seconds: float) -> bool:
        try:
            self._popen.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return False
        return True

    def _close_pipes(self) -> None:
        assert self._popen.stdin
        try:
            self._popen.stdin.close()
        except OSError:
            pass
        # The console's end closed its side: the reader sees the end at once,
        # unless a process it started holds the pipes, so it is not waited for long.
        self._reader.join(timeout=1.0)
        if not self._reader.is_alive():
            for stream in (self._popen.stdout, self._popen.stderr):
                if stream:
                    stream.close()

    def wait_listening(self, port: int, timeout: float) -> bool:
        """Whether the system shows the port listening within the time."""
        deadline = time.monotonic() + timeout
        while not kernel_listens(port):
            if time.monotonic() >= deadline or self._popen.poll() is not None:
                return False
            time.sleep(0.001)
        return True
