#!/usr/bin/env bash
# The IVR demo on the simulated telephone: run_phone.sh <build dir> [output folder]
# Builds nothing. Compiles ivr.ks, starts the simulated telephone (phonesim)
# and the engine in a fresh Windows and runtime directory, places five calls
# in real time and prints a transcript per call. The played and recorded
# audio stays in the output folder (default: examples/ivr/out).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
. "$here/prepare.sh"
ivr_folders_of_run "usage: run_phone.sh <build dir> [output folder]" "$@"
ivr_work_folder ivr
ivr_prepare "$build" "$work" run_phone.sh $'[Trace]\nBuiltins=1\n'

# Five callers: number, dialled number, name, keys.
calls=(
  "5551001 800 Ada 12#"
  "5551002 800 Bob 4711#"
  "5551003 801 Cy 9#"
  "5551004 801 Dee 305#"
  "5551005 802 Eve #"
)
script=("wait trunk" "sleep 1500")
for c in "${calls[@]}"; do
  read -r ani dnis name keys <<<"$c"
  script+=("ring $ani $dnis $name" "wait line 1" "sleep 200" "digits $keys" "wait line 0" "sleep 300")
done
script+=("quit")

"$build/bin/phonesim" "${script[@]}" </dev/null >"$work/phone.txt" 2>&1 &
phone_pid=$!
ivr_await_phone "$phone_pid"

export IVR_CALLS=${#calls[@]} IVR_LINES=1 IVR_AUDIO="$work/audio" IVR_OUT="$out" IVR_PLAYED="$work/played.wav"
engine_rc=0
(cd "$work/app" && timeout 180 "$build/bin/engine" ivr.pym >"$work/engine.txt" 2>&1) || engine_rc=$?
phone_rc=0
# The phone quits after its last call; one still up a while after the
# engine's end is ended, not waited for.
for _ in $(seq 300); do
  kill -0 "$phone_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$phone_pid" 2>/dev/null; then
  echo "run_phone.sh: phonesim did not quit within 30 s of the engine's end" >&2
  kill "$phone_pid"
fi
wait "$phone_pid" || phone_rc=$?
phone_pid=""
cp "$work/app/QEL.log" "$out/QEL.log" 2>/dev/null || true

python3 "$here/transcript.py" "$out/QEL.log" "$out"
if [ "$engine_rc" -ne 0 ] || [ "$phone_rc" -ne 0 ]; then
  echo "run_phone.sh: engine exit $engine_rc, phonesim exit $phone_rc" >&2
  cat "$work/engine.txt" "$work/phone.txt" >&2
  exit 1
fi
