#!/usr/bin/env bash
# What CI pays: ./test.sh on a fresh clone of this tree's HEAD, pinned to two
# cores, with no compiler cache. Reports wall, user and system seconds of the
# build and of the tests apart, and the 20 slowest compile units.
#   bench/build/cold_test.sh [cores]      (cores: taskset's list, default 0,1)
# The clone is made in a temporary folder and removed at the end; the tree's
# uncommitted changes are not in it.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cores=${1:-0,1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$top" "$work/qel"
times="$work/times.txt"
cd "$work/qel"
load=$(cut -d' ' -f1-3 /proc/loadavg)
status=0
QEL_PHASE_TIMES="$times" CCACHE_DISABLE=1 taskset -c "$cores" ./test.sh > "$work/test.log" 2>&1 || status=$?
echo "Cold ./test.sh of $(git -C "$work/qel" rev-parse --short HEAD) on cores $cores (load before: $load)"
cat "$times"
awk '/^(build|tests|optimised-build|optimised-tests) wall=/ { split($2, w, "="); total += w[2] } END { printf "total wall=%.0f s (%.1f min)\n", total, total / 60 }' "$times"
grep -E "tests passed|tests failed" "$work/test.log" || true
echo "Compile steps: $(grep -vc '^#' build-test/.ninja_log)"
echo "Slowest compile units (seconds):"
# sort ends early when head has its twenty: not a failure.
awk -F'\t' '!/^#/ && $4 ~ /\.o$|\.gch$/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' build-test/.ninja_log | sort -rn | head -20 || true
if [ "$status" -ne 0 ]; then
  kept=${TMPDIR:-/tmp}/qel-cold-test.log
  cp "$work/test.log" "$kept"
  echo "./test.sh failed ($status); its whole output is in $kept; the failures:"
  grep -E '\*\*\*Failed|\*\*\*Timeout|\(Failed\)|\[  FAILED  \]' "$work/test.log" | sort -u | head -40 || true
fi
exit "$status"
