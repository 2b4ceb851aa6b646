#!/usr/bin/env bash
# Whole-program tests: the release binary in a private network and mount
# namespace under Xvfb, against the fake service on 127.0.0.1:443.
set -euo pipefail
cd "$(dirname "$0")/../.."
shopt -s nullglob
tests=(tests/e2e/*.test.mjs)
if ((${#tests[@]} == 0)); then
  echo "no whole-program tests yet"
  exit 0
fi
exec node --test --test-concurrency=1 "${tests[@]}"
