#!/bin/sh
# Memory of sleeping tasks: the engine's peak resident size running a program
# that starts TASKS tasks (default 1,000) which all sleep a while, beside an
# empty program's run; default settings otherwise. With lua5.4 installed, the
# same number of suspended coroutines is measured beside it. Needs GNU time
# (/usr/bin/time, Debian package "time").
# Usage: bench/engine/tasks_memory.sh <build dir, ideally a Release build>
set -eu
build=${1:?build directory}
. "$(dirname "$0")/work_folder.sh"
tasks=${TASKS:-1000}
[ -x /usr/bin/time ] || { echo "tasks_memory.sh: /usr/bin/time (package time) is not installed" >&2; exit 1; }
engine_work_folder "$build" taskmem
printf '[Settings]\nTimeToSleepBeforeExit=0\n' > QEL.INI
printf 'program\nendprogram\n' > empty.ks
printf 'program\n  sleep(20);\nendprogram\n' > sleeper.ks
printf 'dec\n  var i : 10;\nenddec\nprogram\n  for (i = 0; i < %d; i++)\n    spawn("sleeper");\n  endfor\nendprogram\n' \
  "$tasks" > starter.ks
printf '[GUI]\nStopIfNoTasks=1\n[Task]\nMaxCount=%d\n' $((tasks + 1)) > base.pym
for p in empty sleeper starter; do
  cp base.pym "$p.pym"
  printf '[AutoStart]\nKXProgram1=%s.kx\n' "$p" >> "$p.pym"
  "$build/bin/compiler" "$p.ks" "$p.pym" > /dev/null 2>&1
done

peak_kb() {  # command... -> its peak resident size in KB
  /usr/bin/time -f %M -o "$work/rss" "$@" > /dev/null 2>&1
  cat "$work/rss"
}

empty=$(peak_kb "$build/bin/engine" empty.pym)
full=$(peak_kb "$build/bin/engine" starter.pym)
if ! grep -q "Stopping: No active tasks" QEL.log 2>/dev/null && ! iconv -f UTF-16 -t UTF-8 QEL.log | grep -q "Stopping: No active tasks"; then
  echo "the engine did not run the tasks to their end" >&2
  exit 1
fi
echo "engine, empty program: ${empty} KB peak"
echo "engine, $tasks sleeping tasks: ${full} KB peak ($(( (full - empty) * 1024 / tasks )) bytes per task)"
if command -v lua5.4 > /dev/null; then
  printf 'local t = {}\nfor i = 1, %d do\n  local c = coroutine.create(function() coroutine.yield() end)\n  coroutine.resume(c)\n  t[i] = c\nend\n' \
    "$tasks" > co.lua
  : > empty.lua
  echo "lua5.4, $tasks suspended coroutines: $(peak_kb lua5.4 co.lua) KB peak (empty script $(peak_kb lua5.4 empty.lua) KB)"
fi
