#!/usr/bin/env python3
"""A table made by dbfbuild (and records appended by hand) opens in python3-dbf
with the fields, types and values written."""
import os
import struct
import subprocess
import sys
import tempfile

import dbf

tool = os.path.join(os.environ["QEL_BUILD_DIR"], "bin", "dbfbuild")
with tempfile.TemporaryDirectory() as d:
    with open(os.path.join(d, "cust.def"), "w") as f:
        f.write("name,C,20\namount,N,10,2\nflag,L,1\nborn,D,8\n")
    r = subprocess.run([tool, "CUST", "cust.def"], cwd=d, capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stdout + r.stderr
    path = os.path.join(d, "CUST.DBF")
    rows = [("Ann", "12.50", "T", "19991231"), ("Bob", "-3.00", "F", "20260105")]
    with open(path, "r+b") as f:
        head = bytearray(f.read(32))
        hlen, rlen = struct.unpack_from("<HH", head, 8)
        assert (hlen, rlen) == (32 * 5 + 1, 1 + 20 + 10 + 1 + 8), (hlen, rlen)
        f.seek(hlen)
        for name, amount, flag, born in rows:
            f.write(b" " + name.ljust(20).encode() + amount.rjust(10).encode() + flag.encode() + born.encode())
        struct.pack_into("<I", head, 4, len(rows))
        f.seek(0)
        f.write(head)
    table = dbf.Table(path)
    table.open()
    try:
        assert [n.upper() for n in table.field_names] == ["NAME", "AMOUNT", "FLAG", "BORN"], table.field_names
        assert len(table) == 2
        first = table[0]
        assert first.name.strip() == "Ann", first.name
        assert abs(float(first.amount) - 12.5) < 1e-9, first.amount
        assert first.flag is True or first.flag == dbf.Truth, first.flag
        assert str(first.born) == "1999-12-31", first.born
        assert table[1].name.strip() == "Bob"
    finally:
        table.close()
print("1 passed, 0 failed")
