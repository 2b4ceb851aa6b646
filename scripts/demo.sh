#!/usr/bin/env bash
# Shows the whole program at work without the real service: installs what it
# needs, builds the release program and runs it in the private namespace of
# the whole-program tests (tests/e2e/sandbox.sh) against the fake service on
# 127.0.0.1:443.
#   scripts/demo.sh             the window on $DISPLAY when it is a local X
#                               display; otherwise as with --headless
#   scripts/demo.sh --headless  under Xvfb: screenshots of the chat page, after
#                               Ctrl+N and of the open menu in build/demo/
# Needs root (namespaces and bind mounts), like the whole-program tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/demo
binary=$root/build/release/shell/app/brivane-desktop

wait_for() {  # wait_for SECONDS WHAT COMMAND...
  local limit=$(( $1 * 10 )) what=$2
  shift 2
  for (( i = 0; i < limit; i++ )); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "demo.sh: timed out waiting for $what" >&2
  return 1
}

if [[ ${1:-} == --inside ]]; then
  mode=$2
  work=$BRIVANE_E2E_DIR
  node tests/fake-service/server.mjs --port 443 --host 127.0.0.1 \
    --cert "$BRIVANE_E2E_CERT" --key "$BRIVANE_E2E_KEY" \
    --record "$work/reports.jsonl" --log-requests "$work/requests.jsonl" >"$work/service.log" 2>&1 &
  wait_for 10 "the fake service" grep -q listening "$work/service.log"

  if [[ $mode == window ]]; then
    # The sandbox's /tmp is a fresh tmpfs: bring the display's socket folder back.
    mkdir -p /tmp/.X11-unix
    mount --bind "$BRIVANE_DEMO_X11" /tmp/.X11-unix
    export DISPLAY=$BRIVANE_DEMO_DISPLAY
    [[ -n ${BRIVANE_DEMO_XAUTHORITY:-} ]] && export XAUTHORITY=$BRIVANE_DEMO_XAUTHORITY
    echo "The window opens on $DISPLAY; close it to end the demo."
    exec "$binary"
  fi

  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  wait_for 10 "Xvfb" grep -q '[0-9]' "$work/display"
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
  "$binary" 2>"$work/program.stderr" &
  program=$!
  wait_for 60 "the window" xdotool search --onlyvisible --name '^Brivane$'
  window=$(xdotool search --onlyvisible --name '^Brivane$' | head -n1)
  # The service's page reports when it has loaded.
  wait_for 60 "the chat page" grep -q '"kind":"loaded"' "$work/reports.jsonl"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The screen around the window, so that the open menu is in the picture too.
  shot() { import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"; }
  # Waits (up to 20 s) until the window shows the same picture twice in a row.
  settle() {
    shot "$work/settle-a.png"
    for (( n = 0; n < 20; n++ )); do
      sleep 1
      shot "$work/settle-b.png"
      [[ $(compare -metric AE "$work/settle-a.png" "$work/settle-b.png" null: 2>&1 || true) == 0 ]] && return 0
      mv "$work/settle-b.png" "$work/settle-a.png"
    done
  }
  shots=("$out/1-chat-page.png" "$out/2-after-ctrl-n.png" "$out/3-menu.png")
  sleep 4  # the page's own intro
  settle
  shot "${shots[0]}"
  xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+n
  sleep 1
  settle
  shot "${shots[1]}"
  # The menu bar's first title sits at the window's top left.
  xdotool mousemove --window "$window" 25 14 click 1
  sleep 1.5
  shot "${shots[2]}"
  kill "$program"
  printf '%s\n' "${shots[@]}"
  exit 0
fi

mode=headless
if [[ ${1:-} != --headless && ${DISPLAY:-} =~ ^:([0-9]+)(\.[0-9]+)?$ && -S /tmp/.X11-unix/X${BASH_REMATCH[1]} ]]; then
  mode=window
fi
scripts/deps.sh
scripts/build.sh
mkdir -p "$out"
if [[ $mode == headless ]]; then
  exec tests/e2e/sandbox.sh "$out/sandbox" "$root/scripts/demo.sh" --inside headless
fi

# Kept where the sandbox's fresh /tmp does not cover it: the X socket folder,
# bound in a mount namespace of the demo's own, and the display's cookie.
mkdir -p "$out/x11"
xauthority=
if [[ -r ${XAUTHORITY:-$HOME/.Xauthority} ]]; then
  cp "${XAUTHORITY:-$HOME/.Xauthority}" "$out/Xauthority"
  xauthority=$out/Xauthority
fi
exec unshare --mount --propagation private \
  env BRIVANE_DEMO_DISPLAY="$DISPLAY" BRIVANE_DEMO_X11="$out/x11" BRIVANE_DEMO_XAUTHORITY="$xauthority" \
  bash -c 'mount --bind /tmp/.X11-unix "$BRIVANE_DEMO_X11" && exec "$@"' demo \
  tests/e2e/sandbox.sh "$out/sandbox" "$root/scripts/demo.sh" --inside window
