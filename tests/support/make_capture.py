#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a pcap file of TCP connections described in plain text, with scapy.

The tests describe the traffic they need by hand and let this script, which
shares no code with the console or cardsim, turn it into packets with real
IPv4 and TCP headers, sequence numbers, handshakes and endings.

    make_capture.py OUT.pcap [raw|ether|cooked|cooked2] < description

Description, one line each (# starts a comment):
    conn NAME DEVICE_IP:PORT CONSOLE_IP:PORT   a connection, not yet opened
    TIME open NAME                             SYN, SYN-ACK, ACK
    TIME dev NAME HEX...                       one segment, device to console
    TIME con NAME HEX...                       one segment, console to device
    TIME redev NAME                            the device's last segment again,
                                               with its sequence number (a
                                               retransmission)
    TIME fin NAME                              the device closes (FIN, ACK)
    TIME confin NAME                           the console closes
    TIME rst NAME                              the device resets the connection
    TIME gap NAME N                            the device's next N bytes are
                                               left out of the capture (its
                                               sequence number moves on; the
                                               console acknowledges them)
    TIME fill NAME HEX...                      the bytes of the device's
                                               earliest gap, written now: a
                                               segment out of order
    snap N                                     every later packet is written
                                               cut to N bytes, as a capture
                                               with that snap length holds it
TIME is in seconds from the capture's start. raw is LINKTYPE_RAW (101), as
the console records; ether is what tshark writes on loopback ("lo"),
cooked and cooked2 what it writes on "any" (Linux cooked v1 and v2).
"""
import sys

from scapy.all import IP, TCP, Ether, CookedLinux, CookedLinuxV2, PcapWriter

START = 1_700_000_000.0


class Connection:
    def __init__(self, device, console):
        self.device = device
        self.console = console
        self.seq = {"dev": 1000, "con": 5000}
        self.last_sent = {}
        self.gaps = []  # the device's sequence numbers left out, oldest first

    def packet(self, side, flags, payload=b"", sequence=None):
        src, dst = (self.device, self.console) if side == "dev" else (self.console, self.device)
        other = "con" if side == "dev" else "dev"
        retransmitted = sequence is not None
        if not retransmitted:
            sequence = self.seq[side]
            self.last_sent[side] = (sequence, payload)
        segment = IP(src=src[0], dst=dst[0]) / TCP(
            sport=src[1], dport=dst[1], flags=flags, seq=sequence,
            ack=self.seq[other] if "A" in flags else 0, window=65535) / payload
        if not retransmitted:
            self.seq[side] += len(payload) + (1 if ("S" in flags or "F" in flags) else 0)
        return segment


def endpoint(text):
    address, port = text.rsplit(":", 1)
    return address, int(port)


def main():
    out, link = sys.argv[1], (sys.argv[2] if len(sys.argv) > 2 else "raw")
    linktypes = {"raw": 101, "ether": 1, "cooked": 113, "cooked2": 276}
    writer = PcapWriter(out, linktype=linktypes[link])
    writer.write_header(None)
    connections = {}
    snap = None
    for number, line in enumerate(sys.stdin, 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if words[0] == "conn":
            connections[words[1]] = Connection(endpoint(words[2]), endpoint(words[3]))
            continue
        if words[0] == "snap":
            snap = int(words[1])
            continue
        time, kind, name = float(words[0]), words[1], words[2]
        c = connections[name]
        if kind == "open":
            packets = [c.packet("dev", "S"), c.packet("con", "SA"), c.packet("dev", "A")]
        elif kind in ("dev", "con"):
            packets = [c.packet(kind, "PA", bytes.fromhex("".join(words[3:])))]
        elif kind == "redev":
            sequence, payload = c.last_sent["dev"]
            packets = [c.packet("dev", "PA", payload, sequence)]
        elif kind == "fin":
            packets = [c.packet("dev", "FA"), c.packet("con", "FA"), c.packet("dev", "A")]
        elif kind == "confin":
            packets = [c.packet("con", "FA"), c.packet("dev", "FA"), c.packet("con", "A")]
        elif kind == "rst":
            packets = [c.packet("dev", "R")]
        elif kind == "gap":
            c.gaps.append(c.seq["dev"])
            c.seq["dev"] += int(words[3])
            packets = []
        elif kind == "fill":
            packets = [c.packet("dev", "PA", bytes.fromhex("".join(words[3:])), c.gaps.pop(0))]
        else:
            sys.exit(f"line {number}: unknown kind {kind}")
        for p in packets:
            if link == "ether":
                p = Ether(src="00:00:00:00:00:00", dst="00:00:00:00:00:00") / p
            elif link == "cooked":
                p = CookedLinux(pkttype=0, lladdrtype=772, lladdrlen=6, proto=0x0800) / p
            elif link == "cooked2":
                p = CookedLinuxV2(proto=0x0800, ifindex=1, lladdrtype=772, pkttype=0, lladdrlen=6) / p
            stamp = START + time
            data = bytes(p)
            writer.write_packet(data[:snap] if snap else data, sec=int(stamp), usec=round((stamp - int(stamp)) * 1e6),
                                wirelen=len(data))
    writer.close()


if __name__ == "__main__":
    main()
