#!/usr/bin/env bash
# Makes the Debian package from a release build and checks everything a
# desktop installs: the launcher entry (desktop-file-validate), the AppStream
# metainfo (appstreamcli), the `cmake --install` layout with the icon at every
# size, and the package itself (lintian, no errors).
#   packaging/check.sh [BUILD_DIR]     (default build/release, made by scripts/build.sh)
# Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build/release}")
if [[ ! -f $build/CPackConfig.cmake ]]; then
  echo "check.sh: $build is not a configured build with the program (scripts/build.sh)" >&2
  exit 1
fi
id=$(node -p "require('./product.json').identifier")
package=$(node -p "require('./product.json').package_name")
version=$(node -p "require('./product.json').version")
sizes=(16 22 24 32 48 64 128 256 512)
failures=0
check() {  # check WHAT COMMAND...: runs COMMAND, reports it as one result line
  local what=$1
  shift
  local out
  if out=$("$@" 2>&1); then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    printf '%s\n' "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

cmake --build "$build" --target brivane_packaging_files brivane-desktop >/dev/null

check "launcher entry valid" desktop-file-validate "$build/packaging/$id.desktop"
check "AppStream metainfo valid" appstreamcli validate --no-net --pedantic "$build/packaging/$id.metainfo.xml"

# The install layout, into a scratch root.
stage=$build/packaging/stage
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >/dev/null
expected=(
  "usr/bin/$package"
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$id.svg"
  "usr/share/man/man1/$package.1.gz"
  "usr/share/doc/$package/copyright"
)
for s in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${s}x${s}/apps/$id.png"); done
missing=()
for f in "${expected[@]}"; do [[ -e $stage/$f ]] || missing+=("$f"); done
check "install layout complete" test ${#missing[@]} -eq 0
((${#missing[@]} == 0)) || printf '    missing: %s\n' "${missing[@]}"
wrong=()
for s in "${sizes[@]}"; do
  got=$(identify -format '%wx%h' "$stage/usr/share/icons/hicolor/${s}x${s}/apps/$id.png" 2>/dev/null || echo none)
  [[ $got == "${s}x${s}" ]] || wrong+=("${s}x${s}: $got")
done
check "every icon the size its folder names" test ${#wrong[@]} -eq 0
((${#wrong[@]} == 0)) || printf '    %s\n' "${wrong[@]}"

# The package, from the same install rules.
rm -rf "$build/package"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
deb=$(ls "$build"/package/"${package}_${version}"_*.deb)
check "package installs the same tree" bash -c \
  "diff <(dpkg-deb --fsys-tarfile '$deb' | tar -t | sed 's|^\./||; s|/\$||' | grep . | sort) \
        <(cd '$stage' && find . -mindepth 1 | sed 's|^\./||' | sort)"
check "package depends on computed libraries" bash -c \
  "dpkg-deb --field '$deb' Depends | grep -q 'libwebkitgtk-6.0'"
check "package depends on a spelling dictionary" bash -c \
  "dpkg-deb --field '$deb' Depends | grep -q 'hunspell-en-us | hunspell-dictionary'"
check "lintian finds no error" lintian --fail-on error --tag-display-limit 0 "$deb"

if ((failures)); then
  echo "check.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "$deb"
