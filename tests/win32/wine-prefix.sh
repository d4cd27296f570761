#!/usr/bin/env bash
# The Wine prefix the Windows program's tests share within one test run.
#   wine-prefix.sh create DIR   a fresh 64-bit prefix (runs 32- and 64-bit programs) whose
#                               programs all open in a 1024x768 virtual desktop, so a full-screen
#                               mode change works under a plain X server and is undone at the end
#   wine-prefix.sh remove DIR   stops the prefix's server and deletes it
set -euo pipefail
case "${1:-}" in
create)
    dir=$2
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    wineserver -w
    [ -f "$dir/user.reg" ] && grep -q '"Desktop"="Default"' "$dir/user.reg" || {
        echo "wine-prefix.sh: the prefix $dir was not made" >&2
        exit 1
    }
    ;;
remove)
    dir=$2
    WINEPREFIX=$dir wineserver -k 2>/dev/null || true
    rm -rf "$dir"
    ;;
*)
    echo "usage: wine-prefix.sh create|remove DIR" >&2
    exit 2
    ;;
esac
