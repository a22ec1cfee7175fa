# Sourced by the demo's runners and the benchmarks that run the IVR program.
#   ivr_prepare <build dir> <work folder> <name for messages> [pym lines]
#     for the simulated telephone (phonesim): its trunk and media device, and
#     the line's audio going to and coming from wave files;
#   ivr_prepare_board <build dir> <work folder> <name for messages> <lines>
#                     <time scale> <control name> [pym lines]
#     for the simulated board of that many analog lines (24 a board), the
#     device profile filled by the board's scan.
# Both check the build's tools; make the Windows, runtime and app folders in
# the work folder with the demo's audio (audio/, prompts spoken by espeak-ng),
# the device profile and ivr.kx compiled with ivr.pym (the lines given are
# added to it); and export the engine's environment.
ivr_prepare() {
  local build=$1 work=$2 me=$3 pym=${4:-}
  ivr_folders "$build" "$work" "$me" phonesim
  printf '[Profile]\nPath=Profile\n[WaveDevice]\nBackend=file\nOutputFile=%s\nInputFile=%s\n' \
    "$work/played.wav" "$work/audio/caller.wav" > "$QEL_WINDIR/Velim.INI"
  "$build/bin/ivr-profile" "$work/audio/digits.ipf" "$IVR_HERE/digits.lang"
  ivr_compile "$build" "$work" "$pym"
}

# ivr_await_phone <pid>: the engine's trunk looks for the phone's window
# once, when it opens; waits until the phone started as <pid> has published
# it (a file named after its process) or has ended.
ivr_await_phone() {
  local published
  published=$(printf 'w%08x' "$1")
  for _ in $(seq 750); do
    ls "$QEL_RUNDIR/windows" 2>/dev/null | grep -q "^$published.\{8\}\$" && return 0
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.02
  done
}

ivr_prepare_board() {
  local build=$1 work=$2 me=$3 lines=$4 scale=$5 control=$6 pym=${7:-}
  ivr_folders "$build" "$work" "$me" simctl
  ivr_inventory "$lines" "$scale" "$control" > "$QEL_WINDIR/simboard.ini"
  printf '[Profile]\nPath=Profile\n' > "$QEL_WINDIR/Velim.INI"
  # The scan runs on a board of its own, without the engine's control socket.
  ivr_inventory "$lines" "$scale" off > "$work/scan.ini"
  # Calls follow each other closely in scaled time: a short pause after each
  # hang-up before the trunk takes calls again.
  QEL_SIMBOARD="$work/scan.ini" "$build/bin/ivr-profile" --board --on-hook-delay 100 "$work/audio/digits.ipf" "$IVR_HERE/digits.lang"
  ivr_compile "$build" "$work" "$pym"
}

IVR_HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# ivr_inventory <lines> <time scale> <control name or off>: simboard.ini's text.
ivr_inventory() {
  local left=$1 board=1
  printf '[Simulator]\nTimeScale=%s\nControl=%s\nCapture=off\n' "$2" "$3"
  while [ "$left" -gt 0 ]; do
    printf '[Board%d]\nKind=analog\nChannels=%d\n' "$board" $((left < 24 ? left : 24))
    board=$((board + 1)) left=$((left - 24))
  done
}

ivr_folders() {
  local build=$1 work=$2 me=$3 driver=$4
  for tool in compiler engine ivr-profile "$driver"; do
    [ -x "$build/bin/$tool" ] || { echo "$me: $build/bin/$tool is missing; build first" >&2; exit 1; }
  done
  command -v espeak-ng > /dev/null || { echo "$me: espeak-ng is not installed (scripts/deps.sh lists it)" >&2; exit 1; }
  export QEL_WINDIR="$work/win" QEL_RUNDIR="$work/run"
  export QEL_LIBPATH="$build/lib/qel${QEL_LIBPATH:+:$QEL_LIBPATH}"
  mkdir -p "$QEL_WINDIR" "$work/app" "$work/audio"
  mkdir -m 0700 "$QEL_RUNDIR"
  python3 "$IVR_HERE/make_audio.py" --speech "$work/audio"
}

ivr_compile() {
  local build=$1 work=$2 pym=$3
  printf '[AutoStart]\nKXProgram1=ivr.kx\n[GUI]\nStopIfNoTasks=1\n%s' "$pym" > "$work/app/ivr.pym"
  cp "$IVR_HERE/ivr.ks" "$work/app/"
  (cd "$work/app" && "$build/bin/compiler" ivr.ks ivr.pym > "$work/compile.txt" 2>&1) ||
    { cat "$work/compile.txt" >&2; exit 1; }
}

# ivr_folders_of_run <usage> <build dir> [output folder]: the build folder
# in 'build' and the output folder in 'out' (default examples/ivr/out), made
# and emptied of an earlier run's audio and log.
ivr_folders_of_run() {
  build="$(cd "${2:?$1}" && pwd)"
  out="${3:-$IVR_HERE/out}"
  mkdir -p "$out"
  out="$(cd "$out" && pwd)"
  rm -f "$out"/*.wav "$out"/QEL.log
}

# ivr_work_folder <name>: a fresh folder in 'work', removed on exit together
# with the simulated phone or engine whose process ids the caller keeps in
# 'phone_pid' and 'engine_pid'.
ivr_work_folder() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/qel-$1.XXXXXX")"
  phone_pid=""
  engine_pid=""
  trap ivr_cleanup EXIT
}

ivr_cleanup() {
  if [ -n "$phone_pid" ]; then kill "$phone_pid" 2>/dev/null || true; fi
  if [ -n "$engine_pid" ]; then kill "$engine_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
