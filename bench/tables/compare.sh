#!/bin/sh
# The same work in SQLite: an index over 1,000,000 records and 100,000 random
# seeks. Compare with the output of tables_index_bench.
set -e
db=$(mktemp /dev/shm/qel-bench-XXXXXX.db)
trap 'rm -f "$db"' EXIT
sqlite3 "$db" <<'SQL'
CREATE TABLE t(k TEXT, rec INTEGER);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
INSERT INTO t SELECT printf('%010d', abs(random()) % 4294967296), i FROM n;
CREATE TABLE probe AS SELECT k FROM t ORDER BY random() LIMIT 100000;
.timer on
CREATE INDEX tk ON t(k);
SELECT count(*) FROM probe JOIN t ON t.k = probe.k;
SQL
