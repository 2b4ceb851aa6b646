#!/usr/bin/env bash
# Builds the program (release, warnings as errors) into build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBRIVANE_WERROR=ON \
  -DBRIVANE_BUILD_TESTS=OFF -DBRIVANE_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$jobs"
