# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows headless console under Wine, driven from Linux over loopback
by the rig package and the Linux cardsim, as a rig on a Windows machine's
network would drive it.

    python3 headless_under_wine.py CONSOLE_UNDER_WINE CARDSIM

CONSOLE_UNDER_WINE runs cardconsole.exe under Wine with its arguments;
CARDSIM is the Linux cardsim. Prints one line per check, then
"N passed, N failed"; exits 1 when any failed.
"""

import json
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback

from cardconsole import CommandRefused, Console, ConsoleStartError
from cardconsole.frames import check_is_right, console_command

POLL_01 = bytes.fromhex("02 05 30 31 52 35 36")
APPROVE_01 = "approve 02 06 30 31 46 31 37 30"

program, cardsim = sys.argv[1], sys.argv[2]
results: list[tuple[str, bool]] = []


def check(name, condition, detail=""):
    results.append((name, bool(condition)))
    print(("ok     " if condition else "FAILED ") + name + ("" if condition else f": {detail}"), flush=True)


def run_cardsim(port, *words):
    return subprocess.run([cardsim, "--port", str(port), *words], capture_output=True, text=True, timeout=30)


def is_poll_for(frame, device_id):
    return console_command(frame) == "poll" and frame[2:4] == device_id.encode() and check_is_right(frame)


def cpu_seconds(pid):
    """The CPU time a process has used: its user and system time."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def stops_listening(port, seconds):
    """True once nothing takes a connection on the port, within `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
        except OSError:
            return True
        time.sleep(0.2)
    return False


def pcap_fields(path):
    """The classic pcap file's header fields and each record's lengths, as
    the format lays them out (little-endian on x86)."""
    with open(path, "rb") as file:
        data = file.read()
    header = struct.unpack_from("<IHHiIII", data, 0)
    records, at = [], 24
    while at + 16 <= len(data):
        _, microseconds, captured, original = struct.unpack_from("<IIII", data, at)
        records.append((microseconds, captured, original))
        at += 16 + captured
    return header, records, at == len(data)


# A rig that starts its console and dies at once, by SIGKILL: nothing it
# could have done at its end runs.
KILLED_RIG = """
import os, signal, sys
from cardconsole import Console
console = Console(program=sys.argv[1], start_timeout=60).start()
print(console.port, flush=True)
os.kill(os.getpid(), signal.SIGKILL)
"""


try:
    # --help stands in for the manual pages: Windows' facts, not Linux's.
    helps = {name: subprocess.run([os.environ["CARDCONSOLE_WINE"], exe, "--help"], capture_output=True, text=True,
                                  timeout=60).stdout
             for name, exe in (("cardconsole", os.environ["CARDCONSOLE_EXE"]), ("cardsim", os.environ["CARDSIM_EXE"]))}
    linux_only = [word for word in ("SIGTERM", "SIGHUP", "0600", "XDG_CONFIG_HOME", "open-file limit", "cardsim(1)", "cardconsole(1)")
                  if word in helps["cardconsole"]]
    linux_only += [word for word in ("pcapng capture", "cardconsole(1)") if word in helps["cardsim"]]
    check("--help on Windows tells Windows' facts (Ctrl+C, the registry, classic pcap) and none of Linux's",
          not linux_only and "Ctrl+Break" in helps["cardconsole"] and "HKEY_CURRENT_USER\\Software\\cardconsole" in
          helps["cardconsole"] and "classic pcap" in helps["cardsim"], linux_only or helps)

    # Wine's start-up is slow on a loaded machine: generous limits.
    with Console(approved_card="1234567890", program=program, start_timeout=60, command_timeout=30) as console:
        check("listens on the port the system chose", console.port > 0)
        first = console.device(device_id="01", timeout=20)

        # From addresses of their own: a reply goes to the first connection
        # from the reporting device's address, which is the rig's device.
        approved = run_cardsim(console.port, "--source-address", "127.0.0.2", "report", "1234567890")
        check("the Linux cardsim's report is approved", approved.returncode == 0 and approved.stdout.strip() == APPROVE_01,
              f"{approved.returncode} {approved.stdout!r} {approved.stderr!r}")
        rejected = run_cardsim(console.port, "--source-address", "127.0.0.3", "--id", "02", "report", "9999999999")
        check("another card is rejected", rejected.returncode == 1 and rejected.stdout.startswith("reject 02 06 30 32 46 32"),
              f"{rejected.returncode} {rejected.stdout!r}")

        windows_cardsim = [os.environ["CARDCONSOLE_WINE"], os.environ["CARDSIM_EXE"]]
        by_exe = subprocess.run([*windows_cardsim, "--port", str(console.port), "--source-address", "127.0.0.4",
                                 "report", "1234567890"], capture_output=True, text=True, timeout=60)
        check("cardsim.exe under Wine is approved too", by_exe.returncode == 0 and by_exe.stdout.strip() == APPROVE_01,
              f"{by_exe.returncode} {by_exe.stdout!r} {by_exe.stderr!r}")

        answer = first.report("1234567890", timeout=20)
        check("the rig's device is approved", answer.kind == "approve" and answer.check_ok, answer)
        clients = console.clients()
        check("the client list names it at position 0", clients and clients[0].position == 0
              and clients[0].address == "127.0.0.1", clients)
        # Wine's process is the Windows program's (the runner execs it).
        pid = console._process._popen.pid
        time.sleep(0.5)
        before = cpu_seconds(pid)
        time.sleep(2)
        idle = cpu_seconds(pid) - before
        check("a connected device that sends nothing costs the console no CPU (under 0.3 s in 2 s)", idle < 0.3, idle)

        console.poll(0, "01")
        check("a poll by position reaches it", first.receive(timeout=20) == POLL_01)

        # More devices than INDEX reaches, each from an address of its own:
        # a poll by the address a device connects from, and one by #N.
        more = [console.device(source_address=f"127.0.1.{n}", device_id=f"{n:02d}", timeout=20) for n in range(1, 11)]
        listed = console.clients()
        check("eleven devices listed, the one from 127.0.1.10 at position 10",
              len(listed) == 11 and listed[10].position == 10 and listed[10].address == "127.0.1.10", listed)
        console.poll("127.0.1.5", "05")
        polled = more[4].receive(timeout=20)
        check("a poll by address (poll 127.0.1.5 05) reaches the device connected from there",
              is_poll_for(polled, "05"), polled)
        console.poll(10, "10")  # sent as #10: INDEX takes 0 to 9
        polled = more[9].receive(timeout=20)
        check("a poll by #N (poll #10 10) reaches the device at position 10", is_poll_for(polled, "10"), polled)
        check("and no other device heard either poll", all(device.receive(timeout=0.5) == b"" for device in more[:4] + more[5:9]))
        for device in more:
            device.close()

        # Free text in code page 949 as Python's cp949 codec has it (Qt for
        # Windows has no ICU: Windows' own table): every Hangul syllable in
        # two sends, and characters the code page lacks as one '?' each.
        reader = socket.create_connection(("127.0.0.1", console.port), source_address=("127.0.2.1", 0), timeout=20)
        deadline = time.monotonic() + 20
        while not any(c.address == "127.0.2.1" for c in console.clients()) and time.monotonic() < deadline:
            time.sleep(0.1)
        texts = ["".join(map(chr, range(0xAC00, 0xC1D2))), "".join(map(chr, range(0xC1D2, 0xD7A4))),
                 "ASCII \\ ~ \u3131\u318e \u4e00\u9fa5 \u20ac\u2122\u00bd\u2460 \U0001f600\u0e44\u200b."]
        sent_right = []
        for text in texts:
            try:
                console.send("127.0.2.1", text)
            except CommandRefused as refused:
                sent_right.append(refused.error)
                continue
            expected, got = text.encode("cp949", errors="replace"), b""
            try:
                while len(got) < len(expected):
                    piece = reader.recv(65536)
                    if not piece:
                        break
                    got += piece
            except OSError:
                pass
            sent_right.append(got == expected or (len(got), len(expected), got[-16:], expected[-16:]))
        check("free text goes out in code page 949, as Python's cp949 has it", all(r is True for r in sent_right),
              sent_right)
        reader.close()

        console.fault("check next 1")
        faulted = first.report("1234567890", timeout=20)
        check("a fault changes the next answer's check value", faulted.kind == "approve" and not faulted.check_ok, faulted)
        again = first.report("1234567890", timeout=20)
        check("and only that one", again.kind == "approve" and again.check_ok, again)

        devices = console.stats()
        reports = sum(device.get("reports", 0) for device in devices)
        check("stats counts every report", reports == 6, devices)

        # The listener's failure in Winsock's own number and words.
        try:
            with Console(program=program, port=console.port, start_timeout=60):
                check("a taken port is refused", False, "the second console listened")
        except ConsoleStartError as error:
            check("a taken port is refused with Winsock's error 10048 on bind",
                  "Windows socket error:" in error.stderr and "(10048), on API 'bind'" in error.stderr, error.stderr)
        first.close()

    # A capture written without libpcap, read by a real tool; and the
    # translations built in from Debian's lrelease.
    with tempfile.TemporaryDirectory() as folder:
        # A name the ANSI code page cannot hold: opened by its UTF-16 name.
        capture = os.path.join(folder, "세션-é.pcap")
        with Console(approved_card="1234567890", program=program, capture=capture, language="en",
                     start_timeout=60, command_timeout=30) as console:
            device = console.device(timeout=20)
            check("a report is answered while capturing", device.report("1234567890", timeout=20).kind == "approve")
            card = console.wait_for(lambda record: record.get("log") == "card", timeout=20)
            check("the card line in English", card.get("text") == "Device 001 (127.0.0.1) card number: 1234567890",
                  card)
            device.close()
            captured_port = console.port
        shown = subprocess.run(["tshark", "-r", capture, "-T", "fields", "-e", "tcp.len", "-e", "tcp.flags.str"],
                               capture_output=True, text=True, timeout=60)
        lengths = [line.split("\t")[0] for line in shown.stdout.splitlines()]
        check("tshark reads the capture: handshake, the report, the answer, the end",
              shown.returncode == 0 and "18" in lengths and "8" in lengths and len(lengths) >= 7,
              f"{shown.returncode} {shown.stdout!r} {shown.stderr!r}")
        header, records, whole = pcap_fields(capture)
        check("the capture's header is the Linux console's: pcap 2.4, microseconds, snapshot 65535, raw IP",
              header == (0xA1B2C3D4, 2, 4, 0, 0, 65535, 101), header)
        check("every packet whole, captured as long as it was", whole and records
              and all(captured == original and microseconds < 1000000 for microseconds, captured, original in records),
              records)
        # cardsim.exe reads classic pcap files with its own reader: the
        # capture replayed against the console gets every answer as captured.
        with Console(approved_card="1234567890", program=program, start_timeout=60, command_timeout=30) as replayed:
            replay = subprocess.run([*windows_cardsim, "--port", str(replayed.port), "--capture-port",
                                     str(captured_port), "replay", capture], capture_output=True, text=True, timeout=120)
        check("cardsim.exe replays the capture under Wine, every answer as captured", replay.returncode == 0,
              f"{replay.returncode} {replay.stdout!r} {replay.stderr!r}")
        pcapng = os.path.join(folder, "section.pcapng")
        with open(pcapng, "wb") as file:
            file.write(bytes.fromhex("0a0d0d0a 1c000000 4d3c2b1a 0100 0000 ffffffffffffffff 1c000000"))
        refused = subprocess.run([*windows_cardsim, "replay", pcapng], capture_output=True, text=True, timeout=60)
        check("cardsim.exe refuses a pcapng file, saying how to convert it (status 2)",
              refused.returncode == 2 and "pcapng files are not read on Windows; save it as pcap" in refused.stderr,
              f"{refused.returncode} {refused.stderr!r}")
    # Wine hands SIGINT to the console's control handler as Ctrl+C: the
    # console ends as it does on Linux, its output written, status 0.
    console = subprocess.Popen([program, "--headless", "--commands", "--json", "--port", "0"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    listening = json.loads(console.stdout.readline())
    console.stdin.write("list\n")
    console.stdin.flush()
    lines = [json.loads(console.stdout.readline()) for _ in range(2)]
    # A command line longer than 64 KiB is refused, the next one taken.
    console.stdin.write("x" * 70000 + "\nlist\n")
    console.stdin.flush()
    after_long = json.loads(console.stdout.readline())
    console.send_signal(signal.SIGINT)
    status = console.wait(timeout=10)
    errors = console.stderr.read()
    check("a command line over 64 KiB is refused in one line, the next one runs",
          "a command line takes at most 65536 bytes" in errors and after_long.get("log") == "list", errors)
    check("Ctrl+C (SIGINT under Wine) ends it with status 0, its output written",
          listening.get("log") == "listening" and lines[-1].get("log") == "list" and status == 0,
          f"{status} {listening} {lines}")

    # --end-with-input, which the rig package always gives: the end of
    # standard input ends the console under Wine as on Linux.
    ending = subprocess.Popen([program, "--headless", "--commands", "--end-with-input", "--json", "--port", "0"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    listening = json.loads(ending.stdout.readline())
    ending.stdin.close()
    status = ending.wait(timeout=20)
    check("with --end-with-input the end of standard input ends it, status 0",
          listening.get("log") == "listening" and status == 0 and stops_listening(int(listening["port"]), 5),
          f"{status} {listening} {ending.stderr.read()!r}")
    rig = subprocess.Popen([sys.executable, "-c", KILLED_RIG, program], stdout=subprocess.PIPE, text=True)
    rig_port = int(rig.stdout.readline())
    rig.wait(timeout=60)
    check("a rig killed with SIGKILL takes its console under Wine with it",
          rig.returncode == -signal.SIGKILL and stops_listening(rig_port, 20), rig.returncode)
except Exception:  # a check that could not run is a failure, said as such
    traceback.print_exc()
    results.append(("the run", False))

failed = sum(1 for _, passed in results if not passed)
print(f"{len(results) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
