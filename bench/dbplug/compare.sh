#!/usr/bin/env bash
# Parameterised inserts and keyed selects from a QEL program through the
# database plug-in, against the same statements through the database's own
# client library (dbplug_direct: each statement prepared once, its values
# bound per row), on SQLite and on a PostgreSQL server of our own.
#   bench/dbplug/compare.sh [build-dir] [rows] [passes] [rounds]
# rows: rows inserted, one statement each; passes: how often every row is
# then selected by its key; rounds: QEL and direct runs taken in turn, each
# round's ratio printed and their median.
# The build directory holds bin/compiler, bin/engine, lib/qel/libdbplug.so
# and bench/dbplug_direct (a Release build with -DQEL_BENCH=ON).
#
# Each side times its two phases inside its own process with the monotonic
# clock in microseconds (the QEL program through tmr_start(1) and tmr_secs()),
# so neither side's start-up is counted. Each side prints the rows it read,
# how many held the name written for their key and the characters read; the
# script fails when these differ between the sides or from what was written,
# when a statement failed, and when a phase took less than $min_us
# microseconds, too short to time on a shared machine.
set -euo pipefail
build=$(cd "${1:-build-release}" && pwd)
rows=${2:-3000}
passes=${3:-10}
rounds=${4:-3}
min_us=100000
direct="$build/bench/dbplug_direct"
for f in "$build/bin/compiler" "$build/bin/engine" "$build/lib/qel/libdbplug.so" "$direct"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "compare.sh: $f is missing (build dbplug compiler engine_host dbplug_direct)" >&2; exit 2; }
done
# Both sides' databases on a memory file system where there is one: the
# statements, not the disk's syncs, are what is compared.
base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/qel-dbbench-XXXXXX")
pg_bin=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin 2>/dev/null | sort -V | tail -1)
pg_user=""
cleanup() {
  if [ -n "$pg_bin" ] && [ -f "$work/pg/data/postmaster.pid" ]; then
    ${pg_user:+runuser -u "$pg_user" --} "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "compare.sh: $*" >&2; exit 1; }
mkdir -p "$work/win" "$work/run"
chmod 700 "$work/run"
printf '[Compatibility]\nUseShortKxNames=1\n' > "$work/win/QEL.INI"
export QEL_WINDIR="$work/win" QEL_RUNDIR="$work/run" QEL_LIBPATH="$build/lib/qel"

# What both sides must print: every row read once per pass, each holding
# "name <id>".
expect_read=$((rows * passes))
expect_chars=$(awk -v n="$rows" -v p="$passes" 'BEGIN { for (i = 0; i < n; i++) c += 5 + length(i ""); print c * p }')

# The QEL program for one connection string, compiled in its own folder.
qel_program() {   # folder connection-string
  mkdir -p "$1"
  sed -e "s|@CS@|$2|" -e "s|@ROWS@|$rows|g" -e "s|@PASSES@|$passes|" > "$1/bench.ks" <<'EOF'
dec
  var r : 200;
  var v : 200;
  var i : 12;
  var p : 12;
  var n : 12;
  var m : 12;
  var c : 12;
  var bad : 12;
  var ti : 12;
  var ts : 12;
  rll "dbplug.dll";
enddec
program
  r = ABOpPub("b", "@CS@", "0");
  r = ABExec("DROP TABLE IF EXISTS bench");
  r = ABExec("CREATE TABLE bench (id INTEGER PRIMARY KEY, name VARCHAR(40))");
  r = ACCreatePrv("ins");
  r = ABSetCmd("INSERT INTO bench (id, name) VALUES (?, ?)", "1");
  r = ABPrepared("1");
  r = ABAddParm("id", "3", "1", "0", "0");
  r = ABAddParm("name", "202", "1", "40", "x");
  bad = 0;
  tmr_start(1);
  i = 0;
  while (i < @ROWS@)
    r = ABSetParm("0", "8", i);
    r = ABSetParm("1", "8", "name " & i);
    r = ABExecCmd();
    if (strcmp(r, "0") ne 0) bad++; endif
    i++;
  endwhile
  ti = tmr_secs();
  r = ACCreatePrv("sel");
  r = ABSetCmd("SELECT name FROM bench WHERE id = ?", "1");
  r = ABPrepared("1");
  r = ABAddParm("id", "3", "1", "0", "0");
  n = 0;
  m = 0;
  c = 0;
  tmr_start(1);
  p = 0;
  while (p < @PASSES@)
    i = 0;
    while (i < @ROWS@)
      r = ABSetParm("0", "8", i);
      r = ASPrvCmd("s", "3", "1");
      if (strcmp(r, "0") ne 0) bad++; endif
      if (strcmp(ASAtBot(), "F") eq 0)
        v = ASGet("name");
        n++;
        c = c + length(v);
        if (strcmp(v, "name " & i) eq 0) m++; endif
      endif
      r = ASCls();
      i++;
    endwhile
    p++;
  endwhile
  ts = tmr_secs();
  pymlog("result insert_us ", ti, " select_us ", ts, " read ", n, " matched ", m, " chars ", c, " failed ", bad);
endprogram
EOF
  printf '[AutoStart]\nKXProgram1=bench.kx\n[GUI]\nStopIfNoTasks=1\n[RLLs]\nRLL1=dbplug.dll\n' > "$1/app.pym"
  (cd "$1" && "$build/bin/compiler" bench.ks app.pym >compiler.out 2>&1) || { cat "$1/compiler.out" >&2; fail "the QEL program did not compile"; }
}

# One run of the QEL program: its result line's fields.
qel_run() {   # folder
  (cd "$1" && rm -f QEL.log && "$build/bin/engine" app.pym >/dev/null 2>&1) || fail "the engine failed"
  python3 - "$1/QEL.log" <<'PY'
import re, sys
raw = open(sys.argv[1], 'rb').read()
text = raw.decode('utf-16-le') if raw[:2] == b'\xff\xfe' else raw.decode('latin-1')
m = re.search(r'result (insert_us \S+ select_us \S+ read \S+ matched \S+ chars \S+ failed \S+)', text)
print(m.group(1) if m else 'missing')
PY
}

# Fails unless a result line holds what was written and timeable phases.
check() {   # side result-line
  local side=$1 f
  read -r -a f <<< "$2"
  [ "${#f[@]}" -eq 12 ] || fail "$side printed no result"
  local ins=${f[1]} sel=${f[3]} read=${f[5]} matched=${f[7]} chars=${f[9]} failed=${f[11]}
  [ "$failed" = 0 ] || fail "$side: $failed statements failed"
  [ "$read" = "$expect_read" ] || fail "$side read $read rows, not $expect_read"
  [ "$matched" = "$read" ] || fail "$side: only $matched of $read rows held the name written for their key"
  [ "$chars" = "$expect_chars" ] || fail "$side read $chars characters, not $expect_chars"
  for us in "$ins" "$sel"; do
    [ "$us" -ge "$min_us" ] 2>/dev/null || fail "$side: a phase took $us µs, too short to time (give more rows or passes)"
  done
}

field() { local f; read -r -a f <<< "$1"; echo "${f[$2 - 1]}"; }   # result-line n
rate() { awk -v n="$1" -v us="$2" 'BEGIN { printf "%.0f", n * 1e6 / us }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { printf "%sx (%s-%s)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }

compare() {   # label folder direct-kind direct-database
  local label=$1 ins_ratios="" sel_ratios="" q d
  for ((k = 1; k <= rounds; k++)); do
    q=$(qel_run "$2")
    check "$label QEL" "$q"
    d=$("$direct" "$3" "$4" "$rows" "$passes" | tr '\n' ' ') || fail "$label direct client failed"
    check "$label direct" "$d"
    [ "$(field "$q" 6)$(field "$q" 10)" = "$(field "$d" 6)$(field "$d" 10)" ] || fail "$label: the two sides read different results"
    local qi qs di ds
    qi=$(field "$q" 2) qs=$(field "$q" 4) di=$(field "$d" 2) ds=$(field "$d" 4)
    printf '%-10s round %d: inserts/s QEL %7s direct %7s %5sx; selects/s QEL %7s direct %7s %5sx\n' "$label" "$k" \
      "$(rate "$rows" "$qi")" "$(rate "$rows" "$di")" "$(ratio "$qi" "$di")" \
      "$(rate "$expect_read" "$qs")" "$(rate "$expect_read" "$ds")" "$(ratio "$qs" "$ds")"
    ins_ratios+=" $(ratio "$qi" "$di")"
    sel_ratios+=" $(ratio "$qs" "$ds")"
  done
  printf '%-10s median of %d rounds (range): inserts %s, selects %s the direct time\n' "$label" "$rounds" \
    "$(echo "$ins_ratios" | median)" "$(echo "$sel_ratios" | median)"
}

echo "rows $rows, passes $passes, rounds $rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"

# SQLite ----------------------------------------------------------------
qel_program "$work/sqlite" "Data Source=$work/sqlite/bench.db"
compare sqlite "$work/sqlite" sqlite "$work/sqlite/direct.db"

# PostgreSQL ------------------------------------------------------------
if [ -z "$pg_bin" ]; then
  echo "postgresql: server programs not installed, skipped"
  exit 0
fi
mkdir -p "$work/pg/sock"
if [ "$(id -u)" -eq 0 ]; then
  pg_user=nobody
  chown -R nobody:nogroup "$work/pg"
  chmod 755 "$work"
fi
port=$((20000 + $$ % 20000))
${pg_user:+runuser -u "$pg_user" --} "$pg_bin/initdb" -D "$work/pg/data" -A trust -U postgres --no-sync -E UTF8 >/dev/null
${pg_user:+runuser -u "$pg_user" --} "$pg_bin/pg_ctl" -D "$work/pg/data" -o "-c listen_addresses= -k $work/pg/sock -p $port" \
  -l "$work/pg/server.log" -w start >/dev/null
qel_program "$work/postgresql" "Provider=PostgreSQL;Host=$work/pg/sock;Port=$port;Database=postgres;User ID=postgres"
compare postgresql "$work/postgresql" postgresql "host=$work/pg/sock port=$port dbname=postgres user=postgres"
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
