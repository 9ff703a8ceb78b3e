#!/usr/bin/env bash
# Runs every example diagram (examples/*.diagram) with the dozeru built in BUILD_DIR; dozeru's
# summary says what each wrote under examples/out/. Ends with a total line.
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

cd "$root" || exit 2
mkdir -p examples/out
started=$SECONDS

# The scanner example reads a simulated X2 on a pseudo-terminal behind the link that its diagram
# names (example_x2_link). This run puts the link in a private folder instead and runs a copy of
# the diagram that names it there, beside the original (its paths are relative to it), so that
# two runs at once do not meet.
example_x2_link=/tmp/pellmora-x2/ttyX2
private="$(mktemp -d)"
x2_link="$private/ttyX2"
diagram_copy=""
simulator_pid=""
start_x2_simulator() {
    "$build/tools/x2_simulator" --link "$x2_link" > /dev/null &
    simulator_pid=$!
    for _ in $(seq 50); do
        [ -e "$x2_link" ] && return 0
        kill -0 "$simulator_pid" 2> /dev/null || break
        sleep 0.1
    done
    echo "run_examples: the X2 simulator did not start" >&2
    return 1
}
stop_x2_simulator() {
    [ -n "$simulator_pid" ] || return 0
    kill -TERM "$simulator_pid" 2> /dev/null
    wait "$simulator_pid" 2> /dev/null
    simulator_pid=""
}
trap 'stop_x2_simulator; rm -f "$diagram_copy"; rm -rf "$private"' EXIT

failed=0
ran=0
for diagram in examples/*.diagram; do
    [ -e "$diagram" ] || continue
    ran=$((ran + 1))
    echo "$diagram"
    run_diagram="$diagram"
    if grep -qF "$example_x2_link" "$diagram"; then
        start_x2_simulator || { failed=$((failed + 1)); continue; }
        diagram_copy="$(mktemp --suffix=.diagram "$(dirname "$diagram")/.$(basename "$diagram" .diagram).XXXXXX")"
        sed "s|$example_x2_link|$x2_link|g" "$diagram" > "$diagram_copy"
        run_diagram="$diagram_copy"
    fi
    "$dozeru" run "$run_diagram" 2>&1 | sed 's/^/  /'
    status=${PIPESTATUS[0]}
    stop_x2_simulator
    rm -f "$diagram_copy"
    diagram_copy=""
    if [ "$status" -ne 0 ]; then
        echo "  FAILED (exit status $status)"
        failed=$((failed + 1))
    fi
done
echo "run_examples: $((ran - failed)) of $ran diagrams ran ok in $((SECONDS - started)) s; their output is in examples/out/"
[ "$failed" -eq 0 ]
