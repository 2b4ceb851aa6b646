#!/usr/bin/env bash
# A long conversation and a streaming answer in brivane-desktop beside a bare
# WebKitGTK window and Chromium's app window, inside the whole-program
# sandbox (root). See heavy.mjs for what each figure is.
#   bench/heavy/run.sh [--rounds N] [--quick] [--kinds program,bare,chromium] [--detail]
set -euo pipefail
cd "$(dirname "$0")/../.."
for f in build/release/shell/app/brivane-desktop build/release/bench/startup/bench_bare_window; do
  [[ -x $f ]] || { echo "run.sh: $f is missing; build the release first (scripts/build.sh)" >&2; exit 1; }
done
command -v chromium >/dev/null || { echo "run.sh: chromium is missing (scripts/deps.sh installs it)" >&2; exit 1; }
[[ -d node_modules/markdown-it && -d node_modules/katex && -d node_modules/highlight.js ]] \
  || { echo "run.sh: the page's libraries are missing; run scripts/deps.sh (npm ci)" >&2; exit 1; }
# The session bus's runner reaps the engines' helpers that outlive a closed
# window and says so on each; those lines say nothing about the figures.
exec tests/e2e/sandbox.sh "$PWD/build/heavy-bench" node bench/heavy/heavy.mjs "$@" \
  2> >(grep --line-buffered -v '^dbus-run-session: ignoring unknown child process' >&2)
