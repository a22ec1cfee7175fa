#!/bin/sh
# Builds what the analog-lines benchmark needs in an optimised build and
# runs it at 240, 960, 2,400 and 4,800 lines, after the load average.
# Usage: [BENCH_WINDOW_S=20] [CORES=2-7] bench/dialogic/analog_lines.sh [build dir, default build-release]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
build=${1:-$source/build-release}
cores=${CORES:-2-7}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF -DQEL_BENCH=ON
fi
taskset -c "$cores" nice cmake --build "$build" -j3 --target bench_dialogic_analog_lines
uptime
cd "$build/bench"
BENCH_WINDOW_S=${BENCH_WINDOW_S:-20} taskset -c "$cores" ./bench_dialogic_analog_lines
uptime
