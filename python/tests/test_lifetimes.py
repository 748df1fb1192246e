# SPDX-License-Identifier: GPL-3.0-or-later
"""Starting and ending the console: errors a rig author can act on, the
escalation from quit to SIGKILL, fixtures that end the console when a test
fails, and rigs side by side."""

from __future__ import annotations

import os
import signal
import socket
import subprocess
import sys
import textwrap
import time
from pathlib import Path

import pytest

from cardconsole import Console, ConsoleStartError

RUN_DEADLINE_SECONDS = 60


def run_pytest(folder: Path, *files: str, env: dict[str, str] | None = None) -> subprocess.CompletedProcess[str]:
    """pytest in a process of its own, as a rig runs it."""
    return subprocess.run(
        [sys.executable, "-m", "pytest", "-p", "no:cacheprovider", *files],
        cwd=folder,
        env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1", **(env or {})},
        capture_output=True,
        text=True,
        timeout=RUN_DEADLINE_SECONDS,
    )


def is_running(pid: int) -> bool:
    """Alive and not a zombie waiting for its parent."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


@pytest.fixture
def taken_port():
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen()
        yield listener.getsockname()[1]


@pytest.mark.parametrize(
    "options, status, says",
    [
        ({"capture": "/nonexistent-folder/devices.pcap"}, 1, "Cannot record a capture to /nonexistent-folder/devices.pcap"),
        ({"faults": ["sideways"]}, 2, 'cardconsole: --fault "sideways"'),
        ({"pacing": "sometimes"}, 2, "--pacing takes global or device, not 'sometimes'"),
        ({"port": "taken"}, 1, "Address already in use"),
    ],
)
def test_a_console_that_cannot_start_raises_with_its_error_and_status(options, status, says, taken_port):
    if options.get("port") == "taken":
        options = {"port": taken_port}
    with pytest.raises(ConsoleStartError) as refused:
        Console(**options).start()
    assert refused.value.status == status
    assert says in refused.value.stderr
    assert says in str(refused.value) and f"exit status: {status}" in str(refused.value)


def test_a_missing_program_is_named(tmp_path, monkeypatch):
    with pytest.raises(ConsoleStartError, match="cannot run /nonexistent/cardconsole"):
        Console(program="/nonexistent/cardconsole").start()
    monkeypatch.delenv("CARDCONSOLE", raising=False)
    monkeypatch.setenv("PATH", str(tmp_path))
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ConsoleStartError, match="no cardconsole program found: pass program=..., set CARDCONSOLE"):
        Console()


def close_stdin(console: Console) -> None:
    console._process._popen.stdin.close()  # the console ends with its input


def unfinished_line(console: Console) -> None:
    console._process.write("x")  # quit then makes "xquit", which it refuses


END_WAIT = 1.0


@pytest.mark.parametrize(
    "hindrance, status, waits",
    [
        (None, 0, 0),  # quit
        (close_stdin, 0, 0),  # it ended when its input did
        (unfinished_line, 0, 1),  # SIGTERM after one wait for quit
        (lambda console: os.kill(console.pid, signal.SIGSTOP), -signal.SIGKILL, 2),  # SIGKILL after SIGTERM's wait too
    ],
    ids=["quit", "input closed", "SIGTERM", "SIGKILL"],
)
def test_the_end_escalates_from_quit_to_sigkill(hindrance, status, waits):
    console = Console(end_wait=END_WAIT).start()
    pid = console.pid
    if hindrance:
        hindrance(console)
    started = time.monotonic()
    assert console.close() == status
    assert waits * END_WAIT <= time.monotonic() - started < (waits + 1) * END_WAIT
    assert not is_running(pid)


SLEEPING_RIG = textwrap.dedent(
    """
    import sys, time
    from cardconsole import Console

    console = Console().start()
    print(console.pid, flush=True)
    time.sleep(60)
    """
)


@pytest.mark.parametrize("way", [signal.SIGKILL, signal.SIGTERM], ids=["SIGKILL", "SIGTERM"])
def test_a_console_ends_with_its_rig_however_it_dies(way):
    rig = subprocess.Popen(
        [sys.executable, "-c", SLEEPING_RIG],
        env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1"},
        stdout=subprocess.PIPE,
        text=True,
    )
    try:
        assert rig.stdout is not None
        console_pid = int(rig.stdout.readline())
        assert is_running(console_pid)
        rig.send_signal(way)
        killed = time.monotonic()
        rig.wait(timeout=5)
        while is_running(console_pid) and time.monotonic() - killed < 5:
            time.sleep(0.01)
        seconds = time.monotonic() - killed
        print(f"{way.name}: the console ended {seconds:.3f} s after its rig was killed")
        assert not is_running(console_pid), f"the console still runs {seconds:.1f} s after its rig's {way.name}"
        assert seconds < 2.0
    finally:
        if rig.poll() is None:
            rig.kill()


FAILING_RIG = textwrap.dedent(
    """
    import os
    from cardconsole import frame_received

    def note(console):
        with open(os.environ["PIDS"], "a") as pids:
            pids.write(f"{console.pid}\\n")

    def test_an_assertion_fails(cardconsole, card_device):
        note(cardconsole)
        assert card_device.report("1234567890").kind == "approve", "this test fails on purpose"

    def test_a_wait_times_out(cardconsole, card_device):
        note(cardconsole)
        cardconsole.wait_for(frame_received("127.0.0.9"), timeout=0.5)
    """
)


def test_the_fixtures_end_the_console_when_a_test_fails(tmp_path):
    (tmp_path / "test_failing_rig.py").write_text(FAILING_RIG)
    pids = tmp_path / "pids"
    run = run_pytest(tmp_path, "test_failing_rig.py", env={"PIDS": str(pids)})
    assert run.returncode == 1, run.stdout + run.stderr
    assert "2 failed" in run.stdout
    assert "this test fails on purpose" in run.stdout
    assert "no record matched frame_received('127.0.0.9') within 0.5 s" in run.stdout
    # The console's last records beside the failure.
    assert "cardconsole: the last records" in run.stdout and "Client Connected 127.0.0.1" in run.stdout
    started = [int(pid) for pid in pids.read_text().split()]
    assert len(started) == 2
    assert not any(is_running(pid) for pid in started)


PASSING_RIG = textwrap.dedent(
    """
    import os
    import pytest

    @pytest.mark.cardconsole(approved_card="1234567890")
    def test_reports(cardconsole, card_device):
        with open(os.environ["PORT_FILE"], "w") as port:
            port.write(str(cardconsole.port))
        for _ in range(10):
            assert card_device.report("1234567890").kind == "approve"
            assert card_device.report("0000000000").kind == "reject"
        assert [client.address for client in cardconsole.clients()] == ["127.0.0.1"]
    """
)


def test_two_rigs_run_in_parallel_on_their_own_ports(tmp_path):
    (tmp_path / "test_rig.py").write_text(PASSING_RIG)
    command = [sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "test_rig.py"]
    rigs = [
        subprocess.Popen(
            command,
            cwd=tmp_path,
            env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1", "PORT_FILE": str(tmp_path / f"port{i}")},
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
        )
        for i in range(2)
    ]
    said = [rig.communicate(timeout=RUN_DEADLINE_SECONDS)[0] for rig in rigs]
    assert [rig.returncode for rig in rigs] == [0, 0], said
    ports = {(tmp_path / f"port{i}").read_text() for i in range(2)}
    assert len(ports) == 2


@pytest.mark.parametrize(
    "cardconsole", [{"approved_card": "1234567890", "pacing": "device", "faults": ["id 0B next 1"]}], indirect=True
)
def test_the_fixture_takes_options_by_parametrisation(cardconsole, card_device):
    answer = card_device.report("1234567890")
    assert (answer.kind, answer.device_id_ok) == ("approve", False)
