#!/usr/bin/env bash
# The long watch of the player, natively and on the web page, each in virtual time, a move
# (a key, a seek, a stall, a minimised window or hidden page) every 2 to 6 s of show: prints
# each one's memory at the end of every minute and whether it stayed flat after the first, and
# whether the frames were the played show's. The short forms are the tests player_soak and
# web.soak.
#   bench/soak.sh [MINUTES]     (default 30; VESPERINE_BUILD_DIR, default build/, built with
#                                VESPERINE_WEB_TESTS=ON; the web version in dist/web, or
#                                VESPERINE_WEB_DIST, with the tests' program in
#                                dist/web-test or VESPERINE_WEB_TEST_PROGRAM; npm ci done
#                                in tests/web)
# Exit status 0 when both passed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-30}
build=$(realpath -m "${VESPERINE_BUILD_DIR:-$here/build}")
dist=$(realpath -m "${VESPERINE_WEB_DIST:-$here/dist/web}")
test_program=$(realpath -m "${VESPERINE_WEB_TEST_PROGRAM:-$here/dist/web-test}")
status=0

echo "== the native player (build/bench/bench_player_soak --minutes $minutes)"
"$build/bench/bench_player_soak" --data "$build/bin" --minutes "$minutes" 2>/dev/null || status=1

echo
echo "== the web page ($dist, in headless Chromium)"
VESPERINE_WEB_DIST=$dist VESPERINE_WEB_TEST_PROGRAM=$test_program node "$here/bench/web/soak.mjs" "$build/tests/web_reference" "$build/bin" "$minutes" || status=1
exit $status
