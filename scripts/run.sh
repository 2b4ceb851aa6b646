#!/usr/bin/env bash
# Builds Brivane Desktop and starts it. Without a display it starts a virtual
# one (Xvfb) so the program still runs; see the README for screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exe=build/release/shell/app/brivane-desktop
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: running under Xvfb (screen :99)."
  exec xvfb-run -n 99 -s "-screen 0 1600x1000x24" dbus-run-session -- "$exe" "$@"
fi
exec "$exe" "$@"
