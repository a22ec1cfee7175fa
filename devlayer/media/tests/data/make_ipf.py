#!/usr/bin/env python3
"""Builds an indexed prompt file: make_ipf.py OUT SLOTS AUDIO...

SLOTS is the slot count written in the header; each AUDIO argument is the
hex text of one prompt's audio ("-" for an empty slot). The header's bytes
used is the sum of the audio sizes."""
import struct
import sys


def main():
    out, slots, audios = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    blobs = [b"" if a == "-" else bytes.fromhex(a) for a in audios]
    header = struct.pack("<6I", slots, 8000, sum(1 for b in blobs if b), 0,
                         sum(len(b) for b in blobs), 0)
    pos = 24 + 12 * len(blobs)
    directory = b""
    for b in blobs:
        directory += struct.pack("<3I", pos if b else 0, len(b), 0)
        pos += len(b)
    with open(out, "wb") as f:
        f.write(header + directory + b"".join(blobs))


main()
