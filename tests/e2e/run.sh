#!/usr/bin/env bash
# Whole-program tests: the release binary in a private network and mount
# namespace under Xvfb, against the fake service on 127.0.0.1:443.
#   tests/e2e/run.sh [TEST FILES...]
set -euo pipefail
cd "$(dirname "$0")/../.."
shopt -s nullglob
tests=("$@")
((${#tests[@]})) || tests=(tests/e2e/*.test.mjs)
if ((${#tests[@]} == 0)); then
  echo "no whole-program tests yet"
  exit 0
fi
binary=build/release/shell/app/brivane-desktop
if [[ ! -x $binary ]]; then
  echo "run.sh: $binary is missing; build it first (scripts/build.sh)" >&2
  exit 1
fi
exec tests/e2e/sandbox.sh "$PWD/tests/e2e/.work" \
  node --test --test-concurrency=1 "${tests[@]}"
