#!/usr/bin/env bash
# Sets up and builds everything, then starts the demo. Without a display there is nothing to
# show a window on: it says so and stops.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
build=${VESPERINE_BUILD_DIR:-$here/build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "vesperine: no display found (DISPLAY is not set); start it from a desktop session." >&2
    exit 1
fi
exec "$build/bin/vesperine"
