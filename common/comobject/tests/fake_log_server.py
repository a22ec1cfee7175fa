#!/usr/bin/env python3
"""A stand-in for the log server, for the log client's tests and benchmarks.

    fake_log_server.py <runtime folder> <output file> [--refuse TEXT] [--quiet]

Serves the log pipe (an AF_UNIX SOCK_SEQPACKET socket at
<runtime folder>/pipe/pymlog, mode 0600) to any number of clients. Each
message is either a log line (UTF-16LE code units, no terminator, no line
end), written to the output file as one UTF-8 line, or a command: the code
units 1, 2, 3, then "SLO" or "SLN" and a file name, written as
"<SLO|SLN> <file name>" and answered with 18 bytes whose byte 16 is the
result (1: saved, 0 when the name contains the --refuse text). --quiet only
counts the lines (the count goes to the output file at the end).

Prints "ready" once the socket listens; ends on SIGTERM or SIGINT.
"""

import os
import selectors
import signal
import socket
import sys

COMMAND_MARK = "\x01\x02\x03"
REPLY_BYTES = 18
RESULT_BYTE = 16
MESSAGE_BYTES = 65536


def main():
    args = sys.argv[1:]
    refuse, quiet = None, False
    if "--refuse" in args:
        i = args.index("--refuse")
        refuse = args[i + 1]
        del args[i:i + 2]
    if "--quiet" in args:
        args.remove("--quiet")
        quiet = True
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    rundir, out_path = args
    pipe_dir = os.path.join(rundir, "pipe")
    os.makedirs(pipe_dir, mode=0o700, exist_ok=True)
    path = os.path.join(pipe_dir, "pymlog")
    if os.path.exists(path):
        os.unlink(path)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    listener.bind(path)
    os.chmod(path, 0o600)
    listener.listen(64)
    listener.setblocking(False)

    out = open(out_path, "w", encoding="utf-8")
    count = 0
    running = [True]

    def stop(*_):
        running[0] = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    sel = selectors.DefaultSelector()
    sel.register(listener, selectors.EVENT_READ)
    print("ready", flush=True)
    while running[0]:
        for key, _ in sel.select(timeout=0.2):
            sock = key.fileobj
            if sock is listener:
                try:
                    client, _ = listener.accept()
                except BlockingIOError:
                    continue
                sel.register(client, selectors.EVENT_READ)
                continue
            try:
                data = sock.recv(MESSAGE_BYTES)
            except OSError:
                data = b""
            if not data:
                sel.unregister(sock)
                sock.close()
                continue
            text = data.decode("utf-16-le", errors="replace")
            if text.startswith(COMMAND_MARK):
                command, name = text[3:6], text[6:]
                out.write("%s %s\n" % (command, name))
                out.flush()
                reply = bytearray(REPLY_BYTES)
                reply[RESULT_BYTE] = 0 if refuse and refuse in name else 1
                sock.send(bytes(reply))
            elif quiet:
                count += 1
            else:
                out.write(text + "\n")
                out.flush()
    if quiet:
        out.write("%d\n" % count)
    out.close()
    os.unlink(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
