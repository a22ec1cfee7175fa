#!/bin/sh
# The installed system against the build tree: the install's size (all, and
# bin/, lib/qel/ without the simulated libraries, lib/qel/sim/, share/qel/)
# and how long `cmake --install` takes; then a hello program's engine run,
# start to exit, from the installed tree (no variable but QEL_WINDIR) and
# from the build tree (its libraries through QEL_LIBPATH, as the tests run
# it), the best wall time of RUNS runs each (default 20), and their ratio.
# The runs of the two take turns, so a spell of load falls on both alike.
# Usage: [RUNS=n] bench/install/install_bench.sh <build dir, ideally a Release build>
set -eu
build=$(cd "${1:?build directory}" && pwd)
work=$(mktemp -d /tmp/qel-install-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
mkdir -p "$work/win" "$work/run" && chmod 700 "$work/run"

start=$(date +%s.%N)
env -u QEL_LIBPATH cmake --install "$build" --prefix "$prefix" > "$work/install.txt"
end=$(date +%s.%N)
size() { du -sm "$@" | awk '{ s += $1 } END { print s }'; }
echo "install: $(size "$prefix") MB in $(awk "BEGIN { printf \"%.1f\", $end - $start }") s" \
  "(bin $(size "$prefix/bin") MB, lib/qel $(( $(size "$prefix/lib/qel") - $(size "$prefix/lib/qel/sim") )) MB," \
  "lib/qel/sim $(size "$prefix/lib/qel/sim") MB, share/qel $(size "$prefix/share/qel") MB)"

cd "$work"
printf 'program\n  pymlog("hello");\nendprogram\n' > hello.ks
printf '[GUI]\nStopIfNoTasks=1\n[AutoStart]\nKXProgram1=hello.kx\n' > hello.pym
printf '[Settings]\nTimeToSleepBeforeExit=0\n' > win/QEL.INI
QEL_WINDIR="$work/win" "$prefix/bin/compiler" hello.ks hello.pym > /dev/null 2>&1

python3 - "$prefix/bin/engine" "$build/bin/engine" "$build/lib/qel" "${RUNS:-20}" <<'PY'
import os, sys, time
installed, built, libdir, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
base = {'PATH': '/usr/bin:/bin', 'HOME': os.getcwd(), 'QEL_WINDIR': os.path.abspath('win'),
        'XDG_RUNTIME_DIR': os.path.abspath('run')}
envs = {installed: base, built: dict(base, QEL_LIBPATH=libdir)}
devnull = os.open(os.devnull, os.O_WRONLY)
acts = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
best = {}
for _ in range(runs):
    for engine in (installed, built):
        t0 = time.perf_counter()
        pid = os.posix_spawn(engine, [engine, 'hello.pym'], envs[engine], file_actions=acts)
        _, status = os.waitpid(pid, 0)
        took = time.perf_counter() - t0
        if status != 0:
            sys.exit('%s ended with status %d' % (engine, status))
        best[engine] = min(best.get(engine, took), took)
print('hello start to exit: installed %.1f ms, build tree %.1f ms, ratio %.2f'
      % (best[installed] * 1000, best[built] * 1000, best[installed] / best[built]))
PY
