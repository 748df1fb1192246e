#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the devices live through, set beside what the console says of them.

Three parts, each against a headless console of its own, the devices played
from this process over loopback (every 127.x.y.z is a host of its own):

  arrival    20 devices under the designed pacing start at once, each
             reporting three times (the next report once the answer came);
             per device, the longest wait it measured, the console's
             answer_ms.max and waited_ms.max for it. Goal: within 10 ms or
             10 %.
  resets     100 reconnect-after-reset cycles from one address, each
             pacing: the device resets its connection, connects again at
             once and reports; answers received, the console's approved,
             elsewhere and lost, and whether every report got a Send-->:
             line or a failure line.
  addresses  100,000 distinct addresses reporting once each under
             --pacing device with --stats-every 2, while a steady device
             reports every 250 ms: resident memory before and after, the
             rows kept and forgotten, the steady device's worst answer.
             Goal: <= 50 ms.

  bench/device_figures.py [--bin build-bench] [--only PART] [--quick] [--addresses N]

The last line is one JSON object of the figures.
"""

import argparse
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

# Card 1234567890 from device 01 (check value 60, worked out by hand) and the
# approval it earns.
REPORT = bytes.fromhex("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30")
APPROVAL = bytes.fromhex("02 06 30 31 46 31 37 30")
CARD = "1234567890"


def receive(sock, count, timeout):
    sock.settimeout(timeout)
    got = b""
    try:
        while len(got) < count:
            piece = sock.recv(count - len(got))
            if not piece:
                break
            got += piece
    except (socket.timeout, ConnectionError):
        pass
    return got


def connect(port, source):
    sock = socket.socket()
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    sock.bind((source, 0))
    sock.connect(("127.0.0.1", port))
    return sock


def reset(sock):
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


def resident_mb(pid, key="VmRSS"):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1]) / 1024
    return -1.0


class JsonConsole:
    """cardconsole --headless --commands --json on a port of its own; its
    records read in a thread, every one kept."""

    def __init__(self, program, *options):
        self.process = subprocess.Popen(
            [program, "--headless", "--port", "0", "--commands", "--json", *options],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.records = []
        self.errors = []
        self.port = None
        for line in self.process.stdout:
            record = json.loads(line)
            if record.get("log") == "listening":
                self.port = record["port"]
                break
        self._lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            record = json.loads(line)
            with self._lock:
                self.records.append(record)

    def _read_errors(self):
        for line in self.process.stderr:
            with self._lock:
                self.errors.append(json.loads(line).get("error", line) if line.startswith("{") else line)

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def stats(self, timeout=30):
        with self._lock:
            seen = len(self.records)
        self.command("stats")
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self._lock:
                for record in self.records[seen:]:
                    if record.get("log") == "stats":
                        return {device["address"]: device for device in record["devices"]}
            time.sleep(0.05)
        raise RuntimeError("no stats record came")

    def end(self):
        self.command("quit")
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def arrival(program, quick, arguments):
    devices, reports = (5, 3) if quick else (20, 3)
    console = JsonConsole(program, "--approved-card", CARD)
    waits = {}
    start = threading.Barrier(devices)

    def device(index):
        address = f"127.0.10.{index + 1}"
        sock = connect(console.port, address)
        start.wait()
        measured = []
        for _ in range(reports):
            sent = time.monotonic()
            sock.sendall(REPORT)
            if receive(sock, 8, 60) == APPROVAL:
                measured.append((time.monotonic() - sent) * 1000)
        waits[address] = measured
        sock.close()

    threads = [threading.Thread(target=device, args=(i,)) for i in range(devices)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    stats = console.stats()
    console.end()
    print(f"arrival: {devices} devices, {reports} reports each, the designed pacing")
    print("  device        answers  its longest wait ms  answer_ms.max  waited_ms.max  difference ms")
    worst_difference = 0.0
    worst_share = 0.0
    within = 0
    for address in sorted(waits, key=lambda a: int(a.rsplit(".", 1)[1])):
        row = stats[address]
        longest = max(waits[address]) if waits[address] else float("nan")
        console_max = row["answer_ms"]["max"] or 0.0
        waited_max = row["waited_ms"]["max"] or 0.0
        difference = console_max - longest
        worst_difference = max(worst_difference, abs(difference))
        worst_share = max(worst_share, abs(difference) / longest if longest else 0.0)
        if abs(difference) <= max(10.0, 0.1 * longest):
            within += 1
        print(f"  {address:<13} {len(waits[address]):>7} {longest:>20.1f} {console_max:>14.1f} "
              f"{waited_max:>14.1f} {difference:>14.1f}")
    print(f"  within 10 ms or 10 %: {within} of {devices}; largest difference {worst_difference:.1f} ms")
    return {"arrival_devices_within": within, "arrival_devices": devices,
            "arrival_worst_difference_ms": round(worst_difference, 1)}


def resets(program, quick, arguments):
    cycles = 10 if quick else 100
    figures = {}
    for pacing in ("global", "device"):
        console = JsonConsole(program, "--approved-card", CARD, "--pacing", pacing)
        address = "127.0.11.1"
        answered = 0
        previous = None
        for _ in range(cycles):
            if previous is not None:
                reset(previous)
            sock = connect(console.port, address)
            sock.sendall(REPORT)
            if receive(sock, 8, 3) == APPROVAL:
                answered += 1
            previous = sock
        previous.close()
        time.sleep(1.5)  # the last frames' pauses, and a failure told a turn later
        row = console.stats()[address]
        console.end()
        records = console.records
        reported = sum(1 for r in records if r.get("log") == "card")
        sent = sum(1 for r in records if r.get("kind") == "sent")
        naming = sum(1 for e in console.errors if address in e)
        unnamed = sum(1 for e in console.errors if address not in e)
        print(f"resets, pacing {pacing}: {cycles} cycles; answers received {answered}; console approved "
              f"{row['approved']}, elsewhere {row['elsewhere']}, lost {row['lost']}; reports {reported}, "
              f"Send-->: lines {sent}, failures naming the device {naming}, others {unnamed}")
        figures.update({f"resets_{pacing}_answered": answered, f"resets_{pacing}_approved": row["approved"],
                        f"resets_{pacing}_elsewhere": row["elsewhere"], f"resets_{pacing}_lost": row["lost"]})
    return figures


def addresses(program, quick, arguments):
    count = arguments.addresses or (2000 if quick else 100000)
    loaders = 4
    output = tempfile.NamedTemporaryFile(prefix="cardconsole-addresses-", delete=False)
    process = subprocess.Popen(
        [program, "--headless", "--port", "0", "--pacing", "device", "--stats-every", "2", "--approved-card", CARD],
        stdout=output, stderr=subprocess.DEVNULL)
    port = None
    deadline = time.monotonic() + 10
    while port is None and time.monotonic() < deadline and process.poll() is None:
        with open(output.name, "rb") as so_far:
            for line in so_far:
                if b"[listening] port " in line:
                    port = int(line.split()[-1])
        time.sleep(0.05)
    if port is None:
        raise RuntimeError("the console did not start listening")
    stop = threading.Event()
    steady_waits = []

    def steady():
        sock = connect(port, "127.0.12.1")
        while not stop.is_set():
            sent = time.monotonic()
            sock.sendall(REPORT)
            if receive(sock, 8, 5) == APPROVAL:
                steady_waits.append((time.monotonic() - sent) * 1000)
            time.sleep(0.25)
        sock.close()

    steady_thread = threading.Thread(target=steady)
    steady_thread.start()
    time.sleep(1)
    before = resident_mb(process.pid)
    answered = [0] * loaders

    def load(part):
        for i in range(part, count, loaders):
            source = f"127.{20 + i // 62500}.{(i // 250) % 250}.{i % 250 + 1}"
            try:
                sock = connect(port, source)
                sock.sendall(REPORT)
                if receive(sock, 8, 5) == APPROVAL:
                    answered[part] += 1
                sock.close()
            except OSError:
                pass

    started = time.monotonic()
    threads = [threading.Thread(target=load, args=(p,)) for p in range(loaders)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    loaded_s = time.monotonic() - started
    time.sleep(5)  # two tables more, with every row in place
    after = resident_mb(process.pid)
    peak = resident_mb(process.pid, "VmHWM")
    stop.set()
    steady_thread.join()
    process.terminate()
    process.wait(5)
    head = ""
    with open(output.name, "rb") as lines:
        for line in lines:
            if b"[stats] devices " in line:
                head = line.decode("utf-8", "replace").split("[stats] ", 1)[1].strip()
    os.unlink(output.name)
    steady_waits.sort()
    worst = steady_waits[-1] if steady_waits else float("nan")
    p99 = steady_waits[int(0.99 * (len(steady_waits) - 1))] if steady_waits else float("nan")
    print(f"addresses: {count} distinct addresses, one report each, in {loaded_s:.1f} s, answered "
          f"{sum(answered)}; --pacing device --stats-every 2")
    print(f"  resident {before:.1f} MB before, {after:.1f} MB after (peak {peak:.1f} MB); last table: {head}")
    print(f"  the steady device: {len(steady_waits)} answers, median {steady_waits[len(steady_waits) // 2]:.2f} ms, "
          f"p99 {p99:.2f} ms, worst {worst:.2f} ms")
    return {"addresses_count": count, "addresses_answered": sum(answered), "addresses_rss_before_mb": round(before, 1),
            "addresses_rss_after_mb": round(after, 1), "addresses_steady_worst_ms": round(worst, 2)}


PARTS = {"arrival": arrival, "resets": resets, "addresses": addresses}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", default="build-bench", help="the build folder with src/app/cardconsole")
    parser.add_argument("--only", choices=sorted(PARTS), help="run this part alone")
    parser.add_argument("--quick", action="store_true", help="small sizes, to check the parts still run")
    parser.add_argument("--addresses", type=int, default=0, help="addresses for that part (100000)")
    arguments = parser.parse_args()
    program = os.path.join(arguments.bin, "src", "app", "cardconsole")
    figures = {}
    for name, part in PARTS.items():
        if arguments.only in (None, name):
            figures.update(part(program, arguments.quick, arguments))
            sys.stdout.flush()
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
