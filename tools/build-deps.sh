#!/usr/bin/env bash
# Cross-builds the outside libraries of the win32 build for i686 (Expat,
# OpenSSL, libssh2 over OpenSSL and zlib, libcurl with FTP and SFTP over
# libssh2 and no TLS) from Debian's source packages into a cache outside the
# checkout, keyed by their versions. A warm cache is never rebuilt.
#
# Prints the prefix of the finished build as its last line.
# QOR_DEPS_CACHE overrides the cache folder (default ~/.cache/qor-deps).
set -euo pipefail

SAY_TAG=deps
SAY_STDERR=1  # standard output carries the prefix
# shellcheck source=tools/say.sh
. "$(dirname "${BASH_SOURCE[0]}")/say.sh"

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive

CACHE=${QOR_DEPS_CACHE:-${HOME}/.cache/qor-deps}
HOST=i686-w64-mingw32
SRCPKGS=(expat openssl libssh2 curl)
JOBS=$(nproc)

# The source lists: a deb-src twin of each deb entry, written once.
ensure_deb_src() {
  local f=/etc/apt/sources.list.d/qor-deb-src.sources
  local have
  have=$(apt-cache showsrc expat 2>/dev/null || true)
  case "$have" in *Version:*) return 0 ;; esac
  if [ ! -f "$f" ]; then
    say "adding deb-src entries ($f)"
    local tmp; tmp=$(mktemp)
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
    fi
    if [ -f /etc/apt/sources.list ]; then
      # One-line form: turn each "deb URI SUITE COMPONENTS" into deb822.
      awk '$1=="deb" { i=2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
             printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $i, $(i+1);
             for (j=i+2; j<=NF; j++) printf " %s", $j; printf "\n\n" }' /etc/apt/sources.list >>"$tmp"
    fi
    [ -s "$tmp" ] || die "no Debian source list found to derive deb-src entries from"
    $SUDO install -m 0644 "$tmp" "$f"
    rm -f "$tmp"
  fi
  say "apt-get update (source lists)"
  $SUDO apt-get update -q >/dev/null || die "apt-get update"
}

# The version apt would fetch for a source package: the newest in the lists.
src_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n 1
}

ensure_deb_src
key=""
declare -A VER
for p in "${SRCPKGS[@]}"; do
  v=$(src_version "$p")
  [ -n "$v" ] || die "no source package '$p' in the lists"
  VER[$p]=$v
  key+="$p=$v;"
done
# The key also covers this script, so a change in how we build rebuilds.
key+=$(sha256sum "$0" | cut -c1-16)
hash=$(printf '%s' "$key" | sha256sum | cut -c1-16)
PREFIX="$CACHE/$HOST-$hash"

if [ -f "$PREFIX/.complete" ]; then
  say "cache is warm: $PREFIX"
  echo "$PREFIX"
  exit 0
fi

say "building into $PREFIX (${key%;*})"
WORK="$CACHE/work-$hash"
rm -rf "$WORK" "$PREFIX"
mkdir -p "$WORK/src" "$PREFIX"

# Only the upstream tarball is needed; the security pool sometimes lacks the
# .dsc or the Debian tarball, so a partial download is fine when it holds it.
fetch() {
  local p=$1 v=${VER[$1]}
  local upstream=${v#*:}; upstream=${upstream%-*}
  ( cd "$WORK/src" && apt-get source --download-only -q "$p=$v" >"$WORK/fetch-$p.log" 2>&1 ) || true
  local tb
  tb=$(ls "$WORK/src/${p}_${upstream}.orig.tar."* 2>/dev/null | grep -v '\.asc$' | head -n 1 || true)
  [ -n "$tb" ] || { cat "$WORK/fetch-$p.log" >&2; die "could not download the upstream tarball of $p $v"; }
  mkdir -p "$WORK/$p"
  tar -xf "$tb" -C "$WORK/$p"
  # The tarball's single top folder; Expat keeps its sources one level down.
  local top; top=$(find "$WORK/$p" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -d "$top/expat" ] && top="$top/expat"
  echo "$top"
}

run_logged() {  # name, command...
  local name=$1; shift
  if ! "$@" >>"$WORK/$name.log" 2>&1; then
    tail -n 40 "$WORK/$name.log" >&2
    die "$name (full log: $WORK/$name.log)"
  fi
}

TOOLCHAIN=$(cd "$(dirname "$0")/.." && pwd)/cmake/toolchain-i686-mingw.cmake
CMAKE_COMMON=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF
  -DBUILD_TESTING=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)

say "expat ${VER[expat]}"
src=$(fetch expat)
run_logged expat cmake -S "$src" -B "$WORK/expat-build" "${CMAKE_COMMON[@]}" \
  -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
  -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
run_logged expat cmake --build "$WORK/expat-build" -j "$JOBS" --target install

say "openssl ${VER[openssl]}"
src=$(fetch openssl)
( cd "$src" &&
  run_logged openssl ./Configure mingw CC=gcc-posix CXX=g++-posix --cross-compile-prefix=$HOST- \
    --prefix="$PREFIX" --libdir=lib no-shared no-tests &&
  run_logged openssl make -j "$JOBS" build_libs &&
  run_logged openssl make install_dev )

say "libssh2 ${VER[libssh2]}"
src=$(fetch libssh2)
run_logged libssh2 cmake -S "$src" -B "$WORK/libssh2-build" "${CMAKE_COMMON[@]}" \
  -DCRYPTO_BACKEND=OpenSSL -DOPENSSL_ROOT_DIR="$PREFIX" -DOPENSSL_USE_STATIC_LIBS=ON \
  -DENABLE_ZLIB_COMPRESSION=ON -DBUILD_EXAMPLES=OFF
run_logged libssh2 cmake --build "$WORK/libssh2-build" -j "$JOBS" --target install

say "curl ${VER[curl]}"
src=$(fetch curl)
run_logged curl cmake -S "$src" -B "$WORK/curl-build" "${CMAKE_COMMON[@]}" \
  -DCURL_USE_LIBSSH2=ON -DCURL_USE_OPENSSL=OFF -DCURL_ENABLE_SSL=OFF -DBUILD_CURL_EXE=OFF \
  -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DENABLE_MANUAL=OFF -DCURL_ZLIB=ON \
  -DUSE_NGHTTP2=OFF -DCURL_USE_LIBPSL=OFF -DLIBSSH2_INCLUDE_DIR="$PREFIX/include" \
  -DLIBSSH2_LIBRARY="$PREFIX/lib/libssh2.a" -DOPENSSL_ROOT_DIR="$PREFIX"
run_logged curl cmake --build "$WORK/curl-build" -j "$JOBS" --target install

printf '%s\n' "$key" >"$PREFIX/.complete"
rm -rf "$WORK"
say "done: $PREFIX"
echo "$PREFIX"
