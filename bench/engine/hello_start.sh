#!/bin/sh
# Times a hello program in the engine: from the start of the process to the
# program's first log line, and the whole process. Wall times, the best of
# RUNS runs (default 20), so other load on the machine counts little. The
# log is unbuffered so the line is written when the program writes it. The
# whole process is timed twice: with the default pause before exit
# ([Settings] TimeToSleepBeforeExit in QEL.INI, 100 ms) and without it.
# Also counts the shared objects a start maps (the loader's work and the
# pages it touches grow with them).
# Usage: bench/engine/hello_start.sh <build dir, ideally a Release build>
set -eu
build=${1:?build directory}
. "$(dirname "$0")/work_folder.sh"
engine_work_folder "$build" hello
printf 'program\n  pymlog("hello");\nendprogram\n' > hello.ks
printf '[GUI]\nStopIfNoTasks=1\n[Log]\nBuffer=0\n[AutoStart]\nKXProgram1=hello.kx\n' > hello.pym
"$build/bin/compiler" hello.ks hello.pym > /dev/null 2>&1

# Best wall times in ms of RUNS runs: to the first "hello" in QEL.log, to the exit.
best() {
  python3 - "$build/bin/engine" "${RUNS:-20}" <<'PY'
import os, sys, time
engine, runs = sys.argv[1], int(sys.argv[2])
devnull = os.open(os.devnull, os.O_WRONLY)
acts = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
want = "hello".encode("utf-16-le")
first = whole = None
for _ in range(runs):
    try:
        os.unlink("QEL.log")
    except FileNotFoundError:
        pass
    t0 = time.perf_counter()
    pid = os.posix_spawn(engine, [engine, "hello.pym"], os.environ, file_actions=acts)
    seen = ended = None
    while seen is None and not ended:
        ended = os.waitpid(pid, os.WNOHANG)[0]
        try:
            with open("QEL.log", "rb") as f:
                if want in f.read():
                    seen = time.perf_counter() - t0
        except FileNotFoundError:
            pass
    if seen is None:
        sys.exit("the engine ended without writing hello")
    if not ended:
        os.waitpid(pid, 0)
    done = time.perf_counter() - t0
    first = seen if first is None else min(first, seen)
    whole = done if whole is None else min(whole, done)
print("%.1f %.1f" % (first * 1000, whole * 1000))
PY
}

set -- $(best)
echo "hello: first output ${1} ms, whole process ${2} ms (default pause before exit)"
printf '[Settings]\nTimeToSleepBeforeExit=0\n' > QEL.INI
set -- $(best)
echo "hello: first output ${1} ms, whole process ${2} ms (TimeToSleepBeforeExit=0)"
objects=$(LD_DEBUG=libs "$build/bin/engine" hello.pym 2>&1 >/dev/null | grep -c 'calling init:' || true)
echo "hello: ${objects} shared objects initialised"
