#!/usr/bin/env bash
# The README's run command once, as a user without a display runs it: a
# short session on a display of its own, its screenshot saved, exit 0.
#
#   tests/run_command_check.sh BUILD_DIR
set -uo pipefail
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
shot=$build/run/demo.png
rm -f "$shot"
env -u DISPLAY QOR_RUN_BUILD="$build" RUN_DURATION=3 bash "$root/tools/run.sh"
status=$?
[ "$status" -eq 0 ] || { echo "run command: exit $status" >&2; exit 1; }
[ -s "$shot" ] || { echo "run command: no screenshot at $shot" >&2; exit 1; }
echo "run command: exit 0, screenshot $shot"
