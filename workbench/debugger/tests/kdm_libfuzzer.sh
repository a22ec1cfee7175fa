#!/bin/sh
# A libFuzzer run of the KDM reader and the server's call decoding
# (kdm_fuzz_target.cpp), built with clang and its sanitizers; the tests run
# the same target for a bounded pass in the normal build.
# Usage: workbench/debugger/tests/kdm_libfuzzer.sh [seconds, default 60] [libFuzzer options...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
work=$(mktemp -d /tmp/qel-kdm-fuzz-XXXXXX)
trap 'rm -rf "$work"' EXIT
${CLANGXX:-/usr/bin/clang++} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
  -I"$root/common/debugwire/include" -I"$root/workbench/debugger/include" \
  "$here/kdm_fuzz_target.cpp" \
  "$root/workbench/debugger/src/kdm_reader.cpp" "$root/workbench/debugger/src/kdm_dispatch.cpp" \
  "$root/common/debugwire/src/calls.cpp" "$root/common/debugwire/src/kdm_build.cpp" \
  "$root/common/debugwire/src/kdm_parse.cpp" \
  -o "$work/kdm_fuzz"
mkdir "$work/corpus"
"$work/kdm_fuzz" -max_total_time="$seconds" -max_len=8192 "$@" "$work/corpus"
