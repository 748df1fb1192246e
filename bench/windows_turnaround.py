# SPDX-License-Identifier: GPL-3.0-or-later
"""b1's measurement for the Windows build: card report to reply from the
headless console on Linux and the same console's Windows build under Wine,
each sent a report every 250 ms, half a period apart, from 127.0.1.1, so both
wake from the same idle. Prints the median and p99 (nearest rank) of each.

    python3 bench/windows_turnaround.py LINUX_CARDCONSOLE CONSOLE_UNDER_WINE [REPORTS]
"""

import json
import socket
import subprocess
import sys
import time

REPORT = bytes.fromhex("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30")
PERIOD = 0.25


def start(program):
    console = subprocess.Popen([program, "--headless", "--json", "--commands", "--port", "0",
                                "--approved-card", "1234567890"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in console.stdout:
        record = json.loads(line)
        if record.get("log") == "listening":
            port = record["port"]
            break
    # Its output is read on, so that it never waits for its reader.
    import threading
    threading.Thread(target=lambda: [None for _ in console.stdout], daemon=True).start()
    time.sleep(0.5)
    link = socket.socket()
    link.bind(("127.0.1.1", 0))
    link.connect(("127.0.0.1", port))
    link.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    time.sleep(0.5)
    return console, link


def answer_ms(link):
    sent = time.perf_counter()
    link.sendall(REPORT)
    got = b""
    while len(got) < 8:
        piece = link.recv(8 - len(got))
        if not piece:
            return None
        got += piece
    return (time.perf_counter() - sent) * 1000


def nearest_rank(values, share):
    ordered = sorted(values)
    return ordered[max(0, min(len(ordered) - 1, int(-(-share * len(ordered) // 1)) - 1))]


linux_program, wine_program = sys.argv[1], sys.argv[2]
reports = int(sys.argv[3]) if len(sys.argv) > 3 else 200
consoles = [start(linux_program), start(wine_program)]
times = [[], []]
begin = time.perf_counter()
for i in range(reports):
    for which, (_, link) in enumerate(consoles):
        due = begin + i * PERIOD + which * PERIOD / 2
        time.sleep(max(0.0, due - time.perf_counter()))
        ms = answer_ms(link)
        if ms is not None:
            times[which].append(ms)
for console, link in consoles:
    link.close()
    console.stdin.write("quit\n")
    console.stdin.flush()
    console.wait(timeout=10)
for name, measured in zip(("Linux", "Windows build under Wine"), times):
    print(f"{name}: {len(measured)} reports answered, median {nearest_rank(measured, 0.5) * 1000:.0f} us, "
          f"p99 {nearest_rank(measured, 0.99):.3f} ms")
