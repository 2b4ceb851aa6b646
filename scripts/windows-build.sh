#!/usr/bin/env bash
# Builds the Windows program (x86-64) on Debian 12 with mingw-w64, from a
# fresh machine on: installs the tools, cross-builds the core's libraries from
# Debian's source packages (cached outside the checkout, see
# scripts/windows-deps.sh), restores the WebView2 SDK from NuGet into the build
# tree, and builds build/windows. With --test it then runs the core's unit
# tests under Wine, makes the two packages (scripts/windows-package.sh), runs
# the program's and the packages' tests under Wine, and the update road's in the
# whole-program tests' private world (as root, like them).
#
#   scripts/windows-build.sh [--test]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/build/windows"
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
webview2_version=1.0.2903.40
run_tests=0
[[ ${1:-} == --test ]] && run_tests=1

# -- tools, from Debian's packages
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 dpkg-dev cmake make pkg-config ca-certificates autoconf automake libtool
  xvfb xauth xdotool x11-utils librsvg2-bin imagemagick
  nsis msitools wixl p7zip-full
)
# The update road's test: the test world (tests/e2e/sandbox.sh), signatures,
# archives and the close request's little X tool.
((run_tests)) && packages+=(minisign openssl zip dpkg iproute2 util-linux dbus libglib2.0-bin gcc libc6-dev libx11-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt-get -o DPkg::Lock::Timeout=900 update -qq
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
command -v dotnet >/dev/null || { echo "windows-build: the dotnet client is needed to restore the WebView2 SDK" >&2; exit 1; }

# -- source packages: deb-src lines for the machine's own Debian mirror
src_list=/etc/apt/sources.list.d/brivane-src.sources
if ! apt-cache showsrc --only-source zlib 2>/dev/null | grep -q '^Version:'; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mirror=$(grep -hE '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' |
           grep -v -- '-security' | head -1 || true)
  [[ -n $mirror ]] || mirror=$(grep -hE "^deb[[:space:]]+[^[:space:]]+[[:space:]]+$codename[[:space:]]" \
                               /etc/apt/sources.list 2>/dev/null | awk '{print $2}' | head -1 || true)
  [[ -n $mirror ]] || { echo "windows-build: no Debian mirror configured" >&2; exit 1; }
  # The release and its updates; their sources are what the libraries are built from.
  cat >"$src_list" <<EOF
Types: deb-src
URIs: $mirror
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get -o DPkg::Lock::Timeout=900 update -qq
fi

prefix=$(scripts/windows-deps.sh | tail -1)

# -- the WebView2 SDK, restored by NuGet's client into the build tree
mkdir -p "$build/nuget"
sdk="$build/nuget/packages/microsoft.web.webview2/$webview2_version"
if [[ ! -f $sdk/build/native/include/WebView2.h ]]; then
  cat >"$build/nuget/restore.csproj" <<EOF
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <TargetFramework>net$(dotnet --version | cut -d. -f1).0</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageReference Include="Microsoft.Web.WebView2" Version="$webview2_version" />
  </ItemGroup>
</Project>
EOF
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    dotnet restore "$build/nuget/restore.csproj" --packages "$build/nuget/packages" >"$build/nuget/restore.log" 2>&1 ||
    { cat "$build/nuget/restore.log" >&2; exit 1; }
fi

# -- the build
wineprefix="$build/wineprefix"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DBRIVANE_WINDOWS_DEPS="$prefix" -DBRIVANE_WEBVIEW2_SDK="$sdk" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh;$wineprefix" \
  -DBRIVANE_WERROR=ON -DBRIVANE_BUILD_GTK=OFF -DBRIVANE_BUILD_TESTS=ON >/dev/null
# Build steps that run a program of the build (packing the pages) run it under
# Wine: the prefix must exist first.
if [[ ! -f $wineprefix/system.reg ]]; then
  echo "windows-build: making the Wine prefix $wineprefix"
  WINEPREFIX="$wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  # Wine writes the prefix's registry when its server ends.
  WINEPREFIX="$wineprefix" timeout 120 wineserver -w || WINEPREFIX="$wineprefix" wineserver -k || true
fi
cmake --build "$build" -j "$jobs"
echo "windows-build: built in $build after ${SECONDS}s"

((run_tests)) || exit 0
echo "== Windows: the core's unit tests under Wine"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
WINEPREFIX="$wineprefix" timeout 60 wineserver -w || WINEPREFIX="$wineprefix" wineserver -k || true
echo "== Windows: the NSIS installer and the MSI"
scripts/windows-package.sh
echo "== Windows: the program and its packages under Wine and Xvfb"
BRIVANE_WINDOWS_BUILD="$build" node --test --test-concurrency=1 \
  tests/windows/program.test.mjs tests/windows/packages.test.mjs
echo "== Windows: the update road under Wine, in the test world"
BRIVANE_WINDOWS_BUILD="$build" tests/e2e/sandbox.sh "$build/update-test" \
  node --test --test-concurrency=1 tests/windows/update.test.mjs
echo "windows-build: built and tested in ${SECONDS}s"
