#!/usr/bin/env bash
# Sets up and builds everything, then starts the demo. Without a display there is nothing to
# show a window on: it renders the show offscreen to a video with its soundtrack instead
# (vesperine-capture, 640x480 at 60 frames a second) and says where the video is. The video
# goes to $VESPERINE_VIDEO, by default vesperine.mp4 in the build folder. It is a preview, so
# x264 takes its veryfast preset: less than half medium's time, for a somewhat larger file.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
build=${VESPERINE_BUILD_DIR:-$here/build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    video=${VESPERINE_VIDEO:-$build/vesperine.mp4}
    echo "vesperine: no display found (DISPLAY is not set); rendering the show to a video instead." >&2
    echo "vesperine: this runs every frame offscreen and takes a while; a progress bar shows how long." >&2
    "$build/bin/vesperine-capture" --video "$video" --preset veryfast
    echo "vesperine: the show is in $video"
    exit 0
fi
exec "$build/bin/vesperine"
