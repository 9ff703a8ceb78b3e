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
trap 'rm -f "$marker"' EXIT

failed=0
for diagram in "$root"/examples/*.diagram; do
    [ -e "$diagram" ] || continue
    name="examples/$(basename "$diagram")"
    touch "$marker"
    sleep 0.01  # files written from now on are newer than the marker
    "$dozeru" run "$diagram"
    status=$?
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
