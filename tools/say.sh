# The messages of the tools, sourced by each: say prints a line tagged with
# the tool's name (SAY_TAG), die prints a failure to standard error and
# stops. say writes to standard output, or to standard error with
# SAY_STDERR=1 (for a tool whose standard output is its result).
say() {
  if [ "${SAY_STDERR:-0}" = 1 ]; then
    printf '[%s] %s\n' "$SAY_TAG" "$*" >&2
  else
    printf '[%s] %s\n' "$SAY_TAG" "$*"
  fi
}
die() {
  printf '[%s] FAILED: %s\n' "$SAY_TAG" "$*" >&2
  exit 1
}
