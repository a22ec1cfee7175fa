#!/usr/bin/env bash
# The voice object's example on the simulated board:
#   run.sh <build dir>
# Makes a Windows and runtime folder with the device profile of a board of
# four analog lines and the IVR example's audio, starts voiceobj-demo (which
# registers the object library and waits for a call on trunk 0), rings line
# 1 with simctl, presses 4, 2 and # once the greeting has played, and checks
# what the demo printed (IncomingCall, a TrunkStateChange, the caller's
# number, the keys "42#") and that its recording lasts 3.0 +/- 0.1 s.
set -euo pipefail

build="$(cd "${1:?usage: run.sh <build dir>}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in voiceobj-demo simctl profcli; do
  [ -x "$build/bin/$tool" ] || { echo "run.sh: $build/bin/$tool is missing; build first" >&2; exit 1; }
done
work="$(mktemp -d /tmp/qel-voiceobj-demo-XXXXXX)"
demo_pid=""
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export QEL_WINDIR="$work/win" QEL_RUNDIR="$work/run" XDG_CONFIG_HOME="$work/win"
export QEL_LIBPATH="$build/lib/qel${QEL_LIBPATH:+:$QEL_LIBPATH}"
mkdir -p "$QEL_WINDIR"
mkdir -m 0700 "$QEL_RUNDIR"
control="qel-voiceobj-$$"
printf '[Simulator]\nControl=%s\n[Board1]\nKind=analog\nChannels=4\n' "$control" > "$QEL_WINDIR/simboard.ini"
{
  printf '[Profile]\nPath=Profile\n[ProfileExcludeTechnologies]\n'
  printf '%s\n' R4FxFax WaveMedia SimTrunk SimMedia SapiTTS Sapi5TTS Sapi5VR SWVR SPVR OsrVR Nu8VR NuVR NuTTS LHTTS
} > "$QEL_WINDIR/Velim.INI"
printf '\\Techs[R4AgTrunk]\\Devs[0]\\ANISupported=true\n' > "$work/keys.txt"
# The scan runs on a board of its own, without the demo's control socket.
printf '[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\n' > "$work/scan.ini"
(cd "$work" && QEL_SIMBOARD="$work/scan.ini" "$build/bin/profcli" -S > scan.txt &&
  QEL_SIMBOARD="$work/scan.ini" "$build/bin/profcli" -C keys.txt >> scan.txt)

python3 "$here/../ivr/make_audio.py" "$work/audio"

"$build/bin/voiceobj-demo" --register "$build/lib/qel/libvoiceobj.so" "$work/audio/greeting.wav" \
  "$work/message.wav" > "$work/demo.txt" 2> "$work/demo.err" &
demo_pid=$!
# Waits until the demo printed a line matching $1.
await() {
  for _ in $(seq 400); do
    grep -q "$1" "$work/demo.txt" && return 0
    kill -0 "$demo_pid" 2>/dev/null || { cat "$work/demo.txt" "$work/demo.err" >&2; exit 1; }
    sleep 0.05
  done
  echo "run.sh: the demo never printed '$1'" >&2
  exit 1
}
await "waiting for a call"
"$build/bin/simctl" --board "$control" ring 1 ani=5551234 dnis=100 > /dev/null
await "waiting for keys"
"$build/bin/simctl" --board "$control" dtmf 1 42# > /dev/null
rc=0
# The demo ends once the keys are in and its recording is made.
for _ in $(seq 600); do
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$demo_pid" 2>/dev/null; then
  cat "$work/demo.txt" "$work/demo.err" >&2
  echo "run.sh: voiceobj-demo did not end within 60 s of the keys" >&2
  exit 1
fi
wait "$demo_pid" || rc=$?
demo_pid=""
cat "$work/demo.txt"
[ "$rc" -eq 0 ] || { cat "$work/demo.err" >&2; echo "run.sh: voiceobj-demo ended with $rc" >&2; exit 1; }
incoming=$(grep -n '^IncomingCall$' "$work/demo.txt" | head -1 | cut -d: -f1)
change=$(grep -n '^TrunkStateChange ' "$work/demo.txt" | cut -d: -f1 | awk -v after="${incoming:-0}" '$1 > after' | head -1)
caller=$(grep -n '^caller 5551234$' "$work/demo.txt" | cut -d: -f1)
if [ -z "$incoming" ] || [ -z "$change" ] || [ -z "$caller" ] || [ "$caller" -lt "$change" ]; then
  echo "run.sh: expected IncomingCall, then a TrunkStateChange, then the caller's number" >&2
  exit 1
fi
grep -q '^digits 42#$' "$work/demo.txt" || { echo "run.sh: expected the keys 42#" >&2; exit 1; }
length=$(soxi -D "$work/message.wav")
awk -v s="$length" 'BEGIN { exit !(s >= 2.9 && s <= 3.1) }' ||
  { echo "run.sh: the recording lasts $length s, not 3.0 +/- 0.1 s" >&2; exit 1; }
echo "voiceobj demo: answered the call of 5551234, collected 42#, recorded $length s"
