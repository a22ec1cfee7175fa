#!/bin/bash
# Checks that two builds' compilers write byte-identical program files: for
# every program of the compiler corpus (with its settings file, setup script
# and environment, as the corpus runner uses them) and for the generated
# 107,705-line program of the benchmark.
# Usage: same_output.sh OLD_BUILD_DIR NEW_BUILD_DIR (one of them with
# -DQEL_BENCH=ON; a NEW build with the tests gives the corpus all it needs)
set -euo pipefail
old=$(cd "${1:?usage: same_output.sh OLD_BUILD NEW_BUILD}" && pwd)
new=$(cd "${2:?usage: same_output.sh OLD_BUILD NEW_BUILD}" && pwd)
corpus=$(cd "$(dirname "$0")/../../compiler/tests/corpus" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the corpus runner's environment gives, where the new build has it.
[ -f "$new/share/qel/typeinfo/counter.tinfo" ] && export QEL_SAMPLE_TINFO="$new/share/qel/typeinfo/counter.tinfo"
[ -d "$new/compiler/tests/rll" ] && export QEL_LIBPATH="$new/compiler/tests/rll"

# Both compile in the same folder: the folder's name is part of a symbol table.
compile() {  # build name compiler-build -> name.kx of that build as $work/<build>.kx, when written
  local dir="$work/c" name=$2
  rm -rf "$dir" "$work/$1.kx" && cp -r "$corpus" "$dir"
  # A setup that needs test-only parts of the build leaves its program to fail alike in both.
  [ -f "$dir/$name.py" ] && { (cd "$dir" && python3 "$name.py") > /dev/null 2>&1 || true; }
  local args=("$name.ks")
  [ -f "$dir/$name.pym" ] && args+=("$name.pym")
  local envs=()
  [ -f "$dir/$name.env" ] && mapfile -t envs < "$dir/$name.env"
  (cd "$dir" && env "${envs[@]}" "$3/bin/compiler" "${args[@]}" > /dev/null 2>&1) || true
  if [ -f "$dir/$name.kx" ]; then mv "$dir/$name.kx" "$work/$1.kx"; fi
}

checked=0 differ=0
for ks in "$corpus"/*.ks; do
  name=$(basename "$ks" .ks)
  compile old "$name" "$old"
  compile new "$name" "$new"
  a="$work/old.kx" b="$work/new.kx"
  if [ -f "$a" ] || [ -f "$b" ]; then
    checked=$((checked + 1))
    cmp -s "$a" "$b" || { echo "differs: $name.kx"; differ=$((differ + 1)); }
  fi
done
mkdir -p "$work/big"
gen="$new/bench/compiler_bench"
[ -x "$gen" ] || gen="$old/bench/compiler_bench"
"$gen" --emit-source "$work/big/prog.ks"
(cd "$work/big" && "$old/bin/compiler" prog.ks > /dev/null 2>&1 && mv prog.kx old.kx)
(cd "$work/big" && "$new/bin/compiler" prog.ks > /dev/null 2>&1 && mv prog.kx new.kx)
checked=$((checked + 1))
cmp -s "$work/big/old.kx" "$work/big/new.kx" || { echo "differs: the generated program"; differ=$((differ + 1)); }
echo "$checked program files compared ($(ls "$corpus"/*.ks | wc -l) corpus programs tried), $differ differ"
[ "$differ" -eq 0 ]
