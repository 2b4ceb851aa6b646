#!/usr/bin/env bash
# Runs a command in a throw-away world for the whole-program tests:
#   tests/e2e/sandbox.sh WORKDIR COMMAND [ARGS...]
# Private network, mount and process namespaces (as root): loopback only, the
# service and test hosts resolve to 127.0.0.1, a fresh CA is the only trusted
# one, /tmp is private (so Xvfb displays cannot clash with the machine's), the
# system's https/mailto/tel handler is a recording script, and a private
# session bus. When the command ends, every process started inside ends with
# it (the process namespace dies with its first process).
set -euo pipefail

if [[ ${1:-} != --inside ]]; then
  if (( $# < 2 )); then
    echo "usage: $0 WORKDIR COMMAND [ARGS...]" >&2
    exit 2
  fi
  if (( EUID != 0 )); then
    echo "sandbox.sh: the whole-program tests need root (namespaces, bind mounts)" >&2
    exit 2
  fi
  workdir=$(realpath -m "$1")
  shift
  rm -rf "$workdir"
  mkdir -p "$workdir"
  exec unshare --net --mount --pid --fork --kill-child --mount-proc --propagation private \
    "$0" --inside "$workdir" "$@"
fi
shift
workdir=$1
shift

# Network: loopback only. The second address makes the resolver's
# address-config rule see a usable address; the default route that goes
# nowhere makes the engine report being online while no packet can leave.
ip link set lo up
ip addr add 127.0.0.2/8 dev lo
ip route add default dev lo
ip route add unreachable 0.0.0.0/1
ip route add unreachable 128.0.0.0/1

hosts=(chat.brivane.ai status.brivane.ai www.chat.brivane.ai other.test)
{
  echo "127.0.0.1 localhost"
  echo "::1 localhost"
  for h in "${hosts[@]}"; do echo "127.0.0.1 $h"; done
} > "$workdir/hosts"
mount --bind "$workdir/hosts" /etc/hosts

# A CA that exists only for this run, and the service's certificate.
pki="$workdir/pki"
mkdir -p "$pki"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Brivane test CA" \
  -keyout "$pki/ca.key" -out "$pki/ca.pem" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=chat.brivane.ai" \
  -keyout "$pki/server.key" -out "$pki/server.csr" 2>/dev/null
printf '%s\n' "subjectAltName=DNS:chat.brivane.ai,DNS:*.brivane.ai,DNS:status.brivane.ai,DNS:*.chat.brivane.ai,DNS:other.test" \
  "extendedKeyUsage=serverAuth" > "$pki/server.ext"
openssl x509 -req -in "$pki/server.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial \
  -days 2 -extfile "$pki/server.ext" -out "$pki/server.pem" 2>/dev/null
mount --bind "$pki/ca.pem" /etc/ssl/certs/ca-certificates.crt

# Private /tmp: X displays, their lock files and sockets stay in here. A
# checkout that lives below /tmp (and the work folder, wherever it is) is
# mounted back at its own path inside the new /tmp, so the tests run from any
# checkout path.
keep=()
for dir in "$PWD" "$workdir"; do
  if [[ $dir == /tmp/* ]] && ! [[ ${#keep[@]} -gt 0 && $dir == "${keep[0]}"/* ]]; then keep+=("$dir"); fi
done
fds=()
for dir in "${keep[@]+"${keep[@]}"}"; do
  exec {fd}<"$dir"
  fds+=("$fd")
done
mount -t tmpfs tmpfs /tmp
for i in "${!fds[@]}"; do
  mkdir -p "${keep[$i]}"
  mount --no-canonicalize --bind "/proc/self/fd/${fds[$i]}" "${keep[$i]}"
  fd=${fds[$i]}
  exec {fd}<&-
done

# The system's default handlers for web, mail and phone addresses: one
# recording script that appends each address it is given to a log.
mkdir -p "$workdir/bin" "$workdir/xdg/applications" "$workdir/config" "$workdir/data" "$workdir/cache"
opened="$workdir/opened.log"
: > "$opened"
cat > "$workdir/bin/record-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >> "$opened"
SCRIPT
chmod +x "$workdir/bin/record-open"
cat > "$workdir/xdg/applications/brivane-test-opener.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Test opener
Exec=$workdir/bin/record-open %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;
NoDisplay=true
DESKTOP
# The desktop's software installer for Debian packages: the same recording
# script, given the package's local path.
cat > "$workdir/xdg/applications/brivane-test-installer.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Test software installer
Exec=$workdir/bin/record-open %f
MimeType=application/vnd.debian.binary-package;
NoDisplay=true
DESKTOP
cat > "$workdir/config/mimeapps.list" <<MIME
[Default Applications]
x-scheme-handler/http=brivane-test-opener.desktop
x-scheme-handler/https=brivane-test-opener.desktop
x-scheme-handler/mailto=brivane-test-opener.desktop
x-scheme-handler/tel=brivane-test-opener.desktop
application/vnd.debian.binary-package=brivane-test-installer.desktop
MIME
export XDG_CONFIG_HOME="$workdir/config"
export XDG_DATA_HOME="$workdir/data"
export XDG_CACHE_HOME="$workdir/cache"
export XDG_DATA_DIRS="$workdir/xdg:/usr/local/share:/usr/share"
export XDG_RUNTIME_DIR="$workdir/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

export BRIVANE_E2E_DIR="$workdir"
export BRIVANE_E2E_CERT="$pki/server.pem"
export BRIVANE_E2E_KEY="$pki/server.key"
export BRIVANE_E2E_CA="$pki/ca.pem"
export BRIVANE_E2E_OPENED="$opened"

# Prove the handler set-up before anything relies on it.
dbus-run-session -- gio open "https://status.brivane.ai/sandbox-check" 2>/dev/null || true
for _ in $(seq 50); do
  grep -qx "https://status.brivane.ai/sandbox-check" "$opened" && break
  sleep 0.1
done
if ! grep -qx "https://status.brivane.ai/sandbox-check" "$opened"; then
  echo "sandbox.sh: the recording URL handler did not take https addresses" >&2
  exit 1
fi
: > "$opened"

exec dbus-run-session -- "$@"
