#!/usr/bin/env bash
# The command that CTest runs each Windows test program through: WINE PROGRAM ARGS...
# On a busy machine wine now and then fails to start a program at all: it ends at once, with a
# failing status and without a single byte of output, where a GoogleTest program always prints
# before its first test. Such a run is started again, at most twice, and the log says so. A run
# that printed anything stands as it is: a real failure stays a failure.
# The program's standard output and error both reach CTest on standard output, as they come.
set -u

wine="${1:?usage: $0 WINE PROGRAM [ARGUMENTS...]}"
shift
output="$(mktemp)"
trap 'rm -f "$output"' EXIT

attempts=3
for attempt in $(seq "$attempts"); do
  "$wine" "$@" 2>&1 | tee "$output"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ] || [ -s "$output" ] || [ "$attempt" -eq "$attempts" ]; then
    exit "$status"
  fi
  echo "run_under_wine: $(basename "$1") ended with status $status and printed nothing;" \
       "starting it again (attempt $((attempt + 1)) of $attempts)"
done
