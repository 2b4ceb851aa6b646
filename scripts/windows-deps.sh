#!/usr/bin/env bash
# Cross-builds the core's libraries for Windows x86-64 from Debian's own source
# packages, static only, into a prefix outside the checkout that is keyed by the
# source versions, the compiler and this script; a later run with the same key
# reuses it. Prints the prefix's path as its last line.
#
# Needs: the mingw-w64 compilers, cmake, dpkg-dev, and deb-src lines for the
# machine's Debian mirror (scripts/windows-build.sh sets those up).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cache_root="${BRIVANE_WINDOWS_CACHE:-/var/cache/brivane/windows-deps}"
triple=x86_64-w64-mingw32
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

sources=(zlib brotli libpng1.6 libsodium libarchive curl nlohmann-json3 googletest)
# Raised whenever the way the libraries are built below changes.
recipe=1

declare -A version
for p in "${sources[@]}"; do
  v=$(apt-cache showsrc --only-source "$p" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -1)
  [[ -n $v ]] || { echo "windows-deps: no source package $p (deb-src lines missing?)" >&2; exit 1; }
  version[$p]=$v
done

key_text="$(for p in "${sources[@]}"; do echo "$p=${version[$p]}"; done)
$($triple-gcc-posix --version | head -1)
recipe=$recipe"
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)
prefix="$cache_root/$key"

if [[ -f $prefix/.complete ]]; then
  echo "windows-deps: cached in $prefix" >&2
  echo "$prefix"
  exit 0
fi

# An interrupted build goes on where it stopped: each library that is done
# leaves a stamp in the prefix.
work="$cache_root/$key.work"
mkdir -p "$work/src" "$prefix"
log="$work/build.log"
echo "windows-deps: building into $prefix (log: $log)" >&2
trap 'echo "windows-deps: failed; the last lines of $log:" >&2; tail -30 "$log" >&2' ERR

cd "$work/src"
srcdir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -1; }
for p in "${sources[@]}"; do
  [[ -n $(srcdir "$p") ]] && continue
  # apt runs the download as _apt where it can; the folder must let it write.
  chmod 0777 "$work/src"
  apt-get source -qq --only-source "$p=${version[$p]}" >>"$log" 2>&1
done
done_step() { touch "$prefix/.done-$1"; }
step() { [[ ! -f $prefix/.done-$1 ]] && echo "windows-deps: $1" >&2; }

toolchain="$here/cmake/toolchains/mingw-w64-x86_64.cmake"
cmake_build() {  # <source dir> <cmake args...>
  local s=$1; shift
  rm -rf "$s/_build"
  cmake -S "$s" -B "$s/_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBRIVANE_WINDOWS_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" >>"$log" 2>&1
  cmake --build "$s/_build" -j "$jobs" >>"$log" 2>&1
  cmake --install "$s/_build" >>"$log" 2>&1
}
autotools_build() {  # <source dir> <configure args...>
  local s=$1; shift
  (cd "$s" && { [[ ! -f Makefile ]] || make distclean; } && ./configure --host=$triple --prefix="$prefix" --disable-shared --enable-static \
      CC=$triple-gcc-posix CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" "$@" &&
    make -j "$jobs" && make install) >>"$log" 2>&1
}

