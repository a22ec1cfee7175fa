#!/bin/sh
# Times every QEL program of this folder (*.ks), or the ones named, in the
# engine beside its twin in lua5.4 and tclsh 8.6 (each when installed and
# when the twin, <name>.lua or <name>.tcl, exists) and prints the ratios.
# Each program prints its result ("result ..."; the engine's goes to
# QEL.log): a run first checks that every interpreter gives Lua's result
# (the engine's if Lua is missing) and fails on a mismatch. The Tcl programs
# run inside a proc, where Tcl compiles them (at the top level it would not).
# Each time is processor time (user and system), the least of $RUNS runs
# (default 15: seven were too few on a virtual machine); the runs of the
# three interpreters and of their empty programs take turns, so a spell of
# load on the machine falls on all of them alike. Each interpreter's own
# start and stop (its empty program's run) is taken off its times, so the
# ratios compare the programs.
# Usage: [RUNS=n] [DIR=folder] bench/engine/compare.sh <build dir, ideally a Release build> [program ...]
# DIR names another folder of programs and twins (default: this script's).
set -eu
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "${DIR:-$(dirname "$0")}" && pwd)
work=$(mktemp -d /tmp/qel-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
export QEL_WINDIR="$work" QEL_RUNDIR="$work/run" QEL_LIBPATH="$build/lib/qel"
mkdir -p "$QEL_RUNDIR" && chmod 700 "$QEL_RUNDIR"
cp "$here"/*.ks "$work"/
printf 'program\nendprogram\n' > "$work/empty.ks"
: > "$work/empty.tcl"
: > "$work/empty.lua"
cd "$work"

shift
programs=${*:-$(cd "$here" && ls *.ks | sed 's/\.ks$//')}
for name in empty $programs; do
  # Room on the value stack for the recursion of the calls program.
  printf '[GUI]\nStopIfNoTasks=1\n[AutoStart]\nKXProgram1=%s.kx\n[KLC]\nStackDepth=1000\n' "$name" > "$name.pym"
  if ! "$build/bin/compiler" "$name.ks" "$name.pym" > compiler.out 2>&1; then
    cat compiler.out >&2
    exit 1
  fi
done

# program -> one line: the program's time in each interpreter and the ratios.
compare() {
  python3 - "$1" "$build/bin/engine" "$here" <<'EOF'
import os, re, shutil, subprocess, sys
prog, engine, here = sys.argv[1:]
runs = int(os.environ.get('RUNS', '15'))
cmds = {'qel': ([engine, prog + '.pym'], [engine, 'empty.pym'])}
for lang, ext in (('tclsh8.6', 'tcl'), ('lua5.4', 'lua')):
    if shutil.which(lang) and os.path.exists(os.path.join(here, prog + '.' + ext)):
        cmds[lang] = ([lang, os.path.join(here, prog + '.' + ext)], [lang, 'empty.' + ext])
devnull = os.open(os.devnull, os.O_WRONLY)
def result(name, argv):
    if name == 'qel':
        if os.path.exists('QEL.log'):
            os.unlink('QEL.log')
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        text = open('QEL.log', 'rb').read().decode('utf-16-le', 'replace')
    else:
        text = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
    found = re.findall(r'result (.*?)\s*$', text, re.M)
    return found[-1] if found else None
results = {name: result(name, pair[0]) for name, pair in cmds.items()}
want = results.get('lua5.4', results['qel'])
if want is None or any(r != want for r in results.values()):
    sys.exit('%s: results differ: %s' % (prog, results))
def cpu(argv):
    acts = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=acts)
    r = os.wait4(pid, 0)[2]
    return r.ru_utime + r.ru_stime
best = {}
for _ in range(runs):
    for name, pair in cmds.items():
        for k, argv in enumerate(pair):
            t = cpu(argv)
            best[name, k] = min(best.get((name, k), t), t)
times = {name: max(best[name, 0] - best[name, 1], 1e-6) for name in cmds}
line = '%s (result %s): qel %.3fs' % (prog, want, times['qel'])
for name in cmds:
    if name != 'qel':
        line += ', %s %.3fs (qel/%s %.2f)' % (name, times[name], name, times['qel'] / times[name])
print(line)
EOF
}

echo "engine start and stop: $(python3 -c 'import os, sys
devnull = os.open(os.devnull, os.O_WRONLY)
acts = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
pid = os.posix_spawn(sys.argv[1], sys.argv[1:], os.environ, file_actions=acts)
r = os.wait4(pid, 0)[2]
print("%.4f" % (r.ru_utime + r.ru_stime))' "$build/bin/engine" empty.pym)s"
for program in $programs; do
  compare "$program"
done
