#!/usr/bin/env bash
# Whole-program benchmark of one page-to-shell round trip (needs root for the
# sandbox and the release build): bench/ipc/run.sh [CALLS]
set -euo pipefail
cd "$(dirname "$0")/../.."
exec tests/e2e/sandbox.sh "$PWD/build/bench-ipc" node bench/ipc/roundtrip.mjs "${1:-1000}"
