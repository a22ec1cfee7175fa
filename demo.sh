#!/usr/bin/env bash
# Builds everything optimised and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qel_install_deps
# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF -DQEL_BENCH=ON
cmake --build build-release
./build-release/bin/platform-selfcheck "$@"
