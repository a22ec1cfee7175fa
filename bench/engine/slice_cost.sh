#!/bin/sh
# What a one-character slice costs on a long text beside a short one:
# slice10.ks and slice2000.ks take substr(s, 5, 1) a million times from texts
# of 10 and 2,000 characters. Prints both programs' lines of compare.sh and
# the ratio of the engine's time on the long text to its time on the short
# one (a slice costs what it reads: the ratio stays near 1).
# Usage: [RUNS=n] bench/engine/slice_cost.sh <build dir, ideally a Release build>
set -eu
here=$(cd "$(dirname "$0")" && pwd)
lines=$("$here/compare.sh" "${1:?build directory}" slice10 slice2000)
echo "$lines"
echo "$lines" | python3 -c '
import re, sys
times = dict(re.findall(r"^(slice\d+) \(result [^)]*\): qel ([0-9.]+)s", sys.stdin.read(), re.M))
print("substr(s, 5, 1), 2,000 characters / 10 characters: %.2f" % (float(times["slice2000"]) / float(times["slice10"])))'
