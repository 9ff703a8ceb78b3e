#!/usr/bin/env bash
# Runs the Windows build under wine: every test program through CTest (the toolchain file makes
# wine the emulator of each test command), with the Linux scanner simulator behind a COM port;
# then checks that dozeru.exe lists the same models as the Linux dozeru and that the example
# diagrams record the same values.
# Usage: tools/test_windows.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
windows_build="$(cd "${1:?usage: $0 WINDOWS_BUILD_DIR LINUX_BUILD_DIR}" && pwd)"
linux_build="$(cd "${2:?usage: $0 WINDOWS_BUILD_DIR LINUX_BUILD_DIR}" && pwd)"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# A wine prefix of the build folder's own, made once. No Mono or Gecko prompts.
export WINEPREFIX="$windows_build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" --wait
fi

scratch="$(mktemp -d)"
simulator_pid=""
cleanup() {
  [ -n "$simulator_pid" ] && kill "$simulator_pid" 2>/dev/null && wait "$simulator_pid" 2>/dev/null
  "$wineserver" --kill 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# One wine server for the whole run: each test program then starts in a fraction of a second.
"$wineserver" --persistent 2>/dev/null || true  # or one already runs for this prefix
"$wine" "$windows_build/bin/dozeru.exe" --help >/dev/null  # the prefix is up before CTest lists tests

# The Linux scanner simulator on a pseudo-terminal, seen by the Windows programs as COM9; every
# revolution at 6 Hz exactly, so that each whole one has the same 500 angles (the COM port test
# counts on both).
com_port=COM9
"$linux_build/tools/x2_simulator" --link "$scratch/ttyX2" --frequency 6 --jitter 0 >/dev/null &
simulator_pid=$!
for _ in $(seq 50); do [ -e "$scratch/ttyX2" ] && break; sleep 0.1; done
ln -sfn "$(readlink -f "$scratch/ttyX2")" "$WINEPREFIX/dosdevices/${com_port,,}"
export PELLMORA_X2_COM_PORT="$com_port"

status=0
(cd "$windows_build" && ctest --output-on-failure -j "$(nproc)") || status=1

# Every program and DLL of ours names Windows 8 (6.2), the first with WaitOnAddress, as the
# version it needs (the MinGW runtime DLLs keep their own).
objdump=x86_64-w64-mingw32-objdump
for module in "$windows_build"/bin/*.exe "$windows_build"/bin/*.dll; do
  case "$(basename "$module")" in libgcc_s_seh-1.dll|libstdc++-6.dll|libwinpthread-1.dll) continue ;; esac
  versions="$("$objdump" -p "$module" | awk '/^Major(OSystem|Subsystem)Version|^Minor(OSystem|Subsystem)Version/ {printf "%s ", $2}')"
  if [ "$versions" != "6 2 6 2 " ]; then
    echo "$(basename "$module"): needs Windows version $versions, not 6.2" >&2
    status=1
  fi
done

# dozeru.exe list prints what dozeru list prints, line for line.
"$linux_build/host/dozeru" list > "$scratch/list-linux.txt"
"$wine" "$windows_build/bin/dozeru.exe" list | tr -d '\r' > "$scratch/list-windows.txt"
if diff -u "$scratch/list-linux.txt" "$scratch/list-windows.txt"; then
  echo "dozeru.exe list: the same $(wc -l < "$scratch/list-linux.txt") lines as on Linux"
else
  echo "dozeru.exe list differs from dozeru list" >&2
  status=1
fi

# The deterministic examples record the same rows on both systems; timestamps are the engine
# clock's and differ from run to run, so the first column is left out.
values() {
  cut -d, -f2- "$1"
}
for system in linux windows; do cp -r "$root/examples" "$scratch/examples-$system"; done
for diagram in gaussian_noise geodistance nmea sine_cosine statistics unit_delay wt901b; do
  "$linux_build/host/dozeru" run "$scratch/examples-linux/$diagram.diagram" >/dev/null
  "$wine" "$windows_build/bin/dozeru.exe" run "$scratch/examples-windows/$diagram.diagram" >/dev/null
done
compared=0
for csv in "$scratch"/examples-linux/out/*.csv; do
  name="$(basename "$csv")"
  if ! cmp -s <(values "$csv") <(values "$scratch/examples-windows/out/$name"); then
    echo "examples: out/$name differs between Linux and Windows" >&2
    status=1
  fi
  compared=$((compared + 1))
done
echo "examples: $compared recorded files compared with Linux's"
exit "$status"
