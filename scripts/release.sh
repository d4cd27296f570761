#!/usr/bin/env bash
# Makes the party release in dist/ (installing and building what it needs first):
#   dist/vesperine-win32.zip          the 32-bit Windows program (and the 64-bit one as
#                                     vesperine64.exe) with data\, gfx\ and a text file, in a
#                                     folder vesperine\ to unpack anywhere
#   dist/vesperine_VERSION_amd64.deb  the Linux program, its tools and data, with a menu entry
#   dist/web/                         the web version: a static folder for any web server
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
build=${VESPERINE_BUILD_DIR:-$here/build}
dist=$here/dist

"$here/scripts/setup.sh"
"$here/scripts/build-win32.sh" i686 x86_64
mkdir -p "$dist"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

echo "== dist/vesperine-win32.zip"
win=$stage/vesperine
mkdir -p "$win"
cp "$here/build-win32/bin/vesperine.exe" "$win/"
cp "$here/build-win64/bin/vesperine.exe" "$win/vesperine64.exe"
cp -r "$here/build-win32/bin/data" "$here/build-win32/bin/gfx" "$win/"
sed 's/$/\r/' "$here/packaging/vesperine.txt" >"$win/vesperine.txt"  # CR LF, for Notepad
rm -f "$dist/vesperine-win32.zip"
(cd "$stage" && zip -q -r -X -9 "$dist/vesperine-win32.zip" vesperine)

echo "== dist/vesperine_*_amd64.deb"
rm -f "$dist"/vesperine_*_amd64.deb
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$stage/deb" >"$stage/cpack.log" 2>&1 ||
    { cat "$stage/cpack.log" >&2; exit 1; }
cp "$stage"/deb/vesperine_*_amd64.deb "$dist/"

echo "== dist/web/"
"$here/scripts/build-web.sh" --native "$build" --dist "$dist/web" >/dev/null

ls -l "$dist"
