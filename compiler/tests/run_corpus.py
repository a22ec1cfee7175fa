#!/usr/bin/env python3
"""Golden corpus of the compiler.

Each corpus/NAME.ks is compiled in a fresh copy of the corpus folder (with
corpus/NAME.pym as settings file when present). corpus/NAME.py, when present,
runs first in that copy to make binary inputs (function libraries);
corpus/NAME.env holds KEY=VALUE lines added to the compiler's environment. The message stream (banner
removed), the exit code and, when a program file was written, the checker's
tables and listing of it must equal corpus/NAME.expect.

Usage: run_corpus.py COMPILER KXCHECK CORPUS_DIR [--update]
--update rewrites the .expect files (review them before committing).
"""

import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

BANNER = re.compile(r"\A\nQEL Compiler 9\.2\.0\(W32\)  [A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d\n\n")


def run_case(compiler, kxcheck, corpus, name):
    with tempfile.TemporaryDirectory(prefix="qelc-corpus-") as tmp:
        work = os.path.join(tmp, "c")
        shutil.copytree(corpus, work)
        setup = os.path.join(work, name + ".py")
        if os.path.exists(setup):
            subprocess.run([sys.executable, setup], cwd=work, check=True)
        env = dict(os.environ)
        env_path = os.path.join(work, name + ".env")
        if os.path.exists(env_path):
            for line in open(env_path, encoding="utf-8").read().splitlines():
                if "=" in line:
                    key, value = line.split("=", 1)
                    env[key] = value
        before = set(os.listdir(work))
        args = [compiler, name + ".ks"]
        if os.path.exists(os.path.join(work, name + ".pym")):
            args.append(name + ".pym")
        proc = subprocess.run(args, cwd=work, env=env, capture_output=True, timeout=60)
        stderr = proc.stderr.decode("utf-8", "replace")
        problems = []
        if proc.returncode < 0 or proc.returncode > 1:
            problems.append("compiler ended with %d" % proc.returncode)
        stripped = BANNER.sub("", stderr, count=1)
        if stripped == stderr and "QEL Compiler" in stderr:
            problems.append("banner not in its form")
        out = stripped
        stdout = proc.stdout.decode("utf-8", "replace")
        if stdout:
            out += "--- stdout\n" + stdout
        out += "exit %d\n" % proc.returncode
        kx = os.path.join(work, name + ".kx")
        if os.path.isfile(kx):
            if proc.returncode != 0:
                problems.append("a failed compilation left %s.kx" % name)
            for mode in ("--tables", "--list"):
                check = subprocess.run([sys.executable, kxcheck, mode, kx], capture_output=True)
                if check.returncode != 0:
                    problems.append("kxcheck %s: %s" % (mode, check.stderr.decode()))
                out += "--- %s\n" % mode[2:] + check.stdout.decode("utf-8", "replace")
        elif proc.returncode == 0:
            problems.append("exit 0 without a program file")
        for extra in sorted(set(os.listdir(work)) - before - {name + ".kx"}):
            with open(os.path.join(work, extra), encoding="utf-8", errors="replace") as f:
                out += "--- file %s\n" % extra + f.read()
        return out.replace(work, "<work>"), problems


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    compiler, kxcheck, corpus = sys.argv[1:4]
    update = len(sys.argv) == 5 and sys.argv[4] == "--update"
    names = sorted(f[:-3] for f in os.listdir(corpus) if f.endswith(".ks"))
    failed = 0
    for name in names:
        out, problems = run_case(os.path.abspath(compiler), os.path.abspath(kxcheck), corpus, name)
        expect_path = os.path.join(corpus, name + ".expect")
        if update:
            with open(expect_path, "w", encoding="utf-8", newline="\n") as f:
                f.write(out)
        expected = open(expect_path, encoding="utf-8").read() if os.path.exists(expect_path) else None
        if expected is None:
            problems.append("no %s.expect" % name)
        elif expected != out:
            diff = difflib.unified_diff(expected.splitlines(True), out.splitlines(True),
                                        name + ".expect", "actual")
            problems.append("output differs:\n" + "".join(diff))
        status = "ok" if not problems else "FAILED"
        print("%-28s %s" % (name, status))
        for p in problems:
            print("    " + p)
        failed += bool(problems)
    print("%d passed, %d failed" % (len(names) - failed, failed))
    return 1 if failed or not names else 0


if __name__ == "__main__":
    sys.exit(main())
