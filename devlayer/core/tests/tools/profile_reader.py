#!/usr/bin/env python3
"""Independent reader of Profile.bin and Profile.str.

Checks the byte layout (little-endian int32 counts, 72-byte entries, length
-prefixed strings, nothing after the last record) and the entry order, then
lists one entry a line: path elements (signed decimal, comma-separated), a
tab, the type name, a tab and the value (the text itself for Str entries).
Exit status 0 when both files are sound and in order, 1 otherwise.
"""
import struct
import sys

TYPES = {0: "Undefined", 1: "Int", 2: "Bool", 3: "Str"}


def fail(msg):
    sys.stderr.write(msg + "\n")
    sys.exit(1)


def read_entries(path):
    data = open(path, "rb").read()
    if len(data) < 4:
        fail("Profile.bin: no entry count")
    (count,) = struct.unpack_from("<i", data, 0)
    if count < 0 or len(data) != 4 + 72 * count:
        fail("Profile.bin: %d bytes for %d entries" % (len(data), count))
    entries = []
    for i in range(count):
        rec = struct.unpack_from("<i15iii", data, 4 + 72 * i)
        depth, ids, etype, value = rec[0], list(rec[1:16]), rec[16], rec[17]
        if not 1 <= depth <= 15:
            fail("entry %d: depth %d" % (i, depth))
        if any(ids[depth:]):
            fail("entry %d: elements beyond the depth" % i)
        if ids[depth - 1] < 0:
            fail("entry %d: last element is a number" % i)
        entries.append((ids[:depth], etype, value))
    return entries


def read_strings(path):
    data = open(path, "rb").read()
    if len(data) < 4:
        fail("Profile.str: no string count")
    (count,) = struct.unpack_from("<i", data, 0)
    pos, strings = 4, []
    for i in range(count):
        if pos + 4 > len(data):
            fail("string %d: no length" % i)
        (length,) = struct.unpack_from("<i", data, pos)
        pos += 4
        if not 0 <= length <= 4095 or pos + length > len(data):
            fail("string %d: length %d" % (i, length))
        strings.append(data[pos:pos + length].decode("latin-1"))
        pos += length
    if pos != len(data):
        fail("Profile.str: %d bytes after the last string" % (len(data) - pos))
    return strings


def order_key(path):
    """Parents compared with bit 31 cleared, shorter parent first, then the
    raw signed last element."""
    return ([e & 0x7FFFFFFF for e in path[:-1]], path[-1])


def main():
    if len(sys.argv) != 2:
        fail("usage: profile_reader.py <profile directory>")
    directory = sys.argv[1]
    entries = read_entries(directory + "/Profile.bin")
    strings = read_strings(directory + "/Profile.str")
    keys = [order_key(p) for p, _, _ in entries]
    for i in range(1, len(keys)):
        if not keys[i - 1] < keys[i]:
            fail("entries %d and %d out of order" % (i - 1, i))
    out = []
    for path, etype, value in entries:
        if etype == 3:
            if not 0 <= value < len(strings):
                fail("string index %d out of range" % value)
            shown = strings[value]
        elif etype == 2:
            shown = str(value & 0xFF)
        else:
            shown = str(value)
        out.append("%s\t%s\t%s" % (",".join(str(e) for e in path), TYPES.get(etype, etype), shown))
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main()
