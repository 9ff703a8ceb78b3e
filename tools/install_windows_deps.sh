#!/usr/bin/env bash
# Set-up of the Windows cross build, once per build folder:
#   - Debian's MinGW-w64 cross compiler (posix threads) and wine, when missing and we are root;
#   - GeographicLib, Google Benchmark and GoogleTest cross-built as static libraries into
#     DEPS/prefix. GeographicLib and Benchmark come from Debian's source packages, fetched
#     through an apt configuration private to DEPS (the system's sources stay untouched);
#     GoogleTest from the sources that Debian's googletest package installs;
#   - glibc's double-precision math sources, from Debian's glibc source package the same way,
#     into DEPS/prefix/src/glibc.
# Usage: tools/install_windows_deps.sh DEPS_DIR
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
deps="$(mkdir -p "${1:?usage: $0 DEPS_DIR}" && cd "$1" && pwd)"
prefix="$deps/prefix"
toolchain="$root/cmake/mingw-w64-x86_64-posix.cmake"

packages=(g++-mingw-w64-x86-64-posix wine64 googletest cmake make patch xz-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

glibc="$prefix/src/glibc"
[ -f "$prefix/.complete" ] && [ -f "$glibc/.complete" ] && exit 0

# Source packages through a private apt configuration: deb-src entries for the mirrors that
# the system already uses.
apt_dir="$deps/apt"
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$file"
done > "$apt_dir/sources/system-src.list"
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && sed 's/^Types:.*/Types: deb-src/' "$file" > "$apt_dir/sources/$(basename "$file")"
done
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
             -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update -qq
mkdir -p "$deps/src"
# fetch SOURCE_PACKAGE...: download into src/
fetch() {
  (cd "$deps/src" && apt-get "${apt_options[@]}" source --download-only "$@" >/dev/null)
}

# unpack NAME: the single orig tarball of NAME into src/NAME
unpack() {
  local tarball
  tarball="$(ls "$deps"/src/"$1"_*.orig.tar.* | head -n 1)"
  rm -rf "$deps/src/$1"
  mkdir -p "$deps/src/$1"
  tar -xf "$tarball" -C "$deps/src/$1" --strip-components=1
}
# cross_build NAME SOURCE_DIR CMAKE_OPTIONS...
cross_build() {
  local name="$1" source="$2"
  shift 2
  cmake -S "$source" -B "$deps/build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$deps/build/$name" -j "$(nproc)" >/dev/null
  cmake --install "$deps/build/$name" >/dev/null
}

if [ ! -f "$prefix/.complete" ]; then
  fetch geographiclib benchmark
  unpack geographiclib
  cross_build geographiclib "$deps/src/geographiclib" -DBUILD_DOCUMENTATION=OFF \
    -DEXAMPLEDIR= -DBINDIR= -DSBINDIR= -DMANDIR= -DDOCDIR=
  unpack benchmark
  cross_build benchmark "$deps/src/benchmark" -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF
  cross_build googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF
  touch "$prefix/.complete"
fi

# glibc's double-precision math sources, which the package's CMake build compiles into the DLL
# (package/glibc_math): the release of this system's libm where the mirror still has it, with
# Debian's updates to those sources applied.
if [ ! -f "$glibc/.complete" ]; then
  rm -f "$deps"/src/glibc_*
  fetch "glibc=$(dpkg-query -W -f='${source:Version}' libc6)" 2>/dev/null ||
    { rm -f "$deps"/src/glibc_*; fetch glibc; }
  math_dirs=(sysdeps/ieee754/dbl-64 sysdeps/x86_64/fpu/multiarch)
  rm -rf "$glibc"
  mkdir -p "$glibc"
  tar -xf "$deps"/src/glibc_*.orig.tar.* -C "$glibc" --strip-components=1 --wildcards \
    "${math_dirs[@]/#/*/}"
  tar -xOf "$deps"/src/glibc_*.debian.tar.* debian/patches/git-updates.diff |
    awk -v dirs="^a/($(IFS='|'; echo "${math_dirs[*]}"))/" '/^diff --git /{ keep = $3 ~ dirs } keep' |
    patch -s -p1 -d "$glibc"
  touch "$glibc/.complete"
fi
