#!/usr/bin/env bash
# Start-up time and memory of brivane-desktop against a bare WebKitGTK window,
# both showing the launcher page, inside the whole-program sandbox (root).
#   bench/startup/run.sh            (BRIVANE_BENCH_RUNS=N, default 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
for f in build/release/shell/app/brivane-desktop build/release/bench/startup/bench_bare_window; do
  [[ -x $f ]] || { echo "run.sh: $f is missing; build the release first (scripts/build.sh)" >&2; exit 1; }
done
exec tests/e2e/sandbox.sh "$PWD/build/startup-bench" node bench/startup/startup.mjs
