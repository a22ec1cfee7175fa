#!/usr/bin/env python3
"""A stand-in for the routing service on its mailslots, for the board
switching object's tests and benchmark.

    fake_routing_service.py <runtime folder> <record file> [--boards N]
                            [--board-error CODE] [--version TEXT] [--rings FILE]

Serves the registrar mailslot (an AF_UNIX datagram socket at
<runtime folder>/mailslot/IcrSvcRegistrar, mode 0600). A 24-byte
registration names the client mailslot that every reply and event goes to
from then on; each 13-byte command is written to the record file as one line
of hexadecimal bytes and answered as a service with N boards (2 unless told)
answers it: GetCount the count, GetState 3 (Idle), GetScBusBase board * 128,
GetScBusCount 128, GetVersion the TEXT ("v1.0" unless told), Reset two state changes (to 5,
back to 3) before its reply, the switching commands success. A command for a
board the service does not have fails with CODE (2 unless told). --rings
names a file of ring events sent after the registration, one a line:
"<ms after registration> <board> <ring> <recovered 0|1> [count]"; a count
repeats the event with ring numbers counting up.

Prints "ready" once the registrar listens; ends on SIGTERM or SIGINT.
"""

import os
import signal
import socket
import struct
import sys
import threading
import time

REGISTRATION, COMMAND = 24, 13
GET_COUNT, GET_STATE, RESET, BUS_BASE, BUS_COUNT, VERSION = range(6)
LAST_OPCODE = 13
ALL_BOARDS = 255
IDLE, RESETTING = 3, 5
BUS_SLOTS = 128
MAILSLOT_PREFIX = "\\\\.\\mailslot\\"


class Service:
    def __init__(self, rundir, record, boards, board_error, version, rings):
        self.dir = os.path.join(rundir, "mailslot")
        self.record = open(record, "a", buffering=1)
        self.boards = boards
        self.board_error = board_error
        self.version = version
        self.rings = rings
        self.receiver = None
        self.out = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.lock = threading.Lock()

    def send(self, data):
        with self.lock:
            if self.receiver:
                try:
                    self.out.sendto(data, self.receiver)
                except OSError as e:
                    print("send failed: %s" % e, file=sys.stderr)

    def reply(self, board, success, number):
        self.send(struct.pack("<BBii", board, 1 if success else 0, 0, number) + b"\0")

    def text_reply(self, board, text):
        self.send(struct.pack("<BBi", board, 1, 1) + text.ljust(5, b"\0")[:5])

    def state_change(self, board, old, new):
        self.send(struct.pack("<Bii", board, old, new))

    def register(self, data):
        name = data.split(b"\0", 1)[0].decode("latin-1")
        if not name.startswith(MAILSLOT_PREFIX):
            return
        self.receiver = os.path.join(self.dir, name[len(MAILSLOT_PREFIX):])
        if self.rings:
            threading.Thread(target=self.play_rings, daemon=True).start()

    def play_rings(self):
        start = time.monotonic()
        for at, board, ring, recovered, count in self.rings:
            time.sleep(max(0, start + at / 1000.0 - time.monotonic()))
            for i in range(count):
                self.send(struct.pack("<BBB", board, (ring + i) & 0xFF, 0 if recovered else 1))

    def command(self, data):
        self.record.write(data.hex(" ") + "\n")
        opcode, board = struct.unpack_from("<iB", data)
        if opcode < 0 or opcode > LAST_OPCODE:
            return
        if opcode == RESET:
            for b in (range(self.boards) if board == ALL_BOARDS else [board]):
                if b < self.boards:
                    self.state_change(b, IDLE, RESETTING)
                    self.state_change(b, RESETTING, IDLE)
            self.reply(board, True, 0)
        elif board >= self.boards:
            self.reply(board, False, self.board_error)
        elif opcode == GET_COUNT:
            self.reply(board, True, self.boards)
        elif opcode == GET_STATE:
            self.reply(board, True, IDLE)
        elif opcode == BUS_BASE:
            self.reply(board, True, board * BUS_SLOTS)
        elif opcode == BUS_COUNT:
            self.reply(board, True, BUS_SLOTS)
        elif opcode == VERSION:
            self.text_reply(board, self.version)
        else:
            self.reply(board, True, 0)

    def serve(self):
        os.makedirs(self.dir, mode=0o700, exist_ok=True)
        path = os.path.join(self.dir, "IcrSvcRegistrar")
        if os.path.exists(path):
            os.unlink(path)
        registrar = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        old = os.umask(0o177)
        registrar.bind(path)
        os.umask(old)
        print("ready", flush=True)
        while True:
            data = registrar.recv(65536)
            if len(data) == REGISTRATION:
                self.register(data)
            elif len(data) == COMMAND:
                self.command(data)


def read_rings(path):
    rings = []
    with open(path) as f:
        for line in f:
            words = [int(w) for w in line.split()]
            if len(words) >= 4:
                rings.append((words[0], words[1], words[2], words[3], words[4] if len(words) > 4 else 1))
    return rings


def main():
    args = sys.argv[1:]
    options = {"--boards": "2", "--board-error": "2", "--version": "v1.0", "--rings": None}
    for name in list(options):
        if name in args:
            i = args.index(name)
            options[name] = args[i + 1]
            del args[i:i + 2]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    rings = read_rings(options["--rings"]) if options["--rings"] else []
    Service(args[0], args[1], int(options["--boards"]), int(options["--board-error"]),
            options["--version"].encode("latin-1"), rings).serve()
    return 0


if __name__ == "__main__":
    sys.exit(main())
