#!/usr/bin/env bash
# Builds everything optimised and runs the main job: the IVR demo on the
# simulated telephone line (output folder: first argument, default examples/ivr/out).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qel_install_deps
# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF -DQEL_BENCH=ON
cmake --build build-release
examples/ivr/run.sh build-release "$@"
