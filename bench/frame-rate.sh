#!/usr/bin/env bash
# Frame rate of the real programs in a 640x480 window, one after the other in one run on the
# same X server size: the Linux program, and the Windows builds under Wine: the 32-bit release
# build and the 64-bit build where the machine executes 32-bit code, else the 64-bit build
# through wine64 alone (tests/win32/wine-mode.sh decides, VESPERINE_WINE_64_ONLY=1 included).
# Prints each rate and the ratios to the Linux program's; asserts nothing. Each program shows
# the show for SECONDS (default 20) from its start.
#   bench/frame-rate.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=${VESPERINE_BUILD_DIR:-$here/build}
scratch=$(mktemp -d)
Xvfb :97 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:97
cleanup() {
    WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
sleep 1

# Runs a program (its command line in "$@"), windowed at 640x480 with no sound, for $seconds,
# and prints its frames per second.
rate() {
    local log=$scratch/log
    VESPERINE_FRAME_RATE=1 SDL_AUDIODRIVER=dummy "$@" >"$log" 2>&1 &
    local pid=$!
    local dialog=""
    for _ in $(seq 120); do
        dialog=$(xdotool search --name '^Tarnquil : Vesperine$' 2>/dev/null | head -n 1) && [ -n "$dialog" ] && break
        sleep 0.5
    done
    sleep 2
    xdotool key alt+n alt+w Return
    sleep "$seconds"
    xdotool key Escape
    wait "$pid" || true
    sed -n 's/.*: \([0-9.]*\) frames per second/\1/p' "$log" | tail -n 1
}

linux=$(rate "$build/bin/vesperine")
echo "Linux program (SDL2, Mesa llvmpipe):     $linux frames per second"
mode=$("$here/tests/win32/wine-mode.sh")
loader=$(sed -n 's/^loader=//p' <<<"$mode")
echo "Wine: $(sed -n 's/^reason=//p' <<<"$mode")"
"$here/tests/win32/wine-prefix.sh" create "$scratch/prefix" >/dev/null
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINELOADER=$loader
builds=(win32 win64)
[ "$(sed -n 's/^bits=//p' <<<"$mode")" = 32 ] || builds=(win64)
for build32 in "${builds[@]}"; do
    exe=$here/build-$build32/bin/vesperine.exe
    [ -x "$exe" ] || { echo "no $exe: build it with scripts/build-win32.sh" >&2; exit 1; }
    fps=$(rate "$loader" "$exe")
    echo "Windows program ($build32) under Wine: $fps frames per second, $(awk -v a="$fps" -v b="$linux" 'BEGIN { printf "%.2f", a / b }') of the Linux program's"
done
