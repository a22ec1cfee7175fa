#!/bin/sh
# Times the QEL programs in the engine (a numeric loop, string appends, array
# loads and stores, recursive calls) beside the same programs in tclsh 8.6
# and lua5.4 (each when installed) and prints the ratios. The Tcl programs
# run inside a proc, where Tcl compiles them (at the top level it would not). Each time is processor
# time (user and system), the best of five runs, so other load on the
# machine counts little; each interpreter's own start and stop (an empty
# program's run) is taken off its times, so the ratios compare the loops.
# Usage: bench/engine/compare.sh <build dir, ideally a Release build>
set -eu
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/qel-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
export QEL_WINDIR="$work" QEL_RUNDIR="$work/run" QEL_LIBPATH="$build/lib/qel"
mkdir -p "$QEL_RUNDIR" && chmod 700 "$QEL_RUNDIR"
cp "$here"/*.ks "$work"/
printf 'program\nendprogram\n' > "$work/empty.ks"
cd "$work"

cpu() {  # command... -> its processor seconds (output discarded)
  python3 -c 'import os, sys
devnull = os.open(os.devnull, os.O_WRONLY)
acts = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
pid = os.posix_spawnp(sys.argv[1], sys.argv[1:], os.environ, file_actions=acts)
r = os.wait4(pid, 0)[2]
print("%.4f" % (r.ru_utime + r.ru_stime))' "$@"
}

seconds() {  # command... -> best processor seconds of five runs
  best=
  for run in 1 2 3 4 5; do
    t=$(cpu "$@")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

qel_seconds() {  # program name -> best processor seconds of the engine running it
  # Room on the value stack for the recursion of the calls program.
  printf '[GUI]\nStopIfNoTasks=1\n[AutoStart]\nKXProgram1=%s.kx\n[KLC]\nStackDepth=1000\n' "$1" > "$1.pym"
  "$build/bin/compiler" "$1.ks" "$1.pym" > /dev/null 2>&1
  seconds "$build/bin/engine" "$1.pym"
}

base=$(qel_seconds empty)
echo "engine start and stop: ${base}s"
for loop in numeric strings arrays calls; do
  qel=$(echo "$(qel_seconds "$loop") - $base" | bc -l)
  line="$loop: qel $(printf '%.3f' "$qel")s"
  for lang in tclsh8.6 lua5.4; do
    command -v "$lang" > /dev/null || continue
    ext=tcl; [ "$lang" = lua5.4 ] && ext=lua
    : > "$work/empty.$ext"
    t=$(echo "$(seconds "$lang" "$here/$loop.$ext") - $(seconds "$lang" "$work/empty.$ext")" | bc -l)
    ratio=$(echo "$qel / $t" | bc -l)
    line="$line, $lang $(printf '%.3f' "$t")s (qel/$lang $(printf '%.2f' "$ratio"))"
  done
  echo "$line"
done
