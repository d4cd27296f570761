#!/usr/bin/env bash
# Builds the web version and runs its tests (CTest label web) in headless Chromium.
#
#   scripts/test-web.sh [NATIVE_BUILD_DIR]      (default build/, configured and built already)
#
# The native build gives the show's data, the reference renders and the test registrations;
# scripts/build-web.sh writes dist/web from it, and the tests' program (the same with the test
# hooks) into dist/web-test; npm installs the pinned puppeteer-core.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath -m "${1:-$here/build}")

"$here/scripts/build-web.sh" --native "$native" --test-program "$here/dist/web-test" >/dev/null
(cd "$here/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
cmake "$native" -DVESPERINE_WEB_TESTS=ON -DVESPERINE_WEB_DIST="$here/dist/web" \
    -DVESPERINE_WEB_TEST_PROGRAM="$here/dist/web-test" >/dev/null
cmake --build "$native" --target web_reference -j2
ctest --test-dir "$native" -L web --output-on-failure
