#!/usr/bin/env bash
# Makes the two Windows packages of the Windows build: the NSIS installer
# (Brivane-X.Y.Z-setup.exe) and the Windows Installer package
# (Brivane-X.Y.Z.msi), each holding the program stamped with its package kind
# ("nsis", "msi"), WebView2's loader and version.txt. Builds the program
# first (scripts/windows-build.sh) when the build has none. Prints the two
# packages' paths, the NSIS installer first.
#
#   scripts/windows-package.sh [--version X.Y.Z] [--out DIR]
#
# --version  the version the packages carry (default: product.json's); lets a
#            test make a "newer" package of the same build. The program inside
#            keeps the version it was built with.
# --out      where the packages go (default: build/windows/packages)
# BRIVANE_WINDOWS_BUILD names another Windows build folder (default build/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
die() { echo "windows-package: $*" >&2; exit 1; }

version=""
out=""
while (($#)); do
  case $1 in
    --version) (($# >= 2)) || die "--version needs a value"; version=$2; shift 2 ;;
    --out) (($# >= 2)) || die "--out needs a value"; out=$2; shift 2 ;;
    *) die "unknown argument: $1 (usage: scripts/windows-package.sh [--version X.Y.Z] [--out DIR])" ;;
  esac
done

build=$(realpath -m "${BRIVANE_WINDOWS_BUILD:-$root/build/windows}")
out=$(realpath -m "${out:-$build/packages}")
product() { node -p "require(process.argv[1]).$1" "$root/product.json"; }
name=$(product product_name)
identifier=$(product identifier)
publisher=$(product package_authors)
version=${version:-$(product version)}
# Windows keeps versions as numbers: MSI takes major.minor.build (below 256,
# 256 and 65536), the version resources four numbers. A pre-release or build
# suffix has no place there, so it is refused rather than dropped.
[[ $version =~ ^(0|[1-9][0-9]{0,2})\.(0|[1-9][0-9]{0,2})\.(0|[1-9][0-9]{0,4})$ ]] &&
  ((BASH_REMATCH[1] < 256 && BASH_REMATCH[2] < 256 && BASH_REMATCH[3] < 65536)) ||
  die "version '$version' is not MAJOR.MINOR.PATCH with MAJOR and MINOR below 256 and PATCH below 65536"

for tool in makensis wixl; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/windows-build.sh installs it)"
done
program=brivane-desktop.exe
exe=$build/windows/$program
stamper=$build/shell/tools/stamp_package_kind.exe
if [[ ! -f $exe || ! -f $stamper ]] && [[ $build == "$root/build/windows" ]]; then
  scripts/windows-build.sh >&2
fi
for f in "$exe" "$stamper" "$build/windows/WebView2Loader.dll" "$build/shell/backends/win/brivane.ico"; do
  [[ -f $f ]] || die "the Windows build has no $f"
done
# The address the program's own runtime-missing window opens: the installer
# sends the person to the same page.
webview2_url=$(sed -n 's/^ *"\(https:[^"]*\)";$/\1/p' shell/src/engine/runtime_missing.hpp)
[[ $webview2_url == https://* ]] || die "no download address in shell/src/engine/runtime_missing.hpp"

mkdir -p "$out"
work=$(mktemp -d "$out/.packaging-XXXXXX")
trap 'rm -rf "$work"' EXIT

# stage KIND: the files one package installs, the program stamped with the
# package's kind (the stamping tool is a Windows program of the build).
stage() {
  local dir=$work/$1
  mkdir -p "$dir"
  scripts/wine-run.sh "$build/wineprefix" "$stamper" "$exe" "$1" "$dir/$program" >&2 ||
    die "could not stamp the program with the package kind $1"
  cp "$build/windows/WebView2Loader.dll" "$dir/"
  printf '%s\n' "$version" >"$dir/version.txt"
  echo "$dir"
}

# -- NSIS
nsis_stage=$(stage nsis)
setup="$out/$name-$version-setup.exe"
makensis -V2 -WX -INPUTCHARSET UTF8 \
  -DPRODUCT_NAME="$name" -DVERSION="$version" -DVERSION_QUAD="$version.0" \
  -DIDENTIFIER="$identifier" -DPUBLISHER="$publisher" -DPROGRAM="$program" \
  -DSTAGE="$nsis_stage" -DICON="$build/shell/backends/win/brivane.ico" \
  -DOUTFILE="$work/${setup##*/}" -DWEBVIEW2_URL="$webview2_url" \
  packaging/windows/installer.nsi >"$work/makensis.log" 2>&1 ||
  { cat "$work/makensis.log" >&2; die "makensis failed"; }

# -- MSI
msi_stage=$(stage msi)
msi="$out/$name-$version.msi"
cp "$build/shell/backends/win/brivane.ico" "$msi_stage/program.ico"
# wixl takes the files by names relative to the folder it runs in.
(cd "$msi_stage" && wixl -a x64 -o "$work/package.msi" \
  -D ProductName="$name" -D Version="$version" -D Publisher="$publisher" \
  -D Identifier="$identifier" -D Program="$program" \
  "$root/packaging/windows/package.wxs") >"$work/wixl.log" 2>&1 ||
  { cat "$work/wixl.log" >&2; die "wixl failed"; }

# Only whole packages reach the output folder.
mv -f "$work/${setup##*/}" "$setup"
mv -f "$work/package.msi" "$msi"
echo "$setup"
echo "$msi"
