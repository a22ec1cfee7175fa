#!/bin/bash
# Times the compiler and, when installed, luac5.4 on generated 100,000-line
# programs of the same shapes. Usage: compare.sh BUILD_DIR (a build with
# -DQEL_BENCH=ON; a Release build gives meaningful numbers).
set -euo pipefail
build=${1:?usage: compare.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/compiler_bench" --emit-source "$work/prog.ks"
"$build/bench/compiler_bench" --emit-lua "$work/prog.lua"

seconds() {  # best of three wall-clock runs of a command
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    best=$(echo "$start $end $best" | awk '{t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3}')
  done
  echo "$best"
}

report() {  # name lines seconds
  awk -v n="$1" -v l="$2" -v s="$3" 'BEGIN { printf "%-10s %8d lines %8.3f s %12.0f lines/s\n", n, l, s, l / s }'
}

(cd "$work" && "$build/bin/compiler" prog.ks > /dev/null 2>&1) || { echo "compiler failed" >&2; exit 1; }
report compiler "$(wc -l < "$work/prog.ks")" "$(cd "$work" && seconds "$build/bin/compiler" prog.ks)"
if command -v luac5.4 > /dev/null; then
  report luac5.4 "$(wc -l < "$work/prog.lua")" "$(seconds luac5.4 -o "$work/luac.out" "$work/prog.lua")"
else
  echo "luac5.4 not installed: no comparison"
fi
