#!/bin/sh
# Times sox and media_bench --convert on the same ten-minute raw files, and
# checks that both give the same output.
#   bench/media/compare_sox.sh <build dir>
set -eu
build=${1:-build}
bench="$build/bench/media_bench"
[ -x "$bench" ] || { echo "build media_bench first (-DQEL_BENCH=ON)"; exit 1; }
command -v sox >/dev/null || { echo "sox not installed"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
lin="-t raw -e signed -b 16 -r 8000 -c 1"
sox -D -n $lin "$dir/lin.raw" synth 600 sine 697 sine 1209 remix - gain -6
sox -D $lin "$dir/lin.raw" -t raw -e mu-law -b 8 "$dir/mu.raw"
sox -D $lin "$dir/lin.raw" -t vox -r 8000 "$dir/adpcm.vox"

now() { date +%s.%N; }
# Best of three wall-clock runs of a command, process start included.
best() {
  b=""
  for _ in 1 2 3; do
    t0=$(now); "$@" >/dev/null; t1=$(now)
    t=$(echo "$t1 - $t0" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
# Both outputs the same bytes ("same"), or sizes within 1 % ("size": the
# resamplers' filters differ).
check() {
  if [ "$1" = same ]; then
    cmp -s "$dir/sox.out" "$dir/ours.out" || { echo "$kind: output differs from sox's"; exit 1; }
  else
    a=$(stat -c %s "$dir/sox.out"); b=$(stat -c %s "$dir/ours.out")
    [ "$(echo "($a - $b)^2 * 10000 <= $a^2" | bc)" = 1 ] || { echo "$kind: $b bytes, sox $a"; exit 1; }
  fi
}
# kind, the check, then the sox arguments around input and output
run() {
  kind=$1; how=$2; shift 2
  s=$(best sox -D "$@")
  o=$(best "$bench" --convert "$kind" "$in" "$dir/ours.out")
  check "$how"
  printf '%-12s sox %.3f s   ours %.3f s\n' "$kind" "$s" "$o"
}
in="$dir/lin.raw";   run mulaw-enc same $lin "$in" -t raw -e mu-law -b 8 "$dir/sox.out"
in="$dir/mu.raw";    run mulaw-dec same -t raw -e mu-law -b 8 -r 8000 -c 1 "$in" -t raw -e signed -b 16 "$dir/sox.out"
in="$dir/lin.raw";   run adpcm-enc same $lin "$in" -t vox -r 8000 "$dir/sox.out"
in="$dir/adpcm.vox"; run adpcm-dec same -t vox -r 8000 "$in" -t raw -e signed -b 16 "$dir/sox.out"
in="$dir/lin.raw";   run rate-8k-11k size $lin "$in" -t raw -e signed -b 16 -r 11025 "$dir/sox.out"
