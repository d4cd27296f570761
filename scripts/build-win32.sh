#!/usr/bin/env bash
# Builds the Windows programs with the mingw-w64 cross compilers:
#   build-win32/bin/vesperine.exe   the 32-bit release build (i686)
#   build-win64/bin/vesperine.exe   the 64-bit build (x86_64)
# each with the show's data beside it (bin/data, bin/gfx) and vesperine-probe.exe, the helper
# the Wine tests run. libjpeg and libmpg123 are cross-built once by scripts/build-deps.sh and
# cached outside the clone. The data comes from the native build ($VESPERINE_BUILD_DIR, by
# default build/), which must be built first (scripts/setup.sh does that).
#   build-win32.sh [i686|x86_64]...   (default: both)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
native=${VESPERINE_BUILD_DIR:-$here/build}

case "${1:-}" in -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
[ -d "$native/bin/data" ] || { echo "build-win32.sh: no native build with data in $native (run scripts/setup.sh)" >&2; exit 1; }

arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(i686 x86_64)
for arch in "${arches[@]}"; do
    case "$arch" in
    i686) triple=i686-w64-mingw32 out=$here/build-win32 ;;
    x86_64) triple=x86_64-w64-mingw32 out=$here/build-win64 ;;
    *) echo "build-win32.sh: unknown architecture '$arch' (i686 or x86_64)" >&2; exit 2 ;;
    esac
    echo "== Windows build ($triple) in $out"
    deps=$("$here/scripts/build-deps.sh" "$triple" | tail -n 1)
    cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchains/$triple.cmake" \
        -DVESPERINE_BACKEND=win32 -DVESPERINE_DEPS_PREFIX="$deps" \
        -DVESPERINE_NATIVE_DATA_DIR="$native/bin" >/dev/null
    cmake --build "$out" -j "$(nproc)"
done
