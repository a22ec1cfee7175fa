#!/usr/bin/env bash
# Builds everything optimised, installs it into install/ and runs the main
# job from there: the IVR demo on the simulated board of 24 analog lines,
# 200 calls (examples/ivr/run.sh).
#   ./demo.sh [--phone] [output folder]
# --phone runs the five-call transcript on the simulated telephone instead
# (examples/ivr/run_phone.sh). The output folder defaults to examples/ivr/out.
set -euo pipefail
cd "$(dirname "$0")"
runner=examples/ivr/run.sh
if [ "${1:-}" = --phone ]; then
  runner=examples/ivr/run_phone.sh
  shift
fi
. scripts/deps.sh
qel_install_deps
# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF -DQEL_BENCH=ON
cmake --build build-release
# The demo runs from the installed system (bin/, lib/qel/, share/qel/ under
# install/), as a site would run it.
cmake --install build-release --prefix "$PWD/install" > /dev/null
"$runner" install "$@"
