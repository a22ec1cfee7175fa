#!/usr/bin/env python3
"""A hub client written from the wire format alone, checking the server's
exact bytes: registration, a variable's PUTs, a semaphore taken, queued,
released and granted late, and a CANCEL. Usage: hub_wire_check.py <hubserver>"""
import select, socket, subprocess, sys

WAIT_S = 10

server = subprocess.Popen([sys.argv[1], "--port", "0", "--until-eof"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

class Client:
    def __init__(self, name):
        self.name, self.sock, self.seq = name, socket.create_connection(("127.0.0.1", port), timeout=WAIT_S), 100
    def send(self, method, uri, contact=True):
        self.seq += 1
        head = "%s %s NXCH/1.1\r\n" % (method, uri) + ("Contact:%s@%s\r\n" % (self.name, HOST) if contact else "")
        self.sock.sendall((head + "CSeq:%s %d\r\n\r\n" % (method, self.seq)).encode())
        return self.seq
    def expect(self, status, method, seq, body=""):
        want = "NXCH/1.1 %s\r\nCseq:%s %d\r\n" % (status, method, seq)
        want += "Content-Length:%d\r\nContent-Type:text;charset=utf8\r\n\r\n%s" % (len(body), body) if body else "\r\n"
        got = b""
        while len(got) < len(want):
            part = self.sock.recv(len(want) - len(got))
            assert part, "the server closed the connection after %r" % got
            got += part
        assert got.decode() == want, "%r != %r" % (got, want)

def check():
    a, b = Client("alpha"), Client("beta")
    a.expect("200 OK", "REGISTER", a.send("REGISTER", HOST), "2")
    b.expect("200 OK", "REGISTER", b.send("REGISTER", HOST), "2")
    for status in ("201 Created", "200 OK"):
        a.expect(status, "PUT", a.send("PUT", "var:list(1-3)@" + HOST, False))
    a.expect("409 Conflict", "PUT", a.send("PUT", "var:list(1-4)@" + HOST, False))
    a.expect("201 Created", "GET", a.send("GET", "semaphore:s@" + HOST, False))
    waiting = b.send("GET", "semaphore:s@" + HOST, False)
    b.expect("182 Queued", "GET", waiting)
    a.expect("200 OK", "PUT", a.send("PUT", "semaphore:s@" + HOST, False))
    b.expect("200 OK", "GET", waiting)
    queued = a.send("GET", "semaphore:s@" + HOST, False)
    a.expect("182 Queued", "GET", queued)
    cancel = a.send("CANCEL", "semaphore:s@" + HOST, False)
    a.expect("487 Request Terminated", "GET", queued)
    a.expect("200 OK", "CANCEL", cancel)


# The server ends with its input; one that does not, or a check that fails,
# ends it here rather than leaving it running.
try:
    if not select.select([server.stdout], [], [], WAIT_S)[0]:
        sys.exit("the server's port: not within %d s" % WAIT_S)
    port = int(server.stdout.readline().rsplit(":", 1)[1])
    HOST = "127.0.0.1:%d" % port
    check()
    server.stdin.close()
    try:
        code = server.wait(WAIT_S)
    except subprocess.TimeoutExpired:
        sys.exit("the server's end at the end of its input: not within %d s" % WAIT_S)
    sys.exit(code)
finally:
    if server.poll() is None:
        server.kill()
        server.wait()
