#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test; builds optimised as ./demo.sh does and runs there the tests labelled
# shipped (windows, screenshots, the engine's scripts, debugging and building
# end to end). Arguments go to both ctest runs.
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

# The sanitizer build and the optimised one (the flags ./demo.sh uses, with
# the tests), in a folder of its own: only what the shipped tests need.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_TESTS=ON -DQEL_BENCH=OFF
timed build cmake --build build-test
cmake -S . -B build-test-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=ON -DQEL_BENCH=OFF
timed optimised-build cmake --build build-test-release --target shipped_tests

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Engines in the tests run headless; the window tests ask for the offscreen
# platform themselves, the screenshot entries start an X server of their own.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

# Runs ctest in the build folder $1 with the rest of the arguments.
run_tests() {
  local dir=$1
  shift
  # The tests' scripts run Debian's python3, which has the modules they need
  # (python3-dbf), not a version manager's shim ahead of it on PATH, which
  # costs a second of processor time a run.
  mkdir -p "$dir/tests/python" && ln -sf /usr/bin/python3 "$dir/tests/python/python3"
  # A fresh build has no record of how long each test takes, and ctest then
  # starts them in the order they were declared, leaving the longest ones to
  # run alone at the end; a recorded set of costs starts them first.
  local costs=$dir/Testing/Temporary/CTestCostData.txt
  [ -f "$costs" ] || { mkdir -p "$(dirname "$costs")" && cp scripts/test_costs.txt "$costs"; }
  # Many tests spend part of their time waiting on timers and child processes:
  # one test more than there are cores keeps the cores busy.
  (cd "$dir" && PATH="$PWD/tests/python:$PATH" ctest --output-on-failure -j"$(( $(nproc) + 1 ))" "$@")
}

# The shorter optimised set first; a failure there ends the script with its
# summary, and otherwise the whole suite's summary is the last one printed.
timed optimised-tests run_tests build-test-release -L shipped "$@"
timed tests run_tests build-test "$@"
