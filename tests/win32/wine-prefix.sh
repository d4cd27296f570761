#!/usr/bin/env bash
# The Wine prefix the Windows program's tests share within one test run.
#   wine-prefix.sh create DIR   a fresh 64-bit prefix (runs 32- and 64-bit programs) whose
#                               programs all open in a 1024x768 virtual desktop, so a full-screen
#                               mode change works under a plain X server and is undone at the end;
#                               decides which program the tests run (wine-mode.sh), writes that
#                               to DIR/vesperine-wine-mode and prints it
#   wine-prefix.sh remove DIR   stops the prefix's server and deletes it
set -euo pipefail
case "${1:-}" in
create)
    dir=$2
    mode=$("$(dirname "$0")/wine-mode.sh")
    loader=$(sed -n 's/^loader=//p' <<<"$mode")
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINELOADER=$loader
    unset DISPLAY
    "$loader" wineboot -i >/dev/null 2>&1
    "$loader" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$loader" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    wineserver -w
    [ -f "$dir/user.reg" ] && grep -q '"Desktop"="Default"' "$dir/user.reg" || {
        echo "wine-prefix.sh: the prefix $dir was not made with $loader" >&2
        exit 1
    }
    printf '%s\n' "$mode" >"$dir/vesperine-wine-mode"
    echo "Windows tests: the $(sed -n 's/^bits=//p' <<<"$mode")-bit program through $loader," \
        "because $(sed -n 's/^reason=//p' <<<"$mode")"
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
