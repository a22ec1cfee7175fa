#!/bin/sh
# Builds what the analog-lines benchmark needs in an optimised build and
# runs it: at 240, 960, 2,400 and 4,800 lines, or at one size (LINES) RUNS
# times, each run after and before the load average. STRESS=n runs
# `stress-ng --cpu n` beside every run (started before, stopped after; not
# pinned, so it competes for the benchmark's cores too).
# Usage: [BENCH_WINDOW_S=20] [CORES=2-7] [LINES=4800] [RUNS=5] [STRESS=4]
#        bench/dialogic/analog_lines.sh [build dir, default build-release]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
build=${1:-$source/build-release}
cores=${CORES:-2-7}
runs=${RUNS:-1}
stress=${STRESS:-}
filter=${LINES:+AnalogLines/$LINES/}
if [ -n "$stress" ] && ! command -v stress-ng > /dev/null; then
  echo "STRESS needs stress-ng (apt-get install -y stress-ng)" >&2
  exit 1
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF -DQEL_BENCH=ON
fi
taskset -c "$cores" nice cmake --build "$build" -j3 --target bench_dialogic_analog_lines
cd "$build/bench"
stressor=
trap '[ -z "$stressor" ] || kill "$stressor" 2> /dev/null' EXIT
run=1
while [ "$run" -le "$runs" ]; do
  [ "$runs" -eq 1 ] || echo "run $run of $runs${stress:+, beside stress-ng --cpu $stress}"
  if [ -n "$stress" ]; then
    stress-ng --cpu "$stress" --quiet &
    stressor=$!
    sleep 2
  fi
  uptime
  BENCH_WINDOW_S=${BENCH_WINDOW_S:-20} taskset -c "$cores" ./bench_dialogic_analog_lines ${filter:+--benchmark_filter=$filter}
  uptime
  if [ -n "$stressor" ]; then
    kill "$stressor"
    wait "$stressor" || true
    stressor=
  fi
  run=$((run + 1))
done
