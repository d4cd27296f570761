#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing (through sudo when
# not root), then configures and builds the project in build/ (or $VESPERINE_BUILD_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/install-packages.sh" "$here/scripts/packages.txt"

build=${VESPERINE_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j "$(nproc)"
