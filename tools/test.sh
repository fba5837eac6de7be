#!/usr/bin/env bash
# The test command: installs what is missing, builds both builds and runs
# every test. Arguments after the options go to ctest (for example -L gui or
# -R deps_test).
#
#   tools/test.sh [--only native|win32] [CTEST ARGS...]
#
# Build trees: build/native and build/win32 in the checkout. The outside
# libraries of the win32 build are cached in ~/.cache/qor-deps.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
builds=(native win32)
if [ "${1:-}" = "--only" ]; then
  builds=("$2")
  shift 2
fi
jobs=${QOR_JOBS:-$(nproc)}  # QOR_JOBS caps the parallel builds and tests

step() { printf '\n==== %s\n' "$*"; }
fail() { printf '\n==== FAILED: %s\n' "$*" >&2; exit 1; }

step "setup"
bash tools/setup.sh || fail "setup"

declare -A configure
configure[native]="-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchain-native.cmake"
if [[ " ${builds[*]} " == *" win32 "* ]]; then
  step "outside libraries for win32"
  prefix=$(bash tools/build-deps.sh | tail -n 1) || fail "building the outside libraries"
  [ -n "$prefix" ] || fail "tools/build-deps.sh printed no prefix"
  configure[win32]="-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchain-i686-mingw.cmake -DQOR_DEPS_PREFIX=$prefix"
fi

mkdir -p build
for b in "${builds[@]}"; do
  step "configure and build: $b"
  # shellcheck disable=SC2086
  cmake -S . -B "build/$b" -G Ninja ${configure[$b]} >"build/$b-configure.log" 2>&1 \
    || { cat "build/$b-configure.log" >&2; fail "configure $b"; }
  rm -f "build/$b-configure.log"
  cmake --build "build/$b" -j "$jobs" || fail "build $b"
done

status=0
for b in "${builds[@]}"; do
  step "tests: $b"
  ctest --test-dir "build/$b" -j "$jobs" --output-on-failure --timeout 600 "$@" || status=1
done
[ "$status" -eq 0 ] && step "all tests passed" || step "some tests failed"
exit "$status"
