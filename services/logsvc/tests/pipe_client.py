#!/usr/bin/env python3
"""A client of the log pipe written apart from the server: it speaks the
wire format byte by byte (UTF-16LE lines, the 1-2-3 command, the 18-byte
reply) and checks what the server wrote.

usage: pipe_client.py <logsvc>"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

MARK = "\x01\x02\x03"


def utf16(text):
    return text.encode("utf-16-le")


def command(cmd, target):
    return utf16(MARK + cmd + target)


def reply_of(sock, cmd):
    try:
        reply = sock.recv(64)
    except socket.timeout:
        raise SystemExit(f"the server's reply to {cmd}: not within {WAIT_S} s")
    assert len(reply) == 18, f"reply of {len(reply)} bytes"
    assert reply[0:6] == bytes([1, 0, 2, 0, 3, 0]), reply
    assert reply[6:8] == b"\0\0", reply
    assert reply[8:14] == utf16(cmd), reply
    assert reply[14:16] == b"\0\0", reply
    return reply[16]


def log_text(path):
    data = open(path, "rb").read()
    assert data[:2] == b"\xff\xfe", "byte-order mark"
    return data[2:].decode("utf-16-le")


# How long a step waits for the server: its pipe, a reply, its end.
WAIT_S = 20


def connect(rundir):
    path = os.path.join(rundir, "pipe", "pymlog")
    until = time.monotonic() + WAIT_S
    while True:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        try:
            s.connect(path)
            s.settimeout(WAIT_S)
            return s
        except OSError:
            s.close()
            if time.monotonic() >= until:
                raise SystemExit(f"the server's log pipe: not within {WAIT_S} s")
            time.sleep(0.05)


def main():
    server = sys.argv[1]
    root = tempfile.mkdtemp(prefix="qel-logsvc-py-")
    proc = None
    try:
        windir, rundir, logdir = (os.path.join(root, d) for d in ("win", "run", "logs"))
        os.makedirs(windir)
        with open(os.path.join(windir, "WYX.INI"), "w") as f:
            f.write(f"[Control]\nLogDir={logdir}\n")
        env = dict(os.environ, QEL_WINDIR=windir, QEL_RUNDIR=rundir)
        proc = subprocess.Popen([server], env=env)
        sock = connect(rundir)

        sock.send(utf16("line with %s and %d\n"))
        sock.send(command("SLO", "saved.log"))
        assert reply_of(sock, "SLO") == 1, "SLO to a new name"
        saved = log_text(os.path.join(logdir, "saved.log"))
        assert "line with %s and %d\n\r\n" in saved, saved
        assert log_text(os.path.join(logdir, "WYX.log")) == "", "the new log starts empty"

        sock.send(command("SLN", "saved.log"))
        assert reply_of(sock, "SLN") == 0, "SLN onto an existing file"
        text = log_text(os.path.join(logdir, "WYX.log"))
        assert "@E Error renaming logfile.  File exists and Overwrite is disabled.\r\n" in text, text

        sock.send(command("slo", "lower.log"))
        assert reply_of(sock, "slo") == 1, "lower-case command"
        sock.send(command("XYZ", "other.log"))
        assert reply_of(sock, "XYZ") == 0, "unknown command"
        assert not os.path.exists(os.path.join(logdir, "other.log"))

        sock.close()
        try:
            code = proc.wait(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            raise SystemExit(f"the server's end with its last client: not within {WAIT_S} s")
        assert code == 0, f"the server ended with {code}"
        print("1 passed, 0 failed")
    finally:
        # A server that did not end is ended here, not left holding the
        # test's output open.
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
