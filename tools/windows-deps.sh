#!/usr/bin/env bash
# Cross-compiles the libraries of the Windows build into one static prefix:
#   tools/windows-deps.sh PREFIX
# Everything comes from Debian's source packages, so the build needs no network beyond apt.
# tools/dev/windows.sh names the prefix after a hash of this file: any change here rebuilds it.
set -euo pipefail

PREFIX=$(realpath -m "$1")
ROOT=$(cd "$(dirname "$0")/.." && pwd)
HOST=x86_64-w64-mingw32
JOBS=${JOBS:-$(nproc)}
export CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-ar RANLIB=$HOST-ranlib
export CFLAGS="-O2" CXXFLAGS="-O2"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
STAGE=$PREFIX.partial
rm -rf "$STAGE"
mkdir -p "$STAGE/include" "$STAGE/lib" "$WORK/logs"

# "bookworm" rather than the newest revision: some security revisions publish no source to fetch.
fetch_source() {
  local package=$1
  mkdir -p "$WORK/$package"
  (cd "$WORK/$package" && apt-get source -qq "$package/bookworm" >/dev/null 2>&1)
  find "$WORK/$package" -mindepth 1 -maxdepth 1 -type d | head -n1
}

# Autotools trees whose Debian patches touched the inputs must not regenerate themselves.
NO_AUTOTOOLS=(ACLOCAL=true AUTOCONF=true AUTOMAKE=true AUTOHEADER=true)

build_bzip2() {
  local source
  source=$(fetch_source bzip2)
  cd "$source"
  for unit in blocksort huffman crctable randtable compress decompress bzlib; do
    $CC $CFLAGS -c "$unit.c" -o "$unit.o"
  done
  $AR rcs "$STAGE/lib/libbz2.a" ./*.o
  cp bzlib.h "$STAGE/include/"
}

build_zstd() {
  local source
  source=$(fetch_source libzstd)
  make -C "$source/lib" -j "$JOBS" libzstd.a ZSTD_LEGACY_SUPPORT=0 >/dev/null
  cp "$source/lib/libzstd.a" "$STAGE/lib/"
  cp "$source/lib/zstd.h" "$source/lib/zdict.h" "$source/lib/zstd_errors.h" "$STAGE/include/"
}

# Brotli's own CMake files build shared libraries too; its sources compile as they are.
build_brotli() {
  local source
  source=$(fetch_source brotli)
  cd "$source"
  for part in common dec enc; do
    mkdir -p "$WORK/brotli-$part"
    for unit in c/"$part"/*.c; do
      $CC $CFLAGS -Ic/include -c "$unit" -o "$WORK/brotli-$part/$(basename "$unit" .c).o"
    done
    $AR rcs "$STAGE/lib/libbrotli$part.a" "$WORK/brotli-$part"/*.o
  done
  cp -r c/include/brotli "$STAGE/include/"
}

build_curl() {
  local source
  source=$(fetch_source curl)
  cd "$source"
  ./configure --host=$HOST --prefix="$STAGE" --disable-shared --enable-static \
    --with-schannel --with-zlib --without-brotli --without-zstd --without-libpsl \
    --without-libidn2 --without-nghttp2 --without-librtmp --without-libssh2 --disable-ldap \
    --disable-ldaps --disable-rtsp --disable-dict --disable-telnet --disable-tftp --disable-pop3 \
    --disable-imap --disable-smtp --disable-gopher --disable-mqtt --disable-manual \
    --enable-ipv6 >/dev/null
  make -C lib -j "$JOBS" "${NO_AUTOTOOLS[@]}" >/dev/null
  make -C lib install "${NO_AUTOTOOLS[@]}" >/dev/null
  make -C include install "${NO_AUTOTOOLS[@]}" >/dev/null
}

# CMake 3.25 crashes cross-configuring libarchive; its configure script works.
build_libarchive() {
  local source
  source=$(fetch_source libarchive)
  cd "$source"
  CPPFLAGS="-I$STAGE/include" LDFLAGS="-L$STAGE/lib" ./configure --host=$HOST --prefix="$STAGE" \
    --disable-shared --enable-static --disable-bsdtar --disable-bsdcpio --disable-bsdcat \
    --disable-acl --disable-xattr --with-zlib --with-bz2lib --with-zstd --without-lzma --without-lz4 \
    --without-lzo2 --without-libb2 --without-openssl --without-nettle --without-mbedtls \
    --without-xml2 --without-expat --without-iconv >/dev/null
  make -j "$JOBS" "${NO_AUTOTOOLS[@]}" libarchive.la >/dev/null
  cp .libs/libarchive.a "$STAGE/lib/"
  cp libarchive/archive.h libarchive/archive_entry.h "$STAGE/include/"
}

build_gtest() {
  cmake -S /usr/src/googletest -B "$WORK/gtest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$STAGE" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >/dev/null
  cmake --build "$WORK/gtest" >/dev/null
  cmake --install "$WORK/gtest" >/dev/null
}

# Header-only here. They are copied so that /usr/include, with the Linux headers, never joins the MinGW search path.
copy_header_libraries() {
  cp -r /usr/include/nlohmann "$STAGE/include/"
  cp -r /usr/include/fmt "$STAGE/include/"
}

# Runs one step in the background, its output kept for the case that it fails.
start() {
  local step=$1
  ("$step" >"$WORK/logs/$step.log" 2>&1) &
  PIDS+=("$!:$step")
}

wait_all() {
  local failed=0
  for entry in "${PIDS[@]}"; do
    if ! wait "${entry%%:*}"; then
      echo "windows dependencies: ${entry#*:} failed" >&2
      tail -n 30 "$WORK/logs/${entry#*:}.log" >&2
      failed=1
    fi
  done
  PIDS=()
  return $failed
}

PIDS=()
copy_header_libraries
start build_curl
start build_brotli
start build_gtest
(build_bzip2 && build_zstd) >"$WORK/logs/compressors.log" 2>&1 || {
  cat "$WORK/logs/compressors.log" >&2
  exit 1
}
start build_libarchive
wait_all

rm -rf "$STAGE/lib/pkgconfig" "$STAGE/lib/cmake" "$STAGE/share" "$STAGE/bin" "$STAGE"/lib/*.la
rm -rf "$PREFIX"
mv "$STAGE" "$PREFIX"
