#!/usr/bin/env bash
# Sets up and builds everything, then runs every test: the main build's tests (unit, gl, e2e;
# win32: the Windows programs, cross-built here, under Wine; web: the web version, built here,
# in headless Chromium), and the sanitizer build with the bounded fuzzing runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VESPERINE_BUILD_DIR:-$here/build}
# Everything first, the web version's packages too: the configure step below must see every
# tool and library the build and the tests use.
"$here/scripts/install-packages.sh" "$here/scripts/packages.txt" "$here/scripts/packages-web.txt"
"$here/scripts/setup.sh" -DVESPERINE_WIN32_TESTS=ON -DVESPERINE_WEB_TESTS=ON -DVESPERINE_WEB_DIST="$here/dist/web" \
    -DVESPERINE_WEB_TEST_PROGRAM="$here/dist/web-test"

echo "== Windows programs (32-bit release build and 64-bit build)"
"$here/scripts/build-win32.sh"

echo "== web version and its test driver"
"$here/scripts/build-web.sh" --native "$build" --dist "$here/dist/web" --test-program "$here/dist/web-test" >/dev/null
(cd "$here/tests/web" && npm ci --no-audit --no-fund --loglevel=error)

echo "== tests of the main build"
mode=$("$here/tests/win32/wine-mode.sh")
echo "Windows tests: the $(sed -n 's/^bits=//p' <<<"$mode")-bit program through $(sed -n 's/^loader=//p' <<<"$mode"), because $(sed -n 's/^reason=//p' <<<"$mode")"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

echo "== sanitizer build: unit tests and fuzzing runs"
fuzz=${VESPERINE_FUZZ_BUILD_DIR:-$here/build-fuzz}
CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVESPERINE_FUZZ=ON -DVESPERINE_CONTENT=OFF
cmake --build "$fuzz" -j "$(nproc)"
ctest --test-dir "$fuzz" --output-on-failure -j "$(nproc)" -L 'unit|fuzz'
