#!/usr/bin/env bash
# Builds one fuzz target (a source written with QEL_FUZZ_TARGET and declared
# with qel_add_fuzz_target) as a libFuzzer program with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs it for the given number of seconds
# from its seed folder (<name>_seeds beside the source).
#
#   tools/fuzz/run_libfuzzer.sh gkp_reader 300
#
# Needs clang (/usr/bin/clang++, or $QEL_FUZZ_CXX); the build goes to
# build-fuzz (or $QEL_FUZZ_BUILD), the grown corpus and any crash files to
# build-fuzz/fuzz/<name>/. Exits non-zero when the fuzzer found a fault.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <target> [seconds]" >&2
  exit 2
fi
target=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QEL_FUZZ_BUILD:-$root/build-fuzz}
cxx=${QEL_FUZZ_CXX:-/usr/bin/clang++}
cc=${cxx/clang++/clang}

source=$(grep -rl --include='*.cpp' --exclude-dir='build*' "QEL_FUZZ_TARGET($target," "$root" | head -n1)
if [ -z "$source" ]; then
  echo "no fuzz target named $target" >&2
  exit 2
fi
seeds=$(dirname "$source")/${target}_seeds

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DQEL_SANITIZE=ON -DQEL_TESTS=OFF -DQEL_BENCH=OFF -DQEL_LIBFUZZER=ON >/dev/null
nice cmake --build "$build" -j4 --target "fuzz_$target"

work=$build/fuzz/$target
mkdir -p "$work/corpus"
cd "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
  "$work/corpus" "$seeds"
