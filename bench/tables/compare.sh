#!/bin/sh
# Runs the index benchmarks' NTX and SQLite pairs in rounds, the pairs'
# runs shuffled together, and prints each pair's median times and the ratio
# NTX / SQLite (against the faster of SQLite's two ways for seeks), with the
# load before and after.
#   bench/tables/compare.sh <build dir> [rounds]
set -eu
build=${1:-build-release}
rounds=${2:-5}
bench="$build/bench/tables_index_bench"
[ -x "$bench" ] || { echo "build tables_index_bench first (-DQEL_BENCH=ON)"; exit 1; }
out=$(mktemp /tmp/qel-index-bench-XXXXXX.json)
trap 'rm -f "$out"' EXIT
uptime
"$bench" --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out" --benchmark_out_format=json >/dev/null
uptime
python3 - "$out" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
wall, cpu, failed = {}, {}, set()
for r in runs:
    if r.get("run_type") != "iteration":
        continue
    name = r["run_name"].split("/iterations")[0]
    if r.get("error_occurred"):
        failed.add(name + ": " + r.get("error_message", ""))
        continue
    wall.setdefault(name, []).append(r["real_time"])
    cpu.setdefault(name, []).append(r["cpu_ms"])
for f in sorted(failed):
    print("FAILED", f)
print("medians in ms, wall (processor); ratio ntx / sqlite, against SQLite's faster way")
for work in ["build", "insert_sorted", "insert_record_order", "seek_grown", "seek_built"]:
    sides = {n.split("/")[1]: n for n in wall if n.split("/")[0] == work}
    if "ntx" not in sides or len(sides) < 2:
        continue
    w = {k: statistics.median(wall[n]) for k, n in sides.items()}
    c = {k: statistics.median(cpu[n]) for k, n in sides.items()}
    sqlite = [k for k in sides if k != "ntx"]
    text = "  ".join("%s %.1f (%.1f)" % (k, w[k], c[k]) for k in ["ntx"] + sorted(sqlite))
    print("%-20s %s  ratio %.2f (%.2f)" % (work, text, w["ntx"] / min(w[k] for k in sqlite),
                                             c["ntx"] / min(c[k] for k in sqlite)))
sys.exit(1 if failed else 0)
PY
