#!/usr/bin/env bash
# Runs every example diagram (examples/*.diagram) with the dozeru built in BUILD_DIR and prints
# what each produced: the files it wrote under examples/out/ and, for CSV files, their rows.
# Usage: tools/run_examples.sh [BUILD_DIR]   (default: build)
set -u

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
dozeru="$build/host/dozeru"
if [ ! -x "$dozeru" ]; then
    echo "run_examples: $dozeru not found; build first (make build)" >&2
    exit 2
fi

mkdir -p "$root/examples/out"
marker="$(mktemp)"

# The scanner example reads a simulated X2 on a pseudo-terminal behind this link.
x2_link=/tmp/pellmora-x2/ttyX2
simulator_pid=""
start_x2_simulator() {
    mkdir -p "$(dirname "$x2_link")"
    "$build/tools/x2_simulator" --link "$x2_link" > /dev/null &
    simulator_pid=$!
    for _ in $(seq 50); do [ -e "$x2_link" ] && return 0; sleep 0.1; done
    echo "run_examples: the X2 simulator did not start" >&2
    return 1
}
stop_x2_simulator() {
    [ -n "$simulator_pid" ] || return 0
    kill -TERM "$simulator_pid" 2> /dev/null
    wait "$simulator_pid" 2> /dev/null
    simulator_pid=""
}
trap 'stop_x2_simulator; rm -f "$marker"' EXIT

failed=0
for diagram in "$root"/examples/*.diagram; do
    [ -e "$diagram" ] || continue
    name="examples/$(basename "$diagram")"
    touch "$marker"
    sleep 0.01  # files written from now on are newer than the marker
    if grep -q "$x2_link" "$diagram"; then
        start_x2_simulator || { failed=1; continue; }
    fi
    "$dozeru" run "$diagram"
    status=$?
    stop_x2_simulator
    if [ "$status" -eq 0 ]; then
        echo "$name: ok"
    else
        echo "$name: FAILED (exit status $status)"
        failed=1
    fi
    find "$root/examples/out" -type f -name '*.csv' -newer "$marker" | sort | while read -r file; do
        printf '  %-40s %8d rows\n' "${file#"$root"/}" "$(wc -l < "$file")"
    done
    # Other files (images) are counted by kind rather than listed one by one.
    find "$root/examples/out" -type f ! -name '*.csv' -newer "$marker" | sed 's/.*\.//' | sort | uniq -c |
        while read -r count extension; do printf '  %d .%s files\n' "$count" "$extension"; done
done
exit "$failed"
