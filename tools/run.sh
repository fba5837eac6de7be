#!/usr/bin/env bash
# The run command: builds what is missing of the win32 build (as the test
# command does), starts the fake shell's demonstration session on loopback
# and the client qv.exe under Wine against it, with a configuration file
# that the configuration object writes (so its password is bound to the
# Wine prefix's account). On the user's display when
# DISPLAY works (close the window to end; the session also ends by itself
# after RUN_DURATION seconds, 600 unless set); otherwise on a display of
# its own (Xvfb) for a short while, saving a screenshot and printing its
# path.
#
#   tools/run.sh
#
# QOR_RUN_BUILD names another win32 build tree (the test command's check of
# this command uses the tree it tests).
#
# Exit status: 0 the session ran and ended cleanly; 1 something failed,
# also when the build has no qv.exe. Every wait is bounded.
set -uo pipefail

SAY_TAG=run
# shellcheck source=tools/say.sh
. "$(dirname "${BASH_SOURCE[0]}")/say.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${QOR_RUN_BUILD:-build/win32}
case $build in /*) ;; *) build=$root/$build ;; esac
jobs=${QOR_JOBS:-$(nproc)}

command -v wine >/dev/null && command -v Xvfb >/dev/null || bash tools/setup.sh || die "setup"
if [ ! -f "$build/build.ninja" ]; then
  # A fresh clone has no build/ yet: the configure log goes there.
  mkdir -p "$(dirname "$build")"
  prefix=$(bash tools/build-deps.sh | tail -n 1) || die "building the outside libraries"
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" \
    -DQOR_DEPS_PREFIX="$prefix" >"$build-configure.log" 2>&1 || { cat "$build-configure.log" >&2; die "configure win32"; }
  rm -f "$build-configure.log"
fi
cmake --build "$build" -j "$jobs" || die "build win32"

# The client program, where the build puts it; none yet means nothing to run.
if ! found=$(python3 tests/peers/qvlaunch.py find --build "$build"); then
  die "nothing to run: ${found#qvlaunch: skipped: }"
fi

state=$build/run
bash tools/wine-session start "$state" || die "cannot start a Wine session"
trap 'bash tools/wine-session stop "$state"' EXIT

if [ -n "${DISPLAY:-}" ] && timeout 10 xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
  say "qv.exe on your display $DISPLAY; close its window to end"
  python3 tests/peers/qvlaunch.py demo --qvc --build "$build" --state "$state" --display "$DISPLAY" \
    --duration "${RUN_DURATION:-600}"
else
  shot=$state/demo.png
  say "no usable DISPLAY: qv.exe on a display of its own, the screenshot in $shot"
  python3 tests/peers/qvlaunch.py demo --qvc --build "$build" --state "$state" --screenshot "$shot" \
    --duration "${RUN_DURATION:-20}"
fi
