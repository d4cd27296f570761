#!/usr/bin/env bash
# Installs the Debian packages named in the given lists (one per line, # comments) that are
# missing, through sudo when not root; adds the i386 architecture first when a list asks for
# 32-bit packages. Waits for the package manager's lock when another install runs.
# A line "PACKAGE unless-command CMD" installs PACKAGE only when no command CMD is found (npm:
# a Node.js from outside Debian brings its own, and Debian's npm package conflicts with it).
#   install-packages.sh LIST...
set -euo pipefail
missing=()
for list in "$@"; do
    while read -r pkg condition command _; do
        case "$pkg" in ''|\#*) continue ;; esac
        if [ "${condition:-}" = unless-command ]; then
            command -v "$command" >/dev/null 2>&1 && continue
        elif [ -n "${condition:-}" ] && [ "${condition:0:1}" != "#" ]; then
            echo "install-packages.sh: $list: unknown condition '$condition' after $pkg" >&2
            exit 2
        fi
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done <"$list"
done
[ ${#missing[@]} -gt 0 ] || exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"; }
apt update -q
apt install -y -q --no-install-recommends "${missing[@]}"
