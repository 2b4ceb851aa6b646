#!/usr/bin/env bash
# Start-up time and memory of brivane-desktop beside a bare WebKitGTK window
# and Chromium's app window, all three opening the fake service's chat page,
# inside the whole-program sandbox (root).
#   bench/startup/run.sh     (BRIVANE_BENCH_RUNS=N rounds, default 6;
#                             BRIVANE_BENCH_DETAIL=1 adds each process's PSS
#                             and each start's timeline;
#                             BRIVANE_BENCH_KINDS=program,bare,chromium picks)
set -euo pipefail
cd "$(dirname "$0")/../.."
for f in build/release/shell/app/brivane-desktop build/release/bench/startup/bench_bare_window \
         build/release/bench/startup/bench_screen_watch; do
  [[ -x $f ]] || { echo "run.sh: $f is missing; build the release first (scripts/build.sh)" >&2; exit 1; }
done
command -v chromium >/dev/null || { echo "run.sh: chromium is missing (scripts/deps.sh installs it)" >&2; exit 1; }
# The session bus's runner reaps the engines' helpers that outlive a closed
# window and says so on each; those lines say nothing about the figures.
exec tests/e2e/sandbox.sh "$PWD/build/startup-bench" node bench/startup/startup.mjs \
  2> >(grep --line-buffered -v '^dbus-run-session: ignoring unknown child process' >&2)
