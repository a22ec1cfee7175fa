# Sourced by the engine benchmark scripts: engine_work_folder <build dir>
# <name> sets 'build' and 'work' (a fresh folder, removed on exit), exports
# the engine's environment for a headless run there and changes to it.
engine_work_folder() {
  build=$(cd "$1" && pwd)
  work=$(mktemp -d "/tmp/qel-$2-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  export QEL_WINDIR="$work" QEL_RUNDIR="$work/run" QEL_LIBPATH="$build/lib/qel" QEL_HEADLESS=1
  mkdir -p "$QEL_RUNDIR" && chmod 700 "$QEL_RUNDIR"
  cd "$work"
}
