import os

from klmake import write_kl


def sized(name, size):
    head = ("func %s()\r\n  return 1;\r\nendfunc\r\n" % name).encode("ascii")
    line = b"# " + b"x" * 60 + b"\r\n"
    body = head
    while len(body) + len(line) <= size - 4:
        body += line
    body += b"#" * (size - len(body) - 2) + b"\r\n"
    assert len(body) == size
    return body


write_kl("edges.kl", [
    ("big_ok", sized("big_ok", 32765)),
    ("big_bad", sized("big_bad", 32766)),
    ("withinc", b"include \"x.inc\"\r\nfunc withinc()\r\nendfunc\r\n"),
    ("wrongname", b"func notit()\r\nendfunc\r\n"),
])
os.mkdir("libdir")
write_kl(os.path.join("libdir", "tools.kl"), [("fromdir", b"func fromdir()\r\nendfunc\r\n")])