if step zlib; then
  # Only the archive: Debian's zlib source leaves out the DLL's resource file.
  s=$(srcdir zlib)
  rm -rf "$s/_build"
  cmake -S "$s" -B "$s/_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release >>"$log" 2>&1
  cmake --build "$s/_build" --target zlibstatic -j "$jobs" >>"$log" 2>&1
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  cp "$s/zlib.h" "$s/_build/zconf.h" "$prefix/include/"
  cp "$s/_build/libzlibstatic.a" "$prefix/lib/libz.a"
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
Name: zlib
Description: zlib compression library
Version: ${version[zlib]#*:}
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
EOF
  done_step zlib
fi

if step brotli; then
  cmake_build "$(srcdir brotli)" -DBROTLI_DISABLE_TESTS=ON
  # Brotli's own build makes DLLs beside "-static" archives; the archives
  # take the plain names its .pc files link.
  for l in common dec enc; do
    mv -f "$prefix/lib/libbrotli$l-static.a" "$prefix/lib/libbrotli$l.a"
    rm -f "$prefix/lib/libbrotli$l.dll.a" "$prefix/bin/libbrotli$l.dll"
  done
  done_step brotli
fi

if step libpng; then
  cmake_build "$(srcdir libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_ROOT="$prefix"
  done_step libpng
fi

if step libsodium; then
  s=$(srcdir libsodium)
  [[ -x $s/configure ]] || (cd "$s" && autoreconf -fi) >>"$log" 2>&1
  autotools_build "$s"
  done_step libsodium
fi

if step libarchive; then  # ZIP with zlib, nothing else
  cmake_build "$(srcdir libarchive)" -DENABLE_TEST=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF \
    -DENABLE_LZO=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_BZip2=OFF -DENABLE_LIBXML2=OFF \
    -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF -DPOSIX_REGEX_LIB=NONE -DENABLE_CNG=OFF \
    -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_ICONV=OFF -DENABLE_ZLIB=ON -DZLIB_ROOT="$prefix"
  mv -f "$prefix/lib/libarchive_static.a" "$prefix/lib/libarchive.a"
  rm -f "$prefix/lib/libarchive.dll.a" "$prefix/bin/libarchive.dll"
  done_step libarchive
fi

if step curl; then  # TLS over Schannel (the system's TLS and trust store); every scheme its URL parser knows, as on Linux
  cmake_build "$(srcdir curl)" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF \
    -DCURL_ZLIB=ON -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DENABLE_UNIX_SOCKETS=OFF \
    -DCURL_DISABLE_LDAP=ON -DZLIB_ROOT="$prefix"
  done_step curl
fi

if step nlohmann-json; then
  cmake_build "$(srcdir nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON
  done_step nlohmann-json
fi

if step googletest; then
  cmake_build "$(srcdir googletest)" -Dgtest_disable_pthreads=OFF
  done_step googletest
fi

# The prefix has archives only: whoever links a library links what it needs
# too, and compiles its headers for static use (no dllimport).
for pc in "$prefix"/lib/pkgconfig/*.pc; do
  awk '/^Libs\.private:/ { sub(/^Libs\.private:/, ""); lp = lp $0; next }
       /^Requires\.private:/ { sub(/^Requires\.private:/, ""); rp = rp $0; next }
       { lines[n++] = $0 }
       END { for (i = 0; i < n; i++) { l = lines[i]
               if (l ~ /^Libs:/) l = l " " lp
               if (l ~ /^Requires:/) { l = l (rp != "" ? ", " rp : ""); rp = "" }
               print l }
             if (rp != "") print "Requires:" rp }' "$pc" >"$pc.new"
  mv "$pc.new" "$pc"
done
# curl's build writes the compiler's own run-time libraries into Libs; the
# compiler links them by itself, and CMake would resolve -lpthread to the
# import library of its DLL.
sed -i -E '/^Libs:/ s/ -l(mingw32|gcc|moldname|mingwex|pthread|kernel32)\b//g' "$prefix/lib/pkgconfig/libcurl.pc"
sed -i 's|^Cflags:\(.*\)|Cflags:\1 -DCURL_STATICLIB|' "$prefix/lib/pkgconfig/libcurl.pc"
sed -i 's|^Cflags:\(.*\)|Cflags:\1 -DLIBARCHIVE_STATIC|' "$prefix/lib/pkgconfig/libarchive.pc"
sed -i 's|^Cflags:\(.*\)|Cflags:\1 -DSODIUM_STATIC|' "$prefix/lib/pkgconfig/libsodium.pc"

printf '%s\n' "$key_text" >"$prefix/versions.txt"
touch "$prefix/.complete"
trap - ERR
rm -rf "$work"
echo "windows-deps: done" >&2
echo "$prefix"
