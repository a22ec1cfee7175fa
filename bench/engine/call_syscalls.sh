#!/usr/bin/env bash
# System work of the engine per simulated call: runs the IVR demo program
# (examples/ivr, with a caller who speaks for 0.2 s) for one call and for
# 1 + CALLS calls (default 200), first for the engine's processor time (user
# and system) per call, then under strace -c -f for the system calls per call
# (those that differ between the two runs). A call must cost no thread
# creation (clone, clone3) and no file rename: the script fails when one
# does. Needs strace; says so and stops when it is missing. 200 calls take a
# few minutes per run.
# Usage: bench/engine/call_syscalls.sh <build dir> [CALLS]
set -euo pipefail
build="$(cd "${1:?usage: call_syscalls.sh <build dir> [calls]}" && pwd)"
calls="${2:-200}"
here="$(cd "$(dirname "$0")" && pwd)"
ivr="$here/../../examples/ivr"
command -v strace > /dev/null || { echo "call_syscalls.sh: strace is not installed (apt-get install strace)" >&2; exit 2; }

. "$ivr/prepare.sh"
ivr_work_folder calls

export QEL_HEADLESS=1
ivr_prepare "$build" "$work" call_syscalls.sh
mkdir -p "$work/out"
# A caller who speaks for 0.2 s makes short calls.
python3 - "$work/audio/caller.wav" <<'PY'
import sys, wave
with wave.open(sys.argv[1], 'rb') as w:
    params, frames = w.getparams(), w.readframes(w.getframerate() // 5)
with wave.open(sys.argv[1], 'wb') as w:
    w.setparams(params)
    w.writeframes(frames)
PY
# Runs the engine for n calls, under strace when asked (the counts go to
# $work/strace-n.txt); the engine's processor seconds go to $work/cpu-n.txt.
run_calls() {
  local n=$1 traced=$2 script=("wait trunk" "sleep 500")
  for ((i = 1; i <= n; ++i)); do
    script+=("ring 555$i 800 Caller" "wait line 1" "sleep 100" "digits 12#" "wait line 0" "sleep 100")
  done
  script+=("quit")
  rm -f "$work/out"/*.wav
  "$build/bin/phonesim" "${script[@]}" < /dev/null > "$work/phone.txt" 2>&1 &
  phone_pid=$!
  ivr_await_phone "$phone_pid"
  export IVR_CALLS=$n IVR_AUDIO="$work/audio" IVR_OUT="$work/out" IVR_PLAYED="$work/played.wav"
  local run=("$build/bin/engine" ivr.pym)
  [ "$traced" = traced ] && run=(strace -f -c -o "$work/strace-$n.txt" "${run[@]}")
  (cd "$work/app" && python3 -c 'import os, sys
pid = os.posix_spawn(sys.argv[2], sys.argv[2:], os.environ)
status, usage = os.wait4(pid, 0)[1:]
open(sys.argv[1], "w").write("%.4f\n" % (usage.ru_utime + usage.ru_stime))
sys.exit(os.waitstatus_to_exitcode(status))' "$work/cpu-$n.txt" "$(command -v "${run[0]}")" "${run[@]:1}" > "$work/engine.txt" 2>&1) ||
    { cat "$work/engine.txt" "$work/phone.txt" >&2; exit 1; }
  wait "$phone_pid" || { cat "$work/phone.txt" >&2; exit 1; }
  phone_pid=""
  grep -q "calls answered $n, completed $n" <(iconv -f UTF-16 -t UTF-8 "$work/app/QEL.log" | tr -d '\r') ||
    { echo "call_syscalls.sh: not every call was completed" >&2; exit 1; }
}

run_calls 1 plain
run_calls $((calls + 1)) plain
awk -v a="$(cat "$work/cpu-1.txt")" -v b="$(cat "$work/cpu-$((calls + 1)).txt")" -v n="$calls" \
  'BEGIN { printf "engine processor time per call: %.2f ms (user and system, over %d calls)\n", (b - a) * 1000 / n, n }'
run_calls 1 traced
run_calls $((calls + 1)) traced
python3 - "$work/strace-1.txt" "$work/strace-$((calls + 1)).txt" "$calls" <<'PY'
import sys

def counts(path):
    out = {}
    for line in open(path):
        f = line.split()
        if len(f) >= 5 and f[0][0].isdigit() and f[-1] != "total":
            out[f[-1]] = int(f[3])
    return out

one, many, calls = counts(sys.argv[1]), counts(sys.argv[2]), int(sys.argv[3])
print("system calls per call, over %d calls (those that differ from a one-call run):" % calls)
per = {k: (many.get(k, 0) - one.get(k, 0)) / calls for k in set(one) | set(many)}
for name, n in sorted(per.items(), key=lambda kv: -kv[1]):
    if n:
        print("  %-16s %8.2f" % (name, n))
bad = {k: per.get(k, 0) for k in ("clone", "clone3", "rename", "renameat", "renameat2") if per.get(k, 0) > 0}
if bad:
    print("a call creates threads or renames files: %s" % ", ".join("%s %.2f" % kv for kv in bad.items()))
    sys.exit(1)
print("no thread creation and no rename per call")
PY
