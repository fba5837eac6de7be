#!/usr/bin/env bash
# Prints the folder of Expat's library sources (the upstream tarball of
# Debian's source package, unpacked once into the cache beside the cross-built
# libraries), fetching it when it is not there yet. The native build compiles
# them into the XML fuzz target with the fuzzer's instrumentation. Prints
# nothing and fails when the sources cannot be had.
set -uo pipefail
CACHE=${1:-${QOR_DEPS_CACHE:-$HOME/.cache/qor-deps}/src}
v=$(apt-cache showsrc expat 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n 1)
[ -n "$v" ] || exit 1
upstream=${v#*:}; upstream=${upstream%-*}
dir="$CACHE/expat-$upstream"
if [ ! -f "$dir/lib/xmlparse.c" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  ( cd "$work" && apt-get source --download-only -q "expat=$v" >/dev/null 2>&1 ) || true
  tb=$(ls "$work"/expat_"$upstream".orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n 1)
  [ -n "$tb" ] || exit 1
  mkdir -p "$work/x" && tar -xf "$tb" -C "$work/x" || exit 1
  top=$(find "$work/x" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -d "$top/expat" ] && top="$top/expat"
  [ -f "$top/lib/xmlparse.c" ] || exit 1
  # Copied under a name of its own and renamed, so that builds running at
  # the same time never see half a tree.
  mkdir -p "$CACHE" && cp -r "$top" "$dir.tmp.$$" || exit 1
  mv -T "$dir.tmp.$$" "$dir" 2>/dev/null || rm -rf "$dir.tmp.$$"
  [ -f "$dir/lib/xmlparse.c" ] || exit 1
fi
echo "$dir"
