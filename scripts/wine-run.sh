#!/usr/bin/env bash
# Runs a Windows program under Wine in the given Wine prefix, quietly:
#   wine-run.sh PREFIX PROGRAM [ARGS...]
# Wine's own messages are off and it offers to install neither its .NET nor
# its HTML engine (nothing here needs them).
set -euo pipefail
export WINEPREFIX="$1"; shift
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
exec "$wine" "$@"
