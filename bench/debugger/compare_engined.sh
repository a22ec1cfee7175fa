#!/bin/sh
# The interpreter on the engine's debugging build (libengined, no debugger
# attached, so no breakpoint) beside libengine: the programs of
# bench/engine (a numeric loop, string appends, array loads and stores,
# recursive calls), processor time, the least of $RUNS runs (default 15),
# each library's empty program taken off, the runs taking turns.
# Usage: [RUNS=n] bench/debugger/compare_engined.sh <build dir, ideally a Release build>
set -eu
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/qel-compare-engined-XXXXXX)
trap 'rm -rf "$work"' EXIT
export QEL_WINDIR="$work" QEL_RUNDIR="$work/run" QEL_LIBPATH="$build/lib/qel"
mkdir -p "$QEL_RUNDIR" && chmod 700 "$QEL_RUNDIR"
cp "$here"/../engine/*.ks "$work"/
printf 'program\nendprogram\n' > "$work/empty.ks"
cd "$work"
for name in empty numeric strings arrays calls; do
  printf '[GUI]\nStopIfNoTasks=1\n[AutoStart]\nKXProgram1=%s.kx\n[KLC]\nStackDepth=1000\nGenerateLineMarks=1\n' "$name" > "$name.pym"
  "$build/bin/compiler" "$name.ks" "$name.pym" > /dev/null 2>&1
done

python3 - "$build/bin/engine" "$build/bench/engined_host" <<'PYEOF'
import os, sys
engine, engined = sys.argv[1:]
runs = int(os.environ.get('RUNS', '15'))
devnull = os.open(os.devnull, os.O_WRONLY)
def cpu(argv):
    acts = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=acts)
    r = os.wait4(pid, 0)[2]
    return r.ru_utime + r.ru_stime
for prog in ('numeric', 'strings', 'arrays', 'calls'):
    best = {}
    for _ in range(runs):
        for host in (engine, engined):
            for name in (prog, 'empty'):
                t = cpu([host, name + '.pym'])
                best[host, name] = min(best.get((host, name), t), t)
    times = {h: max(best[h, prog] - best[h, 'empty'], 1e-6) for h in (engine, engined)}
    print('%s: libengine %.3fs, libengined %.3fs (engined/engine %.2f)' %
          (prog, times[engine], times[engined], times[engined] / times[engine]))
PYEOF
