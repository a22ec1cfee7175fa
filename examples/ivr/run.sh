#!/usr/bin/env bash
# The IVR demo on the simulated board:
#   run.sh [--lines N] [--calls N] [--scale F] <build dir> [output folder]
# Builds nothing. Scans the simulated board of N analog lines (default 24)
# into the device profile, compiles ivr.ks and runs it in the engine, one
# task per line; the board's call generator places calls (default 200) from
# different callers with different keys, in time F times faster than real
# (default 10: the audio's length does not change what is shown). Prints the
# first calls' transcripts and the closing figures: calls answered and
# completed, calls per second, and the latency from the answer to the first
# prompt. The recordings and QEL.log stay in the output folder (default:
# examples/ivr/out).
set -euo pipefail

usage="usage: run.sh [--lines N] [--calls N] [--scale F] <build dir> [output folder]"
lines=24 calls=200 scale=10
while [ $# -gt 0 ]; do
  case "$1" in
    --lines) lines=${2:?$usage}; shift 2 ;;
    --calls) calls=${2:?$usage}; shift 2 ;;
    --scale) scale=${2:?$usage}; shift 2 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) break ;;
  esac
done
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/prepare.sh"
ivr_folders_of_run "$usage" "$@"
ivr_work_folder ivr
control="qel-ivr-$$"
ivr_prepare_board "$build" "$work" run.sh "$lines" "$scale" "$control"
simctl() { "$build/bin/simctl" --board "$control" "$@"; }

export QEL_HEADLESS=1 IVR_CALLS="$calls" IVR_LINES="$lines" IVR_AUDIO="$work/audio" IVR_OUT="$out" IVR_PLAYED=
(cd "$work/app" && exec timeout 600 "$build/bin/engine" ivr.pym >"$work/engine.txt" 2>&1) &
engine_pid=$!

fail() {
  echo "run.sh: $*" >&2
  cat "$work/engine.txt" >&2
  cp "$work/app/QEL.log" "$out/QEL.log" 2>/dev/null || true
  exit 1
}

# The board comes up with the engine; its callers wait for each line's
# trunk to open and ring from then on.
for _ in $(seq 200); do
  simctl status > /dev/null 2>&1 && break
  kill -0 "$engine_pid" 2>/dev/null || fail "the engine ended before its board came up"
  sleep 0.1
done
simctl source all "file:$work/audio/caller.raw@pcm16/8000" > /dev/null || fail "the callers' voice was refused"
simctl calls all "count=$calls" "keys=12#,4711#,9#,305#,#,8642#,77#,1#,2024#,5#" "report=$work/calls.txt" > /dev/null ||
  fail "the call generator did not start"

# The engine ends once every call was answered and its line is back on hook;
# the board keeps its report in calls.txt as the last call ends.
engine_rc=0
wait "$engine_pid" || engine_rc=$?
engine_pid=""
[ -s "$work/calls.txt" ] || fail "the calls did not end (engine exit $engine_rc)"
report=$(cat "$work/calls.txt")
cp "$work/app/QEL.log" "$out/QEL.log" 2>/dev/null || true

echo "IVR demo: $lines analog lines of the simulated board, $calls calls, time $scale times faster than real"
python3 "$here/transcript.py" "$out/QEL.log" "$out" --show 3 --calls-report "$report" --scale "$scale"
[ "$engine_rc" -eq 0 ] || fail "engine exit $engine_rc"
