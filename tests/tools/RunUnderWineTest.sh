#!/usr/bin/env bash
# tools/run_under_wine.sh starts a program again only when it failed without printing anything,
# at most twice, and passes on the last run's status and output. A stand-in for wine plays each
# case: it counts its runs and behaves as the case's script says for that run.
set -u
runner="${1:?usage: $0 RUN_UNDER_WINE}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cat > "$scratch/wine" <<'STANDIN'
#!/usr/bin/env bash
# wine PROGRAM BEHAVIOURS...: on run k, behave as BEHAVIOURS[k] (the last one repeats).
count_file="$(dirname "$0")/runs"
runs=$(( $(cat "$count_file" 2>/dev/null || echo 0) + 1 ))
echo "$runs" > "$count_file"
shift
behaviours=("$@")
index=$(( runs <= ${#behaviours[@]} ? runs - 1 : ${#behaviours[@]} - 1 ))
case "${behaviours[$index]}" in
  silent-fail) exit 3 ;;
  silent-pass) exit 0 ;;
  printed-fail) echo "[  FAILED  ] a test" >&2; exit 1 ;;
  printed-pass) echo "[  PASSED  ] 1 test"; exit 0 ;;
esac
STANDIN
chmod +x "$scratch/wine"

failures=0
# case name | behaviours of the runs | expected status | expected runs | text the output must hold
check() {
  local name="$1" behaviours="$2" status="$3" runs="$4" text="$5"
  rm -f "$scratch/runs"
  # shellcheck disable=SC2086
  output="$("$runner" "$scratch/wine" program.exe $behaviours)"
  local got=$?
  local got_runs
  got_runs="$(cat "$scratch/runs")"
  if [ "$got" != "$status" ] || [ "$got_runs" != "$runs" ] || [[ "$output" != *"$text"* ]]; then
    echo "FAILED: $name: status $got (expected $status), $got_runs runs (expected $runs), output:"
    echo "$output"
    failures=$((failures + 1))
  fi
}
check "a pass is never run again" "printed-pass" 0 1 "[  PASSED  ] 1 test"
check "a failure that printed is never run again" "printed-fail silent-pass" 1 1 "[  FAILED  ] a test"
check "a silent failure is run again" "silent-fail printed-pass" 0 2 \
  "program.exe ended with status 3 and printed nothing; starting it again (attempt 2 of 3)"
check "at most two more runs" "silent-fail" 3 3 "(attempt 3 of 3)"
check "a silent pass stands" "silent-pass printed-fail" 0 1 ""
[ "$failures" -eq 0 ] && echo "run_under_wine: every case holds"
exit "$failures"
