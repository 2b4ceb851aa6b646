#!/usr/bin/env bash
# Builds everything and runs every test: unit and component tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, a short run of every fuzz
# target, browser tests in Chromium, whole-program tests of the release build
# under Xvfb, and the Windows build with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

echo "== unit and component tests (ASan + UBSan)"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DBRIVANE_WERROR=ON -DBRIVANE_SANITIZE=ON \
  -DBRIVANE_BUILD_GTK=OFF -DBRIVANE_BUILD_TESTS=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

echo "== fuzzing, briefly (scripts/fuzz.sh SECONDS runs it longer)"
scripts/fuzz.sh 30

echo "== release build"
scripts/build.sh

echo "== desktop files and Debian package"
packaging/check.sh build/release

echo "== browser tests"
BRIVANE_BUILD_DIR="$PWD/build/release" node --test --test-concurrency=1 tests/web/

echo "== whole-program tests"
tests/e2e/run.sh

echo "== Windows build, its unit tests and the program under Wine"
scripts/windows-build.sh --test
