# Sourced by run.sh and the benchmarks that run the IVR program:
#   ivr_prepare <build dir> <work folder> <name for messages> [pym lines]
# Checks the build's tools; makes the Windows, runtime and app folders in the
# work folder with the demo's audio (audio/), the device profile and ivr.kx
# compiled with ivr.pym (the lines given are added to it); exports the
# engine's environment.
ivr_prepare() {
  local build=$1 work=$2 me=$3 pym=${4:-}
  local here
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  for tool in compiler engine phonesim ivr-profile; do
    [ -x "$build/bin/$tool" ] || { echo "$me: $build/bin/$tool is missing; build first" >&2; exit 1; }
  done
  export QEL_WINDIR="$work/win" QEL_RUNDIR="$work/run"
  export QEL_LIBPATH="$build/lib/qel${QEL_LIBPATH:+:$QEL_LIBPATH}"
  mkdir -p "$QEL_WINDIR" "$work/app" "$work/audio"
  mkdir -m 0700 "$QEL_RUNDIR"
  python3 "$here/make_audio.py" "$work/audio"
  printf '[Profile]\nPath=Profile\n[WaveDevice]\nBackend=file\nOutputFile=%s\nInputFile=%s\n' \
    "$work/played.wav" "$work/audio/caller.wav" > "$QEL_WINDIR/Velim.INI"
  "$build/bin/ivr-profile" "$work/audio/digits.ipf" "$here/digits.lang"
  printf '[AutoStart]\nKXProgram1=ivr.kx\n[GUI]\nStopIfNoTasks=1\n%s' "$pym" > "$work/app/ivr.pym"
  cp "$here/ivr.ks" "$work/app/"
  (cd "$work/app" && "$build/bin/compiler" ivr.ks ivr.pym > "$work/compile.txt" 2>&1) ||
    { cat "$work/compile.txt" >&2; exit 1; }
}

# ivr_work_folder <name>: a fresh folder in 'work', removed on exit together
# with the simulated phone whose process id the caller keeps in 'phone_pid'.
ivr_work_folder() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/qel-$1.XXXXXX")"
  phone_pid=""
  trap ivr_cleanup EXIT
}

ivr_cleanup() {
  if [ -n "$phone_pid" ]; then kill "$phone_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
