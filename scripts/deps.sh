#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12,
# from Debian's packages and the npm registry. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git ca-certificates
  libgtk-4-dev libwebkitgtk-6.0-dev
  libcurl4-openssl-dev libsodium-dev libarchive-dev libbrotli-dev brotli nlohmann-json3-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  minisign openssl zip unzip
  xvfb xauth xdotool x11-utils imagemagick dbus dbus-x11 libglib2.0-bin xdg-utils desktop-file-utils
  iproute2 util-linux strace procps
  librsvg2-bin appstream lintian libglib2.0-dev-bin
  pulseaudio gstreamer1.0-pulseaudio python3-dbus python3-gi gir1.2-atspi-2.0
  libenchant-2-dev hunspell-en-us poppler-utils locales
  nodejs npm chromium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# nodejs/npm may come from elsewhere than Debian's packages; accept them if present.
if command -v node >/dev/null && command -v npm >/dev/null; then
  tmp=(); for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || tmp+=("$p"); done
  missing=("${tmp[@]+"${tmp[@]}"}")
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A locale that writes numbers with a decimal comma, and one more language the
# launcher speaks: tests run the program under them.
for l in de_DE fr_FR; do
  locale -a 2>/dev/null | grep -qix "$l.utf8" || localedef -i "$l" -f UTF-8 "$l.UTF-8"
done

if [[ -f package.json ]]; then
  if [[ ! -d node_modules ]] || [[ package-lock.json -nt node_modules ]]; then
    npm ci --no-audit --no-fund --loglevel=error
  fi
fi
