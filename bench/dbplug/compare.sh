#!/usr/bin/env bash
# Parameterised inserts and indexed selects per second from a QEL program
# through the database plug-in, against the same statements run directly by
# sqlite3 and psql, on SQLite and on a PostgreSQL server of our own.
#   bench/dbplug/compare.sh [build-dir] [rows]
# The build directory holds bin/compiler, bin/engine and lib/qel/libdbplug.so
# (a Release build gives the figures worth comparing).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rows=${2:-2000}
work=$(mktemp -d /tmp/qel-dbbench-XXXXXX)
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort | tail -1)
pg_user=""
cleanup() {
  if [ -n "$pg_bin" ] && [ -f "$work/pg/data/postmaster.pid" ]; then
    ${pg_user:+runuser -u "$pg_user" --} "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/win" "$work/run"
chmod 700 "$work/run"
printf '[Compatibility]\nUseShortKxNames=1\n' > "$work/win/QEL.INI"
export QEL_WINDIR="$work/win" QEL_RUNDIR="$work/run" QEL_LIBPATH="$build/lib/qel"

now() { date +%s.%N; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }'; }

# The QEL program logs the seconds each phase took (from its own clock).
qel_run() {   # connection string; prints "inserts selects" seconds
  cat > "$work/bench.ks" <<EOF
dec
  var r : 200;
  var i : 10;
  var t0 : 20;
  rll "dbplug.dll";
enddec
program
  r = ABOpPub("b", "$1", "0");
  r = ABExec("DROP TABLE IF EXISTS bench");
  r = ABExec("CREATE TABLE bench (id INTEGER PRIMARY KEY, name VARCHAR(40))");
  r = ACCreatePrv("ins");
  r = ABSetCmd("INSERT INTO bench (id, name) VALUES (?, ?)", "1");
  r = ABAddParm("id", "3", "1", "0", "0");
  r = ABAddParm("name", "202", "1", "40", "x");
  pymlog("phase insert");
  i = 0;
  while (i < $rows)
    r = ABSetParm("0", "8", i);
    r = ABSetParm("1", "8", "name " & i);
    r = ABExecCmd();
    i++;
  endwhile
  r = ACCreatePrv("sel");
  r = ABSetCmd("SELECT name FROM bench WHERE id = ?", "1");
  r = ABAddParm("id", "3", "1", "0", "0");
  pymlog("phase select");
  i = 0;
  while (i < $rows)
    r = ABSetParm("0", "8", i);
    r = ASPrvCmd("s", "3", "1");
    r = ASGet("name");
    r = ASCls();
    i++;
  endwhile
  pymlog("phase end");
endprogram
EOF
  printf '[AutoStart]\nKXProgram1=bench.kx\n[GUI]\nStopIfNoTasks=1\n[RLLs]\nRLL1=dbplug.dll\n' > "$work/app.pym"
  (cd "$work" && "$build/bin/compiler" bench.ks app.pym >/dev/null && rm -f QEL.log && "$build/bin/engine" app.pym >/dev/null 2>&1)
  python3 - "$work/QEL.log" <<'PY'
import re, sys
raw = open(sys.argv[1], 'rb').read()
text = raw.decode('utf-16-le') if raw[:2] == b'\xff\xfe' else raw.decode('latin-1')
t = {}
for line in text.splitlines():
    m = re.match(r'^\d{6} (\d\d)(\d\d)(\d\d)\.(\d\d) .*phase (\w+)', line)
    if m:
        h, mi, s, cs, name = m.groups()
        t[name] = int(h) * 3600 + int(mi) * 60 + int(s) + int(cs) / 100
print(t['select'] - t['insert'], t['end'] - t['select'])
PY
}

statements() {   # placeholder style: sqlite or pg; writes the two files
  : > "$work/ins.sql"
  : > "$work/sel.sql"
  for ((i = 0; i < rows; i++)); do
    if [ "$1" = pg ]; then
      echo "EXECUTE ins($i, 'name $i');" >> "$work/ins.sql"
      echo "EXECUTE sel($i);" >> "$work/sel.sql"
    else
      echo "INSERT INTO bench (id, name) VALUES ($i, 'name $i');" >> "$work/ins.sql"
      echo "SELECT name FROM bench WHERE id = $i;" >> "$work/sel.sql"
    fi
  done
}

report() {   # label inserts-qel selects-qel inserts-direct selects-direct
  printf '%-11s inserts/s: QEL %8s  direct %8s  QEL takes %sx the time\n' "$1" "$(rate "$rows" "$2")" "$(rate "$rows" "$4")" \
    "$(awk -v a="$2" -v b="$4" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
  printf '%-11s selects/s: QEL %8s  direct %8s  QEL takes %sx the time\n' "$1" "$(rate "$rows" "$3")" "$(rate "$rows" "$5")" \
    "$(awk -v a="$3" -v b="$5" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
}

# SQLite ----------------------------------------------------------------
db="$work/bench.db"
read -r qi qs < <(qel_run "Data Source=$db")
statements sqlite
rm -f "$db"
sqlite3 "$db" "CREATE TABLE bench (id INTEGER PRIMARY KEY, name VARCHAR(40));"
t0=$(now); sqlite3 "$db" < "$work/ins.sql" > /dev/null; t1=$(now)
sqlite3 "$db" < "$work/sel.sql" > /dev/null; t2=$(now)
report sqlite "$qi" "$qs" "$(awk -v a="$t0" -v b="$t1" 'BEGIN{print b-a}')" "$(awk -v a="$t1" -v b="$t2" 'BEGIN{print b-a}')"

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
read -r qi qs < <(qel_run "Provider=PostgreSQL;Host=$work/pg/sock;Port=$port;Database=postgres;User ID=postgres")
statements pg
psql=(psql -q -h "$work/pg/sock" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1)
"${psql[@]}" -c "DROP TABLE IF EXISTS bench; CREATE TABLE bench (id INTEGER PRIMARY KEY, name VARCHAR(40));"
prep_ins="PREPARE ins(int, varchar) AS INSERT INTO bench (id, name) VALUES (\$1, \$2);"
prep_sel="PREPARE sel(int) AS SELECT name FROM bench WHERE id = \$1;"
t0=$(now); { echo "$prep_ins"; cat "$work/ins.sql"; } | "${psql[@]}" > /dev/null; t1=$(now)
{ echo "$prep_sel"; cat "$work/sel.sql"; } | "${psql[@]}" > /dev/null; t2=$(now)
report postgresql "$qi" "$qs" "$(awk -v a="$t0" -v b="$t1" 'BEGIN{print b-a}')" "$(awk -v a="$t1" -v b="$t2" 'BEGIN{print b-a}')"
