#!/bin/sh
# Times the QEL loops in the engine beside the same loops in tclsh 8.6 and
# lua5.4 (each when installed) and prints the ratios.
# Usage: bench/engine/compare.sh <build dir, ideally a Release build>
set -eu
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/qel-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
export QEL_WINDIR="$work" QEL_RUNDIR="$work/run" QEL_LIBPATH="$build/lib/qel"
mkdir -p "$QEL_RUNDIR" && chmod 700 "$QEL_RUNDIR"
cp "$here"/*.ks "$work"/
cd "$work"

seconds() {  # command... -> wall seconds
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

for loop in numeric strings; do
  printf '[GUI]\nStopIfNoTasks=1\n[AutoStart]\nKXProgram1=%s.kx\n' "$loop" > "$loop.pym"
  "$build/bin/compiler" "$loop.ks" "$loop.pym" > /dev/null 2>&1
  qel=$(seconds "$build/bin/engine" "$loop.pym")
  line="$loop: qel ${qel}s"
  for lang in tclsh8.6 lua5.4; do
    command -v "$lang" > /dev/null || continue
    ext=tcl; [ "$lang" = lua5.4 ] && ext=lua
    t=$(seconds "$lang" "$here/$loop.$ext")
    ratio=$(echo "$qel / $t" | bc -l)
    line="$line, $lang ${t}s (qel/$lang $(printf '%.2f' "$ratio"))"
  done
  echo "$line"
done
