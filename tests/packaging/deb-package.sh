#!/usr/bin/env bash
# The Debian package made from a build: CPack packs what the build installs, dpkg -x unpacks it
# into a scratch root, and the installed programs find the installed data on their own (the
# capture tool renders a still of the show from it, qztinfo reads an installed scene, the flash
# check passes that still). Also
# checks the menu entry, the icon and the declared runtime dependencies.
#   deb-package.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack could not make the package"; }
deb=$(ls "$scratch"/out/vesperine_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no vesperine_VERSION_amd64.deb made"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libgtk-3 libjpeg62-turbo libmpg123 libgl1 libglu1-mesa libegl1; do
    grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib (Depends: $depends)"
done

root=$scratch/root
dpkg -x "$deb" "$root"
for file in usr/bin/vesperine usr/bin/vesperine-capture usr/bin/qztinfo usr/bin/vesperine-flashcheck \
    usr/share/applications/vesperine.desktop usr/share/icons/hicolor/48x48/apps/vesperine.png \
    usr/share/vesperine/data/track.mp3 usr/share/vesperine/data/amorp.qzt usr/share/vesperine/gfx \
    usr/share/vesperine/res/dialog.bmp; do
    [ -e "$root/$file" ] || fail "the package lacks /$file"
done
grep -qx 'Exec=vesperine' "$root/usr/share/applications/vesperine.desktop" || fail "the menu entry does not start vesperine"
grep -qx 'Icon=vesperine' "$root/usr/share/applications/vesperine.desktop" || fail "the menu entry has no icon"

# The installed programs, started from an unrelated folder, find the installed data.
cd "$scratch"
"$root/usr/bin/vesperine-capture" --still 12 --output "$scratch/still.png" >"$scratch/capture.log" 2>&1 ||
    { cat "$scratch/capture.log" >&2; fail "the installed capture tool could not render a still"; }
[ "$(stat -c %s "$scratch/still.png")" -gt 20000 ] || fail "the still is nearly empty"
"$root/usr/bin/qztinfo" "$root/usr/share/vesperine/data/amorp.qzt" >/dev/null || fail "qztinfo cannot read an installed scene"
mkdir "$scratch/frames" && cp "$scratch/still.png" "$scratch/frames/"
"$root/usr/bin/vesperine-flashcheck" "$scratch/frames" >"$scratch/flashcheck.log" 2>&1 ||
    { cat "$scratch/flashcheck.log" >&2; fail "the installed flash check does not pass a single still"; }
echo "package $(basename "$deb") ok: $(du -k "$deb" | cut -f1) KiB"
