#!/bin/sh
# The fake server shell of the installation tests. Installed in <base>/bin
# under the names of the real shell (qorshell6.2, qorshell_inst6.2, ...,
# and natively as ntqorshell.exe), it takes the installation command line
#   -qor BASE -install -server [PARAMETERS...] ottiexqap ACTION ARGS OUT ERR
# records every argument as received and answers the action from the
# scenario directory <base>/fakeshell:
#   record          appended: "call", then "arg <hex bytes>" per argument,
#                   then "env NAME <hex bytes>" for QOR, LIBPATH, SHLIB_PATH,
#                   LD_LIBRARY_PATH and FAKE_VAR, then "end"
#   ACTION.err      copied to the ERR file (default: one line "QAP_OK")
#   ACTION.out      copied to the OUT file (default: left as it is)
#   ACTION.exit     the exit code (default 0)
#   ACTION.delay    seconds to sleep before answering
#   version         printed for "-v" alone
# Only POSIX shell and od are used, so that it runs as any target user.
set -u
dir=$(cd "$(dirname "$0")/.." && pwd)/fakeshell
mkdir -p "$dir" 2>/dev/null
record="$dir/record"
hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
{
  echo call
  for a in "$@"; do
    echo "arg $(hex "$a")"
  done
  for v in QOR LIBPATH SHLIB_PATH LD_LIBRARY_PATH FAKE_VAR; do
    eval "set_=\${$v+x} val_=\${$v-}"
    [ -n "$set_" ] && echo "env $v $(hex "$val_")"
  done
  echo end
} >>"$record"

# "-v" alone: the version answer is the scenario file "version".
if [ $# -eq 1 ] && [ "$1" = -v ]; then
  [ -f "$dir/version" ] && cat "$dir/version"
  exit 0
fi

# The last three arguments are ARGS, OUT and ERR; the action stands before
# them.
[ $# -ge 4 ] || exit 2
n=$#
eval "err=\${$n}"
eval "out=\${$((n - 1))}"
eval "action=\${$((n - 3))}"
case $action in
  */*|.*|'') exit 3 ;;
esac
scen="$dir/$action"
[ -f "$scen.delay" ] && sleep "$(cat "$scen.delay")"
if [ -f "$scen.err" ]; then
  cat "$scen.err" >"$err"
else
  echo QAP_OK >"$err"
fi
[ -f "$scen.out" ] && cat "$scen.out" >"$out"
code=0
[ -f "$scen.exit" ] && code=$(cat "$scen.exit")
exit "$code"
