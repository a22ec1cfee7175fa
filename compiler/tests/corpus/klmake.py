"""Writes function libraries (.kl) for the corpus cases: the 68-byte header,
528-byte index entries and the entry texts, optionally obfuscated with a
password, or the older 8-bit layout."""

import struct


def _mask(password, key):
    units = [ord(c) for c in password][:15]
    units += [0] * (16 - len(units))
    return [u ^ k for u, k in zip(units, key)]


def _obfuscate(data, password):
    if not password:
        return data
    return bytes(b ^ (ord(password[i % len(password)]) & 0xFF) for i, b in enumerate(data))


def write_kl(path, entries, password="", key=None, old=False):
    """entries: list of (name, text bytes)."""
    key = key or [0x5A00 + 7 * i for i in range(16)]
    if old:
        key = [k & 0xFF for k in key]
    masked = _mask(password, key)
    if old:
        header = struct.pack("<Hh", 0x6755, len(entries)) + bytes(key) + bytes(masked)
        header += b"\0" * (68 - len(header))
        entry_size = 46
    else:
        header = struct.pack("<Hh16H16H", 0x6756, len(entries), *key, *masked)
        entry_size = 528
    offset = len(header) + entry_size * len(entries)
    index = b""
    texts = b""
    for name, text in entries:
        stored = _obfuscate(text, password)
        if old:
            row = name.encode("ascii").ljust(32, b"\0") + struct.pack("<IH", offset, len(stored))
        else:
            row = name.encode("utf-16-le").ljust(514, b"\0") + struct.pack("<IH", offset, len(stored))
        index += row.ljust(entry_size, b"\0")
        texts += stored
        offset += len(stored)
    with open(path, "wb") as f:
        f.write(header + index + texts)
