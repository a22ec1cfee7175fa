#!/usr/bin/env python3
"""Fails the build when production code can see the simulator's headers.

Reads compile_commands.json: a source outside sim/, bench/ and the test
folders, and not built for a test program (the targets listed in the file
given third), that is compiled with an include folder inside sim/, or that
names a header under sim/include/ by a relative path, is reported and the
check exits 1. The vendors' declarations live in vendor/include/, which both
sides may use.
"""
import json
import os
import re
import shlex
import sys


def under(path, folder):
    return path == folder or path.startswith(folder + os.sep)


def allowed(entry, target, test_targets):
    """Whether the target compiling 'entry' is the simulator's, a benchmark's
    or a test's: by the folder that defines it, which its objects' folder in
    the build tree mirrors."""
    if target in test_targets:
        return True
    parts = object_path(entry).split("/")
    return parts[0] in ("sim", "bench") or "tests" in parts


def object_path(entry):
    """The object file a compile writes, relative to the build tree."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    for i, a in enumerate(args[:-1]):
        if a == "-o":
            return args[i + 1]
    return ""


def target_of(entry):
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", object_path(entry))
    return m.group(1) if m else ""


def include_dirs(entry):
    args = entry.get("arguments") or shlex.split(entry["command"])
    out = []
    for i, a in enumerate(args):
        for flag in ("-I", "-isystem", "-iquote"):
            if a == flag and i + 1 < len(args):
                out.append(args[i + 1])
            elif a.startswith(flag) and len(a) > len(flag):
                out.append(a[len(flag):])
    base = entry.get("directory", ".")
    return [os.path.normpath(os.path.join(base, d)) for d in out]


def main():
    top = os.path.realpath(sys.argv[1])
    with open(sys.argv[2]) as f:
        entries = json.load(f)
    with open(sys.argv[3]) as f:
        test_targets = set(f.read().split())
    sim = os.path.join(top, "sim")
    named = re.compile(r'#\s*include\s*[<"][^">]*sim/include/')
    problems = []
    for e in entries:
        src = os.path.realpath(os.path.join(e.get("directory", "."), e["file"]))
        if not under(src, top) or allowed(e, target_of(e), test_targets):
            continue
        bad = [d for d in include_dirs(e) if under(os.path.realpath(d), sim)]
        if bad:
            problems.append(f"{os.path.relpath(src, top)} ({target_of(e)}): compiled with sim/ include folder {bad[0]}")
            continue
        try:
            with open(src, errors="replace") as f:
                if named.search(f.read()):
                    problems.append(f"{os.path.relpath(src, top)}: includes a header under sim/include/")
        except OSError:
            pass
    if problems:
        print("Production code must not see the simulator's headers "
              "(shared declarations belong in vendor/include/):", file=sys.stderr)
        for p in sorted(set(problems)):
            print("  " + p, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
