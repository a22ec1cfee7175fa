#!/bin/bash
# Times the compiler and, when installed, luac5.4 -p on generated 107,705-line
# programs of the same shapes (CPU time, best of RUNS runs, default five:
# steadier than wall time on a shared machine). Usage: compare.sh BUILD_DIR (a
# build with -DQEL_BENCH=ON; a Release build gives meaningful numbers).
set -euo pipefail
build=$(cd "${1:?usage: compare.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/compiler_bench" --emit-source "$work/prog.ks"
"$build/bench/compiler_bench" --emit-lua "$work/prog.lua"

seconds() {  # best CPU time (user + system) of RUNS runs of a command
  local best=""
  for ((run = 0; run < ${RUNS:-5}; ++run)); do
    local t
    t=$( { TIMEFORMAT='%U %S'; time "$@" > /dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}')
    best=$(echo "$t $best" | awk '{if ($2 == "" || $1 < $2) print $1; else print $2}')
  done
  echo "$best"
}

report() {  # name lines seconds
  awk -v n="$1" -v l="$2" -v s="$3" 'BEGIN { printf "%-10s %8d lines %8.3f s %12.0f lines/s\n", n, l, s, l / s }'
}

(cd "$work" && "$build/bin/compiler" prog.ks > /dev/null 2>&1) || { echo "compiler failed" >&2; exit 1; }
report compiler "$(wc -l < "$work/prog.ks")" "$(cd "$work" && seconds "$build/bin/compiler" prog.ks)"
if command -v luac5.4 > /dev/null; then
  report "luac5.4 -p" "$(wc -l < "$work/prog.lua")" "$(seconds luac5.4 -p "$work/prog.lua")"
else
  echo "luac5.4 not installed: no comparison"
fi
