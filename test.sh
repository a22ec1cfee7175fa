#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qel_install_deps
# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# With QEL_PHASE_TIMES naming a file, the build's and the tests' wall, user
# and system seconds are added to it (bench/build/cold_test.sh reads them).
timed() {
  local name=$1
  shift
  if [ -z "${QEL_PHASE_TIMES:-}" ]; then
    "$@"
    return
  fi
  local TIMEFORMAT="$name wall=%R user=%U sys=%S"
  { time "$@" 2>&4; } 4>&2 2>>"$QEL_PHASE_TIMES"
}

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_TESTS=ON -DQEL_BENCH=OFF
timed build cmake --build build-test
cd build-test
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Engines in the tests run headless; the window tests ask for the offscreen
# platform themselves, the screenshot entries start an X server of their own.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
# The tests' scripts run Debian's python3, which has the modules they need
# (python3-dbf), not a version manager's shim ahead of it on PATH, which
# costs a second of processor time a run.
mkdir -p tests/python && ln -sf /usr/bin/python3 tests/python/python3
export PATH="$PWD/tests/python:$PATH"
# A fresh build has no record of how long each test takes, and ctest then
# starts them in the order they were declared, leaving the longest ones to
# run alone at the end; a recorded set of costs starts them first.
costs=Testing/Temporary/CTestCostData.txt
[ -f "$costs" ] || { mkdir -p Testing/Temporary && cp ../scripts/test_costs.txt "$costs"; }
# Many tests spend part of their time waiting on timers and child processes:
# one test more than there are cores keeps the cores busy.
timed tests ctest --output-on-failure -j"$(( $(nproc) + 1 ))" "$@"
